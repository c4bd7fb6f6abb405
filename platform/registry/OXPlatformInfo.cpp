/*
 * Gives typed access to the registry values of one instance, plus removal of values, keys and
 * whole instances. Binding an object settles the instance name and whether it is usable, and the
 * registry operations test that before touching any folder. Reads funnel through one text lookup
 * and are converted afterwards; writes turn their argument into text with a type tag and share one
 * store routine. Failures leave a code and a message in the object. Success does not clear them,
 * so they mean something only right after a call that reported failure.
 */
#include "platform/registry/OXPlatformInfo.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/RegistryFileSystem.h"
#include "platform/registry/RegistryKeys.h"
#include "platform/registry/RegistryReadCache.h"
#include "platform/registry/RegistryStore.h"

using oxregistry::RegStatus;
using oxregistry::RegValue;
using oxregistry::ValueType;

namespace {

// Null becomes an empty pair of quotes, so messages can be built from a key or name that was not
// given.
std::string Quoted(const char* text) { return std::string("\"") + (text ? text : "") + "\""; }

// The text of a (text, length) pair. When everything from the first NUL on
// is NUL, the pair is a terminated text in a zeroed buffer and the padding
// is dropped; a NUL followed by other bytes is kept as data.
std::string BufferText(const char* text, size_t length) {
  // With length 4, "ab" followed by two NULs gives "ab"; with length 3, 'a', NUL, 'b' keeps all
  // three bytes because a non-NUL follows the first NUL.
  if (text == nullptr) return std::string();
  const void* firstNul = std::memchr(text, '\0', length);
  if (firstNul == nullptr) return std::string(text, length);
  const size_t end = static_cast<size_t>(static_cast<const char*>(firstNul) - text);
  for (size_t i = end; i < length; ++i) {
    if (text[i] != '\0') return std::string(text, length);
  }
  return std::string(text, end);
}

}  // namespace

// A constructor has no result: a refused instance name leaves the object
// unusable, and every later call reports EINVAL.
OXPlatformInfo::OXPlatformInfo() { (void)setFocus(nullptr); }

OXPlatformInfo::OXPlatformInfo(const char* name) { (void)setFocus(name); }

// Falls back in two steps: a null or empty name takes the process focus, and an empty focus takes
// the default instance. The focus is read once here, so a later change of the process focus does
// not move this object until setFocus runs again.
int OXPlatformInfo::setFocus(const char* name) {
  if (name == nullptr || name[0] == '\0') name = OXPI_Focus::getFocus();
  if (name == nullptr || name[0] == '\0') name = oxregistry::kDefaultInstance;
  // Stored even when refused, because checkUsable quotes it in the error of every later call.
  instance = name;
  usable = oxregistry::IsValidInstanceName(instance);
  if (!usable) {
    fail(EINVAL, "invalid instance name " + Quoted(name));
    return 0;
  }
  return 1;
}

void OXPlatformInfo::fail(int code, const std::string& text) {
  // A failure reported with code 0 is recorded as EIO, so lastError never reads as "no error"
  // after a failure.
  lastError = code == 0 ? EIO : code;
  lastErrorMsg = text;
}

bool OXPlatformInfo::checkUsable() {
  if (usable) return true;
  fail(EINVAL, "invalid instance name " + Quoted(instance.c_str()));
  return false;
}

// Tests the instance first, so a bad instance name is reported in preference to a null value name.
// An empty name passes.
bool OXPlatformInfo::checkUsable(const char* name) {
  if (!checkUsable()) return false;
  if (name != nullptr) return true;
  fail(EINVAL, "no value name given");
  return false;
}

int OXPlatformInfo::readText(const char* key, const char* name, std::string* text) {
  if (!checkUsable(name)) return 0;
  std::string folder;
  RegStatus status = oxregistry::ResolveKey(instance, key, &folder);
  if (!status.ok()) {
    fail(status.code, status.text);
    return 0;
  }
  std::shared_ptr<const oxregistry::KeyValues> values;
  status = oxregistry::ReadKeyValues(folder, &values);
  // The lookup comes before the status is judged: a value found in what was read counts as
  // success, and the status only decides which error describes a value that was not found.
  const RegValue* value = values != nullptr ? values->Find(name) : nullptr;
  if (value != nullptr) {
    *text = value->text;
    return 1;
  }
  // A missing key and a missing value look the same to the caller, both ENOENT. Any other read
  // error keeps its own code, so "not recorded" can be told from "could not be read".
  if (status.ok() || status.code == ENOENT) {
    fail(ENOENT, "no value " + Quoted(name) + " under key " + Quoted(key) + " of instance " +
                     Quoted(instance.c_str()));
  } else {
    fail(status.code, status.text + "; value " + Quoted(name) + " not readable");
  }
  return 0;
}

// Shared end of all setters. The type travels as an int and is cast back to ValueType here, so
// callers must pass one of its enumerators.
int OXPlatformInfo::writeValue(const char* key, const char* name, int type,
                               const std::string& text) {
  if (!checkUsable(name)) return 0;
  std::string folder;
  RegStatus status = oxregistry::ResolveKey(instance, key, &folder);
  if (status.ok()) {
    RegValue value;
    value.name = name;
    value.type = static_cast<ValueType>(type);
    value.text = text;
    status = oxregistry::SetValue(instance, folder, std::move(value));
  }
  if (!status.ok()) {
    fail(status.code, status.text);
    return 0;
  }
  return 1;
}

int OXPlatformInfo::copyOut(const std::string& text, char* buffer, int size) {
  // The terminator needs room too: "abcd" fits a size of 5 and fails with ERANGE at 4. Nothing is
  // copied on failure.
  if (buffer == nullptr || size <= 0 || text.size() + 1 > static_cast<size_t>(size)) {
    fail(ERANGE, "buffer of " + std::to_string(size < 0 ? 0 : size) + " bytes too small for " +
                     std::to_string(text.size() + 1));
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}

int OXPlatformInfo::getString(const char* key, const char* name, std::string* value) {
  std::string text;
  if (value == nullptr || readText(key, name, &text) == 0) return 0;
  *value = text;
  return 1;
}

// The output is assigned only after the whole text has parsed, so a missing or non-numeric value
// leaves the caller's default in place.
int OXPlatformInfo::getNumber(const char* key, const char* name, unsigned long* value) {
  std::string text;
  if (value == nullptr || readText(key, name, &text) == 0) return 0;
  unsigned long long number = 0;
  if (!oxregistry::ParseNumber(text, &number)) {
    fail(EINVAL, "value " + Quoted(name) + " under key " + Quoted(key) + " is not a number");
    return 0;
  }
  *value = static_cast<unsigned long>(number);
  return 1;
}

int OXPlatformInfo::getRegInt(const char* key, const char* name, int* value) {
  unsigned long number = 0;
  if (value == nullptr || getNumber(key, name, &number) == 0) return 0;
  *value = static_cast<int>(static_cast<unsigned int>(number & 0xFFFFFFFFUL));
  return 1;
}

// On entry *size is the room in buffer. On success it becomes the text length without terminator;
// when the buffer is null or too small it becomes the room needed, terminator included. For "/opt"
// a size of 4 fails and sets 5, and a retry with 5 succeeds and sets 4. Callers that reuse the
// buffer must therefore set *size again before each call.
int OXPlatformInfo::getDirectory(const char* key, const char* name, char* buffer, int* size) {
  std::string text;
  if (size == nullptr || readText(key, name, &text) == 0) return 0;
  if (copyOut(text, buffer, *size) == 0) {
    *size = static_cast<int>(text.size() + 1);
    return 0;
  }
  *size = static_cast<int>(text.size());
  return 1;
}

int OXPlatformInfo::setString(const char* key, const char* name, const char* text, size_t length) {
  // Null with length 0 is accepted and stores an empty text, which is how setRegString treats a
  // null text.
  if (text == nullptr && length > 0) {
    fail(EINVAL, "no text given for value " + Quoted(name));
    return 0;
  }
  return writeValue(key, name, static_cast<int>(ValueType::kString), BufferText(text, length));
}

int OXPlatformInfo::setNumber(const char* key, const char* name, unsigned long value) {
  return writeValue(key, name, static_cast<int>(ValueType::kNumber), std::to_string(value));
}

// Stored as signed decimal text, so -1 is written as "-1" and not as its unsigned 32-bit pattern.
int OXPlatformInfo::setRegInt(const char* key, const char* name, int value) {
  return writeValue(key, name, static_cast<int>(ValueType::kInt), std::to_string(value));
}

int OXPlatformInfo::setRegString(const char* key, const char* name, const char* text) {
  return setString(key, name, text, text ? std::strlen(text) : 0);
}

int OXPlatformInfo::setDirectory(const char* key, const char* name, const char* text,
                                 size_t length) {
  if (text == nullptr && length > 0) {
    fail(EINVAL, "no text given for value " + Quoted(name));
    return 0;
  }
  return writeValue(key, name, static_cast<int>(ValueType::kDirectory), BufferText(text, length));
}

int OXPlatformInfo::setLongLong(const char* key, const char* name, long long value) {
  return writeValue(key, name, static_cast<int>(ValueType::kInt64), std::to_string(value));
}

int OXPlatformInfo::delRegField(const char* key, const char* name) {
  if (!checkUsable(name)) return 0;
  std::string folder;
  RegStatus status = oxregistry::ResolveKey(instance, key, &folder);
  // Reports a missing key as ENOENT before UpdateKey is reached.
  if (status.ok() && !oxregistry::FolderExists(folder)) {
    status.code = ENOENT;
    status.text = "no key " + Quoted(key) + " in instance " + Quoted(instance.c_str());
  }
  if (status.ok()) {
    const std::string valueName = name;
    status = oxregistry::UpdateKey(instance, folder, [&](std::vector<RegValue>* values) {
      const RegValue* found = oxregistry::FindValue(*values, valueName);
      if (found != nullptr) {
        // FindValue returns a pointer into the vector; its distance from data() is the index that
        // erase needs as an iterator.
        values->erase(values->begin() + (found - values->data()));
        return RegStatus::Ok();
      }
      RegStatus missing;
      missing.code = ENOENT;
      missing.text = "no value " + Quoted(valueName.c_str()) + " under key " + Quoted(key);
      return missing;
    });
  }
  if (!status.ok()) {
    fail(status.code, status.text);
    return 0;
  }
  return 1;
}

bool OXPlatformInfo::delRegKey(const char* key) {
  // regError starts as the general failure -1, turns to -2 when the key does not exist, and
  // reaches 0 only after the whole removal has succeeded.
  regError = -1;
  if (!checkUsable()) return false;
  std::vector<std::string> parts;
  RegStatus status = oxregistry::NormaliseKey(key, &parts);
  if (status.ok() && parts.empty()) {
    status.code = EINVAL;
    status.text = "the instance's top level is not a key to delete (use deletePlatformInfo)";
  }
  if (!status.ok()) {
    fail(status.code, status.text);
    return false;
  }
  const std::string instanceFolder = oxregistry::InstanceFolder(instance);
  const std::string folder = oxregistry::KeyFolder(instanceFolder, parts);
  if (!oxregistry::FolderExists(folder)) {
    regError = -2;
    fail(ENOENT, "no key " + Quoted(key) + " in instance " + Quoted(instance.c_str()));
    return false;
  }
  oxregistry::InstanceLock lock;
  status = lock.Acquire(instanceFolder);
  // Checked again under the lock, since another process may have deleted the key between the first
  // check and the lock.
  if (status.ok() && !oxregistry::FolderExists(folder)) {
    regError = -2;
    fail(ENOENT, "no key " + Quoted(key) + " in instance " + Quoted(instance.c_str()));
    return false;
  }
  // Renamed away first, so the key disappears at once even if removing its
  // files is interrupted. The tree goes to the instance folder, where the
  // next writer of the instance sweeps what an interrupted removal left.
  const std::string parent = oxregistry::ParentFolder(folder);
  const std::string doomed =
      instanceFolder + "/" + oxregistry::UniqueName(oxregistry::kDeletedPrefix);
  // Once this rename succeeds the key is gone from its place, even if a later step fails and the
  // call returns false.
  if (status.ok() && ::rename(folder.c_str(), doomed.c_str()) != 0) {
    status = RegStatus::Errno(errno, "rename " + folder);
  }
  if (status.ok()) status = oxregistry::SyncFolder(parent);
  // The rename changed two folders, the one that lost the entry and the one that gained it. For a
  // key directly below the instance they are the same, and one sync is enough.
  if (status.ok() && parent != instanceFolder) status = oxregistry::SyncFolder(instanceFolder);
  if (status.ok()) status = oxregistry::RemoveTree(doomed);
  if (!status.ok()) {
    fail(status.code, status.text);
    return false;
  }
  regError = 0;
  return true;
}

// Empties the instance but leaves its folder in place. An instance without a folder counts as
// already deleted and gives success. Work stops at the first failure, leaving the remaining
// entries for another call.
int OXPlatformInfo::deletePlatformInfo() {
  if (!checkUsable()) return 0;
  const std::string instanceFolder = oxregistry::InstanceFolder(instance);
  if (!oxregistry::FolderExists(instanceFolder)) return 1;
  oxregistry::InstanceLock lock;
  RegStatus status = lock.Acquire(instanceFolder);
  std::vector<std::string> entries;
  if (status.ok()) status = oxregistry::ListKeyFolders(instanceFolder, &entries);
  for (size_t i = 0; status.ok() && i < entries.size(); ++i) {
    status = oxregistry::RemoveTree(instanceFolder + "/" + entries[i]);
  }
  if (status.ok()) {
    oxregistry::RemoveLeftovers(instanceFolder);
    const std::string values = instanceFolder + "/" + oxregistry::kValuesFileName;
    // An instance may have no values file at its top level, so ENOENT is not a failure here.
    if (::unlink(values.c_str()) != 0 && errno != ENOENT) {
      status = RegStatus::Errno(errno, "remove " + values);
    }
  }
  if (status.ok()) status = oxregistry::SyncFolder(instanceFolder);
  if (!status.ok()) {
    fail(status.code, status.text);
    return 0;
  }
  return 1;
}
