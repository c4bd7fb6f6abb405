// Small helpers of the request functions.
#include <cstring>
#include <string>

#include "platform/registry/OXPI_Focus.h"
#include "requests/versionupdate/VersionUpdate.h"

namespace {
const char kOsInfoSeparator[] = ":-";
const size_t kOsInfoSeparatorLength = sizeof kOsInfoSeparator - 1;
}  // namespace

extern "C" void OxInstallSetFocus(const std::string& instance) {
  if (!instance.empty()) OXPI_Focus::setFocus(instance);
}

extern "C" int CheckRebootFlagInPendingFileop(const char* list, const char* needle) {
  if (list == nullptr || needle == nullptr) return 0;
  for (const char* text = list; *text != '\0'; text += std::strlen(text) + 1) {
    if (std::strstr(text, needle) != nullptr) return 1;
  }
  return 0;
}

bool UtilSplitOsInformationOnClient(std::string text, std::string& first, std::string& second,
                                    std::string& third, std::string& fourth) {
  // Pieces 0 to 2 end at a separator and go to the third, first and second
  // outputs; whatever follows the third separator is the fourth.
  std::string* const outputs[] = {&third, &first, &second};
  size_t start = 0;
  for (std::string* output : outputs) {
    const size_t found = text.find(kOsInfoSeparator, start);
    if (found == std::string::npos) return false;
    *output = text.substr(start, found - start);
    start = found + kOsInfoSeparatorLength;
  }
  fourth = text.substr(start);
  return true;
}

extern "C" int GetAllClientsAndPackagesList(void* /*unused*/) { return 0; }

extern "C" int AutoConfigClusterClient(void* /*unused1*/, void* /*unused2*/, void* /*unused3*/,
                                       void* /*unused4*/) {
  return 1;
}
