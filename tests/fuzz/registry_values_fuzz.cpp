// Fuzz entry for the registry's values files: any contents parse without
// harm, and what was readable writes back to a file that reads the same and
// holds no damage.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry/RegistryValueFile.h"

namespace {

bool Same(const std::vector<oxregistry::RegValue>& a, const std::vector<oxregistry::RegValue>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].text != b[i].text) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string contents(reinterpret_cast<const char*>(data), size);
  int damaged = 0;
  const std::vector<oxregistry::RegValue> values = oxregistry::ParseValues(contents, &damaged);
  if (damaged < 0) std::abort();
  const std::string written = oxregistry::SerialiseValues(values);
  int damagedAgain = 0;
  const std::vector<oxregistry::RegValue> again = oxregistry::ParseValues(written, &damagedAgain);
  if (damagedAgain != 0) {
    std::fprintf(stderr, "a written values file reads as damaged\n");
    std::abort();
  }
  if (!Same(values, again) || oxregistry::SerialiseValues(again) != written) {
    std::fprintf(stderr, "a values file does not read back as written\n");
    std::abort();
  }
  return 0;
}
