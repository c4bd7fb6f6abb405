// Fuzz entry for the detect script's OS description: any output is either
// refused or gives seven non-empty lines of at most 255 characters.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "message/LocalOSInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string output(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  if (!ParseOsDescription(output, lines)) return 0;
  if (lines.size() != 7) std::abort();
  for (const std::string& line : lines) {
    if (line.empty() || line.size() > 255 || line.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
