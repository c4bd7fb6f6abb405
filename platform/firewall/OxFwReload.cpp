// The reload request to the firewall daemon over its control socket.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/firewall/OxFwClient.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/session/DescriptorWait.h"

const char OxFwClient::kControlSocketName[] = "oxfwd.sock";

namespace {

const char kRequest[] = "RELOAD\n";
const char kAccepted[] = "OK";
// The longest answer line read from the daemon.
const size_t kMaxAnswer = 4096;

OxFwError Failure(int code, std::string message) {
  OxFwError error;
  error.code = code;
  error.message = std::move(message);
  return error;
}

std::string SystemText(const std::string& what, int code) {
  return what + ": " + std::strerror(code);
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Reads the daemon's answer line (without its line end) within the time-out.
bool ReadAnswer(int fd, std::string* answer, OxFwError* error) {
  // A wait for a peer: real time, whatever clock the process's sleeps use.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::seconds(OxFwClient::kReloadTimeoutSeconds);
  std::string text;
  for (;;) {
    size_t end = text.find('\n');
    if (end != std::string::npos) {
      text.resize(end);
      break;
    }
    if (text.size() > kMaxAnswer) {
      *error = Failure(EPROTO, "The firewall daemon's answer is too long");
      return false;
    }
    int ready = oxnet::WaitForDescriptor(fd, POLLIN, oxnet::DeadlineMilliseconds(deadline));
    if (ready == 0) {
      *error = Failure(ETIMEDOUT, "The firewall daemon did not answer the reload request");
      return false;
    }
    if (ready < 0) {
      *error = Failure(errno, SystemText("Waiting for the firewall daemon failed", errno));
      return false;
    }
    char buffer[512];
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      *error = Failure(errno, SystemText("Reading the firewall daemon's answer failed", errno));
      return false;
    }
    if (got == 0) {
      if (text.empty()) {
        *error = Failure(EPROTO, "The firewall daemon closed the connection without an answer");
        return false;
      }
      break;  // a last line without its line feed
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  *answer = text;
  return true;
}

}  // namespace

OxFwError OxFwClient::oxfwdReloadCfg() {
  OXPI_Base base;
  const char* home = base.getHomeDirectory();
  if (home == nullptr || *home == '\0') {
    return Failure(ENOENT,
                   "The base directory is not known, so the firewall daemon cannot be "
                   "reached");
  }
  std::string path = home;
  if (path.back() != '/') path += '/';
  path += kControlSocketName;

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    return Failure(ENAMETOOLONG, "The firewall daemon's control socket path is too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) return Failure(errno, SystemText("socket", errno));
  if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int code = errno;
    return Failure(
        code, SystemText("The firewall daemon is not running (no answer on " + path + ")", code));
  }

  // Only the daemon (root) or a daemon of this same user may answer for it.
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(socket.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
    return Failure(errno, SystemText("The firewall daemon's identity cannot be read", errno));
  }
  if (peer.uid != 0 && peer.uid != ::geteuid()) {
    return Failure(EPERM, "The peer on " + path + " is not the firewall daemon (user " +
                              std::to_string(peer.uid) + ")");
  }

  for (size_t sent = 0; sent < sizeof kRequest - 1;) {
    ssize_t n = ::send(socket.fd(), kRequest + sent, sizeof kRequest - 1 - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure(errno, SystemText("Sending the reload request failed", errno));
    }
    sent += static_cast<size_t>(n);
  }
  std::string answer;
  OxFwError error;
  if (!ReadAnswer(socket.fd(), &answer, &error)) return error;
  if (answer == kAccepted) return OxFwError();
  if (answer.empty()) answer = "(no reason given)";
  return Failure(0, "The firewall daemon could not reload its configuration: " + answer);
}
