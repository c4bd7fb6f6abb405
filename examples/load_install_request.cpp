// Loads an install-request file, prints its error code and writes the
// message back as XML (to a file, or to standard output).
//
//   load_install_request REQUEST.xml [OUTPUT.xml]
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    std::string why = request->getXmlError();
    // The loader names the file it could not open; the system says why.
    const int fd = why.empty() ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd >= 0) {
      ::close(fd);
    } else if (why.empty()) {
      why = std::string(std::strerror(errno)) + "; give the path of a readable request file";
    }
    std::fprintf(stderr, "%s: %s (%s)\n", argv[0], error.c_str(), why.c_str());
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
      std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[2], std::strerror(errno));
      return 1;
    }
    std::printf("written to %s\n", argv[2]);
  } else {
    std::printf("%s\n", xml.c_str());
  }
  return 0;
}
