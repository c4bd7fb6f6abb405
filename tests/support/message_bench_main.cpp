// message_bench: how long loading a typical install request takes next to a
// bare parse of the same bytes.
//
//   message_bench [iterations] [both|pugi|message]
//
// Builds a ClientSetup document of about 4 KB (a dozen client compositions,
// each with client entity attributes, address lists and package lists, plus an
// error object), then times `iterations` loads with pugixml alone and
// `iterations` ClientSetup::unserialize calls (object made, loaded and
// destroyed each time), and prints the time per load and the ratio. For
// instruction counts, run one side under callgrind, e.g.
//   valgrind --tool=callgrind --toggle-collect='*MessageOnce*' message_bench 200 message
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <string>

#include "message/messages/InstallMessages.h"

namespace {

std::string MakeDocument() {
  std::string xml =
      "<OXInstallManager_ClientSetup RemoteClient=\"1\" requestType=\"2\" LocaleID=\"0\" "
      "JobID=\"123456\" operationType=\"36\" Focus=\"Install\" "
      "VelmorHostName=\"velmor.example.net\" requestFlags=\"4\" XMLRequestID=\"77\">";
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    xml += "<clientComposition clientOperationType=\"1\">";
    xml += "<clientInfo><client oxdPort=\"84" + n + "\">";
    xml += "<clientEntity clientId=\"" + n + "\" clientName=\"host" + n + "\" hostName=\"h" + n +
           ".example.net\"/>";
    xml += "<IPList val=\"10.0.0." + n + "\"/><IPList val=\"fe80::" + n + "\"/>";
    xml += "</client></clientInfo>";
    xml += "<components>";
    xml += "<packageInfo packageIdentifier=\"1\" osType=\"Linux\"/>";
    xml += "<packageInfo packageIdentifier=\"5" + n + "\"/>";
    xml += "</components></clientComposition>";
  }
  xml += "<SimError ErrorCode=\"0\" ErrorString=\"\" errorLevel=\"0\"/>";
  xml += "</OXInstallManager_ClientSetup>";
  return xml;
}

__attribute__((noinline)) bool PugiOnce(const std::string& xml) {
  pugi::xml_document doc;
  return static_cast<bool>(doc.load_buffer(xml.data(), xml.size()));
}

__attribute__((noinline)) bool MessageOnce(const std::string& xml) {
  auto* setup = new OXInstallManager::ClientSetup();
  const bool ok = setup->unserialize(xml.data(), xml.size()) == 0;
  delete static_cast<CNMessageBase*>(setup);
  return ok;
}

template <class Run>
double NanosecondsPerRun(int iterations, Run run) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < iterations; ++i) {
    if (!run()) {
      std::fprintf(stderr, "message_bench: loading failed\n");
      std::exit(1);
    }
  }
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / iterations;
}

}  // namespace

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::atoi(argv[1]) : 20000;
  const char* mode = argc > 2 ? argv[2] : "both";
  if (iterations <= 0) {
    std::fprintf(stderr, "usage: message_bench [iterations] [both|pugi|message]\n");
    return 2;
  }
  const std::string xml = MakeDocument();
  std::printf("document: %zu bytes, %d iterations\n", xml.size(), iterations);
  const bool both = std::strcmp(mode, "both") == 0;
  double pugi = 0;
  double message = 0;
  if (both || std::strcmp(mode, "pugi") == 0) {
    pugi = NanosecondsPerRun(iterations, [&] { return PugiOnce(xml); });
    std::printf("pugixml load_buffer:        %10.0f ns\n", pugi);
  }
  if (both || std::strcmp(mode, "message") == 0) {
    message = NanosecondsPerRun(iterations, [&] { return MessageOnce(xml); });
    std::printf("ClientSetup::unserialize:   %10.0f ns\n", message);
  }
  if (both) std::printf("ratio: %.2f\n", message / pugi);
  return 0;
}
