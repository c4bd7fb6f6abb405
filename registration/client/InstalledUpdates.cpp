// The installed full version and the updates of each package.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "message/messages/FieldAccess.h"
#include "platform/registry/COxPatchesUpdateDBClient.h"
#include "platform/registry/FullVersion.h"
#include "registration/client/OXInstallClient.h"
#include "registration/client/UpdateEntryText.h"

using OXInstallManager::PackagePatchInfo;
using OXInstallManager::PatchInformation;

namespace {

const char kUpdatesLabel[] = "bool OXInstallClient::RetrieveUpdateInfoFromLocalRegistry()";
const int kUpdateDetailLevel = 3;

// The entry id: optional blanks and sign, then the leading digits; 0 when
// there are none. Out-of-range values stop at the int limits.
int EntryId(const std::string& name) {
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(name.c_str(), &end, 10);
  if (end == name.c_str()) return 0;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Deletes the entries, then the list.
struct NameValListDeleter {
  void operator()(NameValList* list) const {
    for (NameVal* entry : list->nvList) delete entry;
    delete list;
  }
};

// The installed full version, in the fields the Velmor reads it from.
void DescribeFullVersion(PatchInformation& patches, const FullVersion& installed) {
  oxmsg::SetText(patches, PatchInformation::spVersion, installed.formatted_str(0));
  oxmsg::SetInt(patches, PatchInformation::transactionID, installed.Get(FullVersion::kTransaction));
  oxmsg::SetText(patches, PatchInformation::versionField7,
                 installed.GetStr(FullVersion::kBuildLabel));
  oxmsg::SetInt(patches, PatchInformation::versionField8, installed.Get(FullVersion::kBuildNumber));
  oxmsg::SetInt(patches, PatchInformation::versionField9, installed.Get(FullVersion::kHotfixLevel));
  oxmsg::SetInt(patches, PatchInformation::revisionID, installed.Get(FullVersion::kRevision));
}

// The updates of one package, from its registry entry.
PackagePatchInfo PackageUpdates(OXSimLog& log, const FullVersion& installed, const NameVal& entry) {
  const int id = EntryId(entry.name);
  log.LogMessageV(kUpdatesLabel, kUpdateDetailLevel, "Get update info of [%d/%s]: %s", id,
                  entry.name.c_str(), entry.value.c_str());
  PackagePatchInfo patch;
  oxmsg::SetInt(patch, PackagePatchInfo::pkgId, id);

  if (oxupdates::IsServicePackEntry(id)) {
    _SPVersion servicePack;
    servicePack.SetSPName(oxupdates::ServicePackName(entry.value));
    if (FullVersion::Compare(FullVersion::kCompareServicePack, installed,
                             FullVersion(servicePack)) != 0) {
      oxmsg::SetText(patch, PackagePatchInfo::spVersion, servicePack.ToNumStr());
      oxmsg::SetInt(patch, PackagePatchInfo::transactionID, servicePack.transactionNumber);
    }
  }

  std::string listText;
  if (oxupdates::AdditionalUpdatesText(entry.value, listText)) {
    log.LogMessageV(kUpdatesLabel, kUpdateDetailLevel, "Additional patches: %s", listText.c_str());
    const std::vector<std::string> updates = oxupdates::AdditionalUpdates(listText);
    for (const std::string& update : updates) {
      log.LogMessageV(kUpdatesLabel, kUpdateDetailLevel, "Saving additional update [%s] into XML",
                      update.c_str());
    }
    if (!updates.empty()) oxmsg::SetTextList(patch, PackagePatchInfo::additionalPatches, updates);
  }
  return patch;
}

}  // namespace

bool OXInstallClient::RetrieveUpdateInfoFromLocalRegistry() {
  FullVersion installed;
  if (!GetFullVersionInstalledOnClient(installed)) {
    simLog.LogMessage(kUpdatesLabel, -1, "Failed to get full version from local registry");
    return false;
  }
  OXInstallManager::ClientsComposition* composition = CurrentComposition();
  if (composition == nullptr) {
    simLog.LogMessageV(kUpdatesLabel, -1, "No client composition at position %d", compositionIndex);
    return false;
  }
  auto& patches = oxmsg::Object<PatchInformation>(
      *composition, OXInstallManager::ClientsComposition::patchInformation, true);
  DescribeFullVersion(patches, installed);

  std::unique_ptr<NameValList, NameValListDeleter> entries(new NameValList());
  COxPatchesUpdateDBClient::GatherUpdateInfoFromRegistry_Unix(entries.get(), nullptr, false,
                                                              nullptr);
  std::vector<PackagePatchInfo>* packagePatches = nullptr;
  for (const NameVal* entry : entries->nvList) {
    if (entry == nullptr || entry->name.empty() || entry->value.empty()) continue;
    if (packagePatches == nullptr) {
      packagePatches =
          oxmsg::List<PackagePatchInfo>(patches, PatchInformation::packagePatches, true);
    }
    packagePatches->push_back(PackageUpdates(simLog, installed, *entry));
  }
  entries.reset();

  simLog.LogMessage(kUpdatesLabel, 0, "Successfully retrieved patch list from local registry");
  return true;
}

bool OXInstallClient::RetrieveFailoverVLSPInfo() { return true; }
