// Fuzz entry for the split of operating-system information: a split that
// succeeds gives pieces that join back into the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "requests/versionupdate/VersionUpdate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string first, second, third, fourth;
  if (UtilSplitOsInformationOnClient(text, first, second, third, fourth)) {
    if (third + ":-" + first + ":-" + second + ":-" + fourth != text) std::abort();
    if (third.find(":-") != std::string::npos || first.find(":-") != std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
