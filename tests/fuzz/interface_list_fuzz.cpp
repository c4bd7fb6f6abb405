// Fuzz entry for the interface lister's output: every address taken is one
// non-empty word of the output, and nothing is taken unless the output
// begins with "OK".
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "registration/launcher/InterfaceListOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string output(reinterpret_cast<const char*>(data), size);
  const auto addresses = oxiflist::AddressesFromOutput(output);
  if (addresses.empty()) return 0;
  const size_t first = output.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string::npos || output.compare(first, 2, "OK") != 0) std::abort();
  for (const std::string& address : addresses) {
    if (address.empty() || output.find(address) == std::string::npos) std::abort();
    for (char c : address) {
      if (std::isspace(static_cast<unsigned char>(c))) std::abort();
    }
  }
  return 0;
}
