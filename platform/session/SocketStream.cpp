#include "platform/session/SocketStream.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/session/DescriptorWait.h"

namespace oxnet {

ByteStream::~ByteStream() = default;

int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

void MakeNonBlockingCloexec(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int fdFlags = ::fcntl(fd, F_GETFD);
  if (fdFlags >= 0) ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC);
}

// Every write of the session is a whole frame or TLS record; waiting to
// join it with the next (Nagle) stalls a reply written after a short record
// the peer does not answer (a session ticket) until the peer's delayed
// acknowledgement, some 40 ms. Not a TCP socket: nothing to change.
void SendWithoutDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

}  // namespace

SocketStream::SocketStream(int fd) : fd_(fd) {
  if (fd_ >= 0) {
    MakeNonBlockingCloexec(fd_);
    SendWithoutDelay(fd_);
  }
}

SocketStream::~SocketStream() { Close(); }

void SocketStream::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

IoStatus SocketStream::ReadExact(void* buffer, size_t size, int64_t deadlineMs, size_t* done) {
  size_t got = 0;
  IoStatus status = IoStatus::Ok;
  auto* out = static_cast<unsigned char*>(buffer);
  while (got < size) {
    if (fd_ < 0) {
      status = IoStatus::Closed;
      break;
    }
    ssize_t n = ::recv(fd_, out + got, size - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) {
      status = IoStatus::Closed;
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      status = errno == ECONNRESET ? IoStatus::Closed : IoStatus::Failed;
      break;
    }
    int ready = WaitForDescriptor(fd_, POLLIN, deadlineMs);
    if (ready == 0) {
      status = IoStatus::TimedOut;
      break;
    }
    if (ready < 0) {
      status = IoStatus::Failed;
      break;
    }
  }
  if (done != nullptr) *done = got;
  return status;
}

IoStatus SocketStream::WriteAll(const void* buffer, size_t size, int64_t deadlineMs) {
  size_t sent = 0;
  const auto* in = static_cast<const unsigned char*>(buffer);
  while (sent < size) {
    if (fd_ < 0) return IoStatus::Closed;
    ssize_t n = ::send(fd_, in + sent, size - sent, MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EPIPE || errno == ECONNRESET) return IoStatus::Closed;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return IoStatus::Failed;
    int ready = WaitForDescriptor(fd_, POLLOUT, deadlineMs);
    if (ready == 0) return IoStatus::TimedOut;
    if (ready < 0) return IoStatus::Failed;
  }
  return IoStatus::Ok;
}

namespace {

// The addresses of host:port (null when none, `*error` says why).
addrinfo* ResolveStream(const std::string& host, const std::string& service, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // A numeric address is taken as it is, without asking the kernel which
  // families have an address (AI_ADDRCONFIG costs a netlink exchange).
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) == 0) return found;
  hints.ai_flags = AI_ADDRCONFIG;
  int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc == EAI_NONAME || rc == EAI_ADDRFAMILY || rc == EAI_NODATA || rc == EAI_FAMILY) {
    // AI_ADDRCONFIG hides loopback-only families on hosts without another
    // address; try once more without it.
    hints.ai_flags = 0;
    rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  }
  if (rc == 0) return found;
  *error = std::string("cannot resolve ") + host + ": " + gai_strerror(rc);
  return nullptr;
}

enum class Attempt { Connected, Failed, TimedOut };

// Connects a new socket to one address before the deadline; on success
// `*fd` holds it, otherwise `*why` says what failed.
Attempt ConnectOne(const addrinfo& address, int64_t deadlineMs, int* fd, std::string* why) {
  *fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                 address.ai_protocol);
  if (*fd < 0) {
    *why = std::strerror(errno);
    return Attempt::Failed;
  }
  int r = ::connect(*fd, address.ai_addr, address.ai_addrlen);
  if (r != 0 && errno == EINPROGRESS) {
    int ready = WaitForDescriptor(*fd, POLLOUT, deadlineMs);
    if (ready <= 0) {
      *why = ready == 0 ? "connect timed out" : std::strerror(errno);
      ::close(*fd);
      *fd = -1;
      return ready == 0 ? Attempt::TimedOut : Attempt::Failed;
    }
    int soError = 0;
    socklen_t len = sizeof(soError);
    ::getsockopt(*fd, SOL_SOCKET, SO_ERROR, &soError, &len);
    r = soError == 0 ? 0 : -1;
    errno = soError;
  }
  if (r != 0) {
    *why = std::strerror(errno);
    ::close(*fd);
    *fd = -1;
    return Attempt::Failed;
  }
  return Attempt::Connected;
}

}  // namespace

std::unique_ptr<SocketStream> ConnectTcp(const std::string& host, int port, int64_t deadlineMs,
                                         std::string* error, bool* timedOut) {
  if (timedOut != nullptr) *timedOut = false;
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return std::unique_ptr<SocketStream>();
  };
  if (host.empty()) return fail("no host");
  if (port <= 0 || port > 65535) return fail("bad port");
  std::string service = std::to_string(port);
  std::string lastWhy;
  addrinfo* found = ResolveStream(host, service, &lastWhy);
  if (found == nullptr) return fail(lastWhy);

  lastWhy = "no address";
  bool anyTimeout = false;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    int fd = -1;
    Attempt attempt = ConnectOne(*a, deadlineMs, &fd, &lastWhy);
    if (attempt == Attempt::Connected) {
      ::freeaddrinfo(found);
      return std::unique_ptr<SocketStream>(new SocketStream(fd));
    }
    if (attempt == Attempt::TimedOut) {
      anyTimeout = true;
      break;  // the deadline is spent for every address
    }
  }
  ::freeaddrinfo(found);
  if (timedOut != nullptr) *timedOut = anyTimeout;
  return fail("cannot connect to " + host + ":" + service + ": " + lastWhy);
}

}  // namespace oxnet
