// Fuzz entry for the session's TLS files: any bytes as the trust anchor,
// the certificate and the private key (one file in all three roles, or
// split at the first "\n====\n") either make a context or are refused with
// a reason, never crash.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/session/SessionTls.h"

namespace {

const std::string& Work() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/oxtlsfuzz.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) std::abort();
    static std::string removeAtExit = made;
    std::atexit([] { std::filesystem::remove_all(removeAtExit); });
    return removeAtExit;
  }();
  return folder;
}

void Write(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string parts[3] = {input, input, input};
  const std::string separator = "\n====\n";
  size_t first = input.find(separator);
  if (first != std::string::npos) {
    size_t second = input.find(separator, first + separator.size());
    parts[0] = input.substr(0, first);
    parts[1] = input.substr(first + separator.size(), second == std::string::npos
                                                          ? std::string::npos
                                                          : second - first - separator.size());
    parts[2] = second == std::string::npos ? parts[1] : input.substr(second + separator.size());
  }
  // New names for every input: a process keeps the context of files it has
  // read while they look unchanged, and every input must be read.
  static unsigned long round = 0;
  const std::string prefix = Work() + "/" + std::to_string(round++ % 8) + "-";
  oxnet::TlsFiles files{prefix + "anchor.pem", prefix + "certificate.pem", prefix + "key.pem"};
  for (const std::string* path : {&files.trustAnchor, &files.certificate, &files.privateKey})
    ::unlink(path->c_str());
  Write(files.trustAnchor, parts[0]);
  Write(files.certificate, parts[1]);
  Write(files.privateKey, parts[2]);
  std::string why;
  auto context = oxnet::LoadTlsContext(files, &why);
  if (context == nullptr && why.empty()) std::abort();  // every refusal gives its reason
  return 0;
}
