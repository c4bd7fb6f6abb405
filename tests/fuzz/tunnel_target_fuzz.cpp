// Fuzz entry for tunnel targets: a text that reads back is built again the
// same way, and any two names survive the trip through MangleHostName.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/firewall/OxFwTunnel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  OxFwTarget parts;
  if (UnmangleHostName(text, &parts)) {
    OxFwTarget again;
    const std::string rebuilt = MangleHostName(parts.hostName.c_str(), parts.clientName.c_str(),
                                               parts.port, parts.secondPort);
    if (!UnmangleHostName(rebuilt, &again) || again.hostName != parts.hostName ||
        again.clientName != parts.clientName || again.port != parts.port ||
        again.secondPort != parts.secondPort) {
      std::abort();
    }
  }
  // The input split in two as names (up to the first zero byte each).
  const size_t half = size / 2;
  const std::string host = text.substr(0, half).c_str();
  const std::string client = text.substr(half).c_str();
  OxFwTarget named;
  if (!UnmangleHostName(MangleHostName(host.c_str(), client.c_str(), 8400, 8401), &named) ||
      named.hostName != host || named.clientName != client) {
    std::abort();
  }
  return 0;
}
