// The process's cache of parsed values files.
//
// A values file is never changed in place: every write puts a whole new file
// in by rename. A parse is therefore kept with the file's identity (device,
// inode), size, modification and change time, and with an open descriptor of
// that file, which keeps its inode from being freed and handed to a later
// file. A reader checks the name against what it kept with one lstat on each
// use, so a write by any process, a file replaced or removed under the reader,
// or one edited in place is seen by the next read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/registry/RegistryStatus.h"
#include "platform/registry/RegistryValueFile.h"
#include "platform/sys/OxExport.h"

namespace oxregistry {

// The most files kept (each holds one descriptor) and the most bytes of
// parsed files kept; the least recently used go first.
constexpr size_t kReadCacheFiles = 64;
constexpr size_t kReadCacheBytes = 32u << 20;

// The values of a key folder's values file, as ReadValuesFile reports them
// (ENOENT, EBADMSG with the readable values, EFBIG and other failures
// without). *values is null when nothing could be read.
RegStatus ReadKeyValues(const std::string& keyFolder, std::shared_ptr<const KeyValues>* values);

// The same for a writer under the instance lock, which gets the values to
// change: the kept parse is handed over (no copy when no reader holds it) and
// forgotten, since the writer replaces the file. *values is the writer's own,
// an empty set when nothing could be read.
RegStatus TakeKeyValues(const std::string& keyFolder, std::shared_ptr<KeyValues>* values);

// Keeps the values just written to a key folder's values file (their Text()
// is what was written), with that text. Call only under the instance lock,
// right after the write, so that the file now at the path is the one written.
void KeepWrittenValues(const std::string& keyFolder, std::shared_ptr<KeyValues> values);

// Forgets every kept parse (for tests and for a process that drops its
// registry).
OX_API void ClearReadCache();

}  // namespace oxregistry
