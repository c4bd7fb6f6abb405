// Loads an install-request file, prints its error code and writes the
// message back as XML (to a file, or to standard output).
//
//   load_install_request REQUEST.xml [OUTPUT.xml]
#include <cstdio>
#include <fstream>
#include <string>

#include "message/MessageFiles.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s REQUEST.xml [OUTPUT.xml]\n", argv[0]);
    return 2;
  }
  std::string path = argv[1];
  std::string error;
  auto* request = new OXInstallManager::ClientSetup();
  if (PopulateClientSetupFromXmlFile(request, path, error) != 0) {
    std::fprintf(stderr, "%s (%s)\n", error.c_str(), request->getXmlError().c_str());
    FreeMessageObject(request);
    return 1;
  }
  std::printf("error code: %lld\n", GetSIMErrorCodeFromXML(request));
  std::string xml;
  if (request->serialize(xml, true) != 0) {
    std::fprintf(stderr, "cannot write the message: %s\n", request->getXmlError().c_str());
    FreeMessageObject(request);
    return 1;
  }
  FreeMessageObject(request);
  if (argc == 3) {
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << xml << '\n';
    if (!out.good()) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    std::printf("written to %s\n", argv[2]);
  } else {
    std::printf("%s\n", xml.c_str());
  }
  return 0;
}
