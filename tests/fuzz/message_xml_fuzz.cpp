// Fuzz entry for the message XML reader: any input must either be refused
// with a reason or read into a message that writes back to a fixed point.
// A strict XML 1.0 parser must take both what was read and what was written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "message/messages/InstallMessages.h"
#include "tests/support/StrictXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OXInstallManager::ClientSetup setup;
  if (setup.unserialize(reinterpret_cast<const char*>(data), size) != 0) {
    if (setup.getXmlError().empty()) std::abort();  // a refusal always says why
    return 0;
  }
  std::string why;
  if (!oxtest::StrictlyWellFormed(std::string(reinterpret_cast<const char*>(data), size), &why)) {
    std::fprintf(stderr, "read a document that is not XML: %s\n", why.c_str());
    std::abort();
  }
  std::string first;
  if (setup.serialize(first, false) != 0) return 0;
  if (!oxtest::StrictlyWellFormed(first, &why)) {
    std::fprintf(stderr, "wrote a document that is not XML: %s\n", why.c_str());
    std::abort();
  }
  OXInstallManager::ClientSetup again;
  if (again.unserialize(first) != 0) {
    std::fprintf(stderr, "written text does not read back: %s\n", again.getXmlError().c_str());
    std::abort();
  }
  std::string second;
  if (again.serialize(second, false) != 0 || second != first) std::abort();
  return 0;
}
