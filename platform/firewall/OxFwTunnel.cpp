#include "platform/firewall/OxFwTunnel.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/firewall/OxFwTunnelTestHooks.h"
#include "platform/session/DescriptorWait.h"

namespace {

const char kSeparator = '*';

std::mutex connectorMutex;
oxfw::testing::Connector& TestConnector() {
  static oxfw::testing::Connector connector;
  return connector;
}

// The text behind OxFwConnectError::message, one per thread.
thread_local std::string lastMessage;

int Fail(OxFwConnectError& error, int code, const std::string& text) {
  lastMessage = text;
  error.code = code;
  error.message = lastMessage.c_str();
  return -1;
}

void AppendEscaped(std::string& out, const char* name) {
  if (name == nullptr) return;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '%') {
      out += "%25";
    } else if (*p == kSeparator) {
      out += "%2A";
    } else {
      out += *p;
    }
  }
}

// A name never holds a NUL byte: MangleHostName takes C strings, and a name
// cut short at one would reach the name lookup as another host.
bool Unescape(const std::string& field, std::string* out) {
  out->clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\0') return false;
    if (field[i] != '%') {
      *out += field[i];
      continue;
    }
    const std::string code = field.substr(i + 1, 2);
    if (code == "25") {
      *out += '%';
    } else if (code == "2A") {
      *out += kSeparator;
    } else {
      return false;
    }
    i += 2;
  }
  return true;
}

bool ParsePort(const std::string& text, int* port) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  int value = std::atoi(text.c_str());
  if (value < 1 || value > 65535) return false;
  *port = value;
  return true;
}

// Waits for a non-blocking connect to finish; 0 or an errno value.
int FinishConnect(int fd, std::chrono::steady_clock::time_point deadline) {
  int ready = oxnet::WaitForDescriptor(fd, POLLOUT, oxnet::DeadlineMilliseconds(deadline));
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  int code = 0;
  socklen_t length = sizeof code;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) != 0) return errno;
  return code;
}

int Connect(int family, const std::string& host, int port, int timeoutSeconds,
            OxFwConnectError& error) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);

  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  int looked = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (looked != 0) {
    return Fail(error, looked < 0 ? looked : -looked,
                "Cannot resolve [" + host + "]: " + ::gai_strerror(looked));
  }
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, ::freeaddrinfo);

  int lastCode = ECONNREFUSED;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      lastCode = errno;
      continue;
    }
    int code = 0;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      code = errno == EINPROGRESS ? FinishConnect(fd, deadline) : errno;
    }
    if (code == 0) {
      int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      return fd;
    }
    ::close(fd);
    lastCode = code;
    if (code == ETIMEDOUT) break;  // the time allowed is used up
  }
  return Fail(error, lastCode,
              "Cannot connect to [" + host + "] port " + service + ": " + std::strerror(lastCode));
}

}  // namespace

std::string MangleHostName(const char* hostName, const char* clientName, int port, int secondPort) {
  std::string target;
  AppendEscaped(target, hostName);
  target += kSeparator;
  AppendEscaped(target, clientName);
  target += kSeparator;
  target += std::to_string(port);
  target += kSeparator;
  target += std::to_string(secondPort);
  return target;
}

bool UnmangleHostName(const std::string& target, OxFwTarget* parts) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t end = target.find(kSeparator, start);
    fields.push_back(target.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (fields.size() != 4) return false;
  OxFwTarget read;
  if (!Unescape(fields[0], &read.hostName) || !Unescape(fields[1], &read.clientName) ||
      !ParsePort(fields[2], &read.port) || !ParsePort(fields[3], &read.secondPort)) {
    return false;
  }
  *parts = read;
  return true;
}

int oxfw_connect(int addressFamily, int /*reserved*/, const char* target, int directPort,
                 int tunnelPort, int timeoutSeconds, int bypass, OxFwConnectError& error) {
  error.code = 0;
  error.message = nullptr;
  const std::string text = target != nullptr ? target : "";
  if (timeoutSeconds <= 0) timeoutSeconds = 30;
  oxfw::testing::Connector replacement;
  {
    std::lock_guard<std::mutex> lock(connectorMutex);
    replacement = TestConnector();
  }
  if (replacement) {
    oxfw::testing::ConnectCall call{addressFamily, text,           directPort,
                                    tunnelPort,    timeoutSeconds, bypass};
    return replacement(call, error);
  }
  if (addressFamily != 0 && addressFamily != AF_INET && addressFamily != AF_INET6) {
    return Fail(error, EAFNOSUPPORT, "Unsupported address family " + std::to_string(addressFamily));
  }
  OxFwTarget parts;
  if (!UnmangleHostName(text, &parts)) {
    return Fail(error, EINVAL, "Not a tunnel target: [" + text + "]");
  }
  const std::string& host = parts.hostName.empty() ? parts.clientName : parts.hostName;
  if (host.empty()) return Fail(error, EDESTADDRREQ, "The tunnel target names no server");
  const int port = bypass != 0 ? directPort : tunnelPort;
  if (port < 1 || port > 65535) {
    return Fail(error, EINVAL, "Not a port: " + std::to_string(port));
  }
  return Connect(addressFamily, host, port, timeoutSeconds, error);
}

extern "C" int RYNET_close(int socket) {
  if (socket < 0) {
    errno = EBADF;
    return -1;
  }
  return ::close(socket);
}

namespace oxfw {
namespace testing {
void SetConnector(Connector connector) {
  std::lock_guard<std::mutex> lock(connectorMutex);
  TestConnector() = std::move(connector);
}
}  // namespace testing
}  // namespace oxfw
