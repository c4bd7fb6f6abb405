// Fuzz entry for the installer's update records: the text of an update entry
// (service-pack name, additional updates), a service-pack name and a release
// text. Every piece must come out within the rules of its syntax.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/registry/FullVersion.h"
#include "registration/client/UpdateEntryText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::string servicePack = oxupdates::ServicePackName(text);
  if (servicePack.find(';') != std::string::npos ||
      text.compare(0, servicePack.size(), servicePack) != 0) {
    std::abort();
  }
  std::string list;
  if (oxupdates::AdditionalUpdatesText(text, list)) {
    if (text.find(oxupdates::kAdditionalUpdatesKeyword) == std::string::npos) std::abort();
    for (const std::string& update : oxupdates::AdditionalUpdates(list)) {
      if (update.empty() || update == ";" || update.find(',') != std::string::npos) std::abort();
      if (list.find(update) == std::string::npos) std::abort();
    }
  }

  _SPVersion record;
  record.SetSPName(servicePack);
  if (record.GetSPNumber() < 0 || record.transactionNumber < 0) std::abort();
  if (FullVersion(record).Get(FullVersion::kServicePack) != record.GetSPNumber()) std::abort();

  FullVersion version;
  if (FullVersion::ParseReleaseText(text, version)) {
    if (version.Get(FullVersion::kMajor) < 0 || version.Get(FullVersion::kBuildNumber) < 0) {
      std::abort();
    }
    if (version.formatted_str(0).empty()) std::abort();
  }
  return 0;
}
