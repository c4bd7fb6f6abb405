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

namespace {

// One write of a key: under the instance lock, change the key's current
// values (read-modify-write, so no writer loses another's value), write the
// file and keep what was written.
using Change = std::function<RegStatus(KeyValues* values)>;
RegStatus ChangeKey(const std::string& instance, const std::string& keyFolder, const Change& change,
                    bool locked) {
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
  RegStatus status = created.empty() ? RegStatus::Ok() : MakeFolders(keyFolder);
  if (!status.ok()) return undo(status);
  RemoveLeftovers(keyFolder);
  std::shared_ptr<KeyValues> values;
  status = TakeKeyValues(keyFolder, &values);
  // A damaged file is rewritten from its readable values; a file that could
  // not be read at all (EFBIG, an I/O error) is never replaced.
  if (!status.ok() && status.code != ENOENT && status.code != EBADMSG) return undo(status);
  // The values taken are this writer's alone and no longer kept, so a change
  // that is not written is simply dropped.
  status = change(values.get());
  if (!status.ok()) return undo(status);
  status = WriteValuesFile(keyFolder, values->Text());
  if (!status.ok()) return undo(status);
  // Still under the lock: the next read or write of this key starts from
  // what was just written instead of parsing it again.
  KeepWrittenValues(keyFolder, std::move(values));
  return status;
}

}  // namespace

RegStatus UpdateKey(const std::string& instance, const std::string& keyFolder,
                    const ValueMutation& mutate, bool locked) {
  return ChangeKey(
      instance, keyFolder, [&mutate](KeyValues* values) { return mutate(&values->EditValues()); },
      locked);
}

RegStatus SetValue(const std::string& instance, const std::string& keyFolder, RegValue value) {
  return ChangeKey(
      instance, keyFolder,
      [&value](KeyValues* values) {
        values->Set(std::move(value));
        return RegStatus::Ok();
      },
      false);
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
