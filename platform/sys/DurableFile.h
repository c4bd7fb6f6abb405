// Durable file writes: the one way the library writes a file that must never
// be seen half-written.
//
// ReplaceFileAtomically writes the new contents to a temporary file in the
// same folder, created exclusively with its final mode (never wider, never
// narrowed after the fact), flushes it to disk, renames it over the target and
// flushes the folder, so that after a crash the target holds either the old
// contents or the new ones, never a mixture. On any failure the temporary is
// removed and the old file is left whole.
//
// The results cannot be ignored: a writer that drops them would report a
// failed write as done.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/sys/OxExport.h"
#include "platform/sys/TextFileRead.h"

namespace oxfile {

// Writes all size bytes to fd, retrying short writes and EINTR. False with
// errno set when a write fails.
[[nodiscard]] OX_API bool WriteFully(int fd, const void* data, size_t size);

// Replaces path with contents (see above). mode is the file's permission bits
// (the process umask does not widen or narrow them). why, when given, receives
// the failing step and its system error text.
[[nodiscard]] OX_API bool ReplaceFileAtomically(const std::string& path,
                                                const std::string& contents, mode_t mode,
                                                std::string* why = nullptr);

// The folder that holds path: "." for a bare name, "/" for a file at the root.
OX_API std::string FolderOf(const std::string& path);

// Flushes a folder's entries (after a rename or an unlink in it). False with
// errno set on failure; file systems that cannot flush folders count as done.
[[nodiscard]] OX_API bool SyncFolder(const std::string& folder);

// The prefix every temporary file of ReplaceFileAtomically starts with, so a
// folder's leftovers of an interrupted write can be recognised and removed.
OX_API extern const char* const kTemporaryPrefix;

// Removes leftover temporaries of ReplaceFileAtomically for target file
// names in folder ("<prefix><name>.<suffix>"); other files are not touched.
// Call it only where no other writer can be replacing a file of that folder
// (under the lock that serialises its writers): an unfinished temporary of a
// live writer looks the same. Returns the number removed.
OX_API int RemoveLeftoverTemporaries(const std::string& folder);

// An exclusive advisory lock on a folder, held while the object lives. Every
// writer that reads a file of the folder, changes it and replaces it takes the
// lock around the whole of that, so two such writers never lose each other's
// change. No lock is taken when the folder cannot be opened: the write that
// follows then fails on its own.
class OX_API FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// An exclusive advisory lock on a lock file (made, mode 0600, when missing;
// a link in its place is refused), held while the object lives. It
// serialises a change made of several writes between the threads and the
// processes that make or repair it. With kWait it waits for the lock; with
// kTry it takes it only when no one holds it. held() says whether it is held;
// when not, errno says why (EWOULDBLOCK: held by another).
class OX_API FileLock {
 public:
  enum Wait { kWait, kTry };
  explicit FileLock(const std::string& path, Wait wait = kWait);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// What RewriteFile came to.
enum class RewriteResult {
  kReplaced,     // the file now holds the changed contents
  kUnchanged,    // the change gave the contents back as they were: nothing written
  kMissing,      // there is no such file: nothing written
  kNotRead,      // the file could not be read (see ReadFileForRewrite)
  kNotReplaced,  // the changed contents could not be written; the old file is whole
};

// Reads the file at path whole (ReadFileForRewrite), hands its contents to
// change, a callable std::string(const std::string&), and replaces the file
// with what change gives back (ReplaceFileAtomically, keeping the file's
// permission bits), all under the FolderLock of the file's folder, so two
// rewriters of files in one folder never lose each other's change. The caller
// must not hold that lock itself. why, when given, says what failed.
// Header-only so that both libraries use it without a new export.
template <typename Change>
[[nodiscard]] RewriteResult RewriteFile(const std::string& path, Change&& change,
                                        std::string* why = nullptr) {
  const FolderLock lock(FolderOf(path));
  std::string contents;
  mode_t mode = 0;
  if (!ReadFileForRewrite(path, &contents, &mode, why)) {
    return errno == ENOENT ? RewriteResult::kMissing : RewriteResult::kNotRead;
  }
  const std::string changed = change(static_cast<const std::string&>(contents));
  if (changed == contents) return RewriteResult::kUnchanged;
  return ReplaceFileAtomically(path, changed, mode, why) ? RewriteResult::kReplaced
                                                         : RewriteResult::kNotReplaced;
}

}  // namespace oxfile
