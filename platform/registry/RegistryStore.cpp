#include "platform/registry/RegistryStore.h"

#include <cerrno>
#include <climits>
#include <memory>
#include <utility>

#include "platform/registry/RegistryFileSystem.h"
#include "platform/registry/RegistryKeys.h"
#include "platform/registry/RegistryReadCache.h"

namespace oxregistry {

RegStatus ResolveKey(const std::string& instance, const char* key, std::string* folder) {
  std::vector<std::string> parts;
  RegStatus status = NormaliseKey(key, &parts);
  if (!status.ok()) return status;
  *folder = KeyFolder(InstanceFolder(instance), parts);
  return RegStatus::Ok();
}

RegStatus UpdateKey(const std::string& instance, const std::string& keyFolder,
                    const ValueMutation& mutate, bool locked) {
  InstanceLock lock;
  if (!locked) {
    RegStatus status = lock.Acquire(InstanceFolder(instance));
    if (!status.ok()) return status;
  }
  // A write that fails takes back the folders it made, so the key does not
  // come into being without its value.
  const std::string created = FirstMissingFolder(keyFolder);
  auto undo = [&created](RegStatus failure) {
    if (!created.empty() && RemoveTree(created).ok()) (void)SyncFolder(ParentFolder(created));
    return failure;
  };
  RegStatus status = MakeFolders(keyFolder);
  if (!status.ok()) return undo(status);
  RemoveLeftovers(keyFolder);
  std::vector<RegValue> values;
  status = TakeKeyValues(keyFolder, &values);
  // A damaged file is rewritten from its readable values; a file that could
  // not be read at all (EFBIG, an I/O error) is never replaced.
  if (!status.ok() && status.code != ENOENT && status.code != EBADMSG) return undo(status);
  status = mutate(&values);
  if (!status.ok()) return undo(status);
  status = WriteValuesFile(keyFolder, values);
  if (!status.ok()) return undo(status);
  // Still under the lock: the next read or write of this key starts from
  // what was just written instead of parsing it again.
  KeepWrittenValues(keyFolder, std::move(values));
  return status;
}

bool ParseNumber(const std::string& text, unsigned long long* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size()) return false;
  unsigned long long result = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    unsigned digit = static_cast<unsigned>(c - '0');
    if (result > (ULLONG_MAX - digit) / 10) return false;
    result = result * 10 + digit;
  }
  *value = negative ? (0ULL - result) : result;
  return true;
}

}  // namespace oxregistry
