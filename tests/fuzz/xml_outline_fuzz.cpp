// Fuzz entry for the outline the XML check records: for every document the
// check takes, it must hold what pugixml reads from that document.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/message/Utf8.h"
#include "tests/support/OutlineAgainstPugixml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  // Messages are checked for both before the check runs.
  if (std::memchr(xml.data(), '\0', xml.size()) != nullptr) return 0;
  if (!oxutf8::IsValid(xml.data(), xml.size(), nullptr)) return 0;
  std::string why;
  if (!oxtest::OutlineReadsAsPugixml(xml, &why)) {
    std::fprintf(stderr, "the outline differs from pugixml: %s\n", why.c_str());
    std::abort();
  }
  return 0;
}
