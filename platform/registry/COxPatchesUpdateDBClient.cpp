/*
 * Lists the update entries stored under one registry key of the instance, each with its text, in a
 * stable reading order. Folder names are decoded into entry names first, then sorted, and only
 * then are the values read through the registry.
 */
#include "platform/registry/COxPatchesUpdateDBClient.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry/OXPlatformInfo.h"
#include "platform/registry/RegistryFileSystem.h"
#include "platform/registry/RegistryKeys.h"
#include "platform/registry/RegistryStore.h"

namespace {

const char kUpdatesKey[] = "Installer/UpdateInfo";
const char kUpdateTextValue[] = "sUPDATEINFO";

// The limit of 9 digits keeps std::stol in EntryOrder within range, as 999999999 fits even a
// 32-bit long.
bool IsDecimal(const std::string& text) {
  return !text.empty() && text.size() <= 9 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// Numeric names first, by value; then the others by text.
bool EntryOrder(const std::string& a, const std::string& b) {
  // By value, "9" comes before "10", which a text comparison would reverse; "10" still precedes
  // "9a".
  const bool numericA = IsDecimal(a);
  const bool numericB = IsDecimal(b);
  if (numericA != numericB) return numericA;
  if (numericA) return std::stol(a) < std::stol(b);
  return a < b;
}

}  // namespace

int COxPatchesUpdateDBClient::GatherUpdateInfoFromRegistry_Unix(NameValList* list,
                                                                InstalledUpdatesMap*, bool, char*) {
  if (list == nullptr) return -1;
  OXPlatformInfo registry;
  std::string folder;
  if (!oxregistry::ResolveKey(registry.getInstanceName(), kUpdatesKey, &folder).ok()) return -1;
  std::vector<std::string> stored;
  // No folder means no updates: success with nothing added, unlike a folder that can't be listed.
  if (!oxregistry::FolderExists(folder)) return 0;
  if (!oxregistry::ListKeyFolders(folder, &stored).ok()) return -1;

  std::vector<std::string> names;
  for (const std::string& entry : stored) {
    std::string name;
    if (oxregistry::DecodeComponent(entry, &name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), EntryOrder);
  for (const std::string& name : names) {
    auto entry = std::make_unique<NameVal>();
    entry->name = name;
    registry.getString((std::string(kUpdatesKey) + "/" + name).c_str(), kUpdateTextValue,
                       &entry->value);
    // Released only after push_back has returned, so the entry is still freed if growing the list
    // throws.
    list->nvList.push_back(entry.get());
    entry.release();
  }
  return 0;
}
