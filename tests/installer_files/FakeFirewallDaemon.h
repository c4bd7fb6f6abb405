// A firewall daemon for tests: listens on the control socket in a folder,
// records what each client sends and answers as scripted.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/firewall/OxFwClient.h"

namespace oxtest {

// Binds a Unix stream socket in the constructor and serves clients one at a time on a thread of
// its own until the destructor stops and joins it. For each client it reads up to a line feed or
// the end of the stream, stores the bytes, sends the scripted line if there is one, and closes.
// The mutex guards the stored texts, because a test may read them while the thread is still adding
// to them.
class FakeFirewallDaemon {
 public:
  // answer: the line sent back after the request ("" closes without one).
  FakeFirewallDaemon(const std::string& folder, std::string answer)
      : path_(folder + "/" + OxFwClient::kControlSocketName), answer_(std::move(answer)) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    ::unlink(path_.c_str());
    listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 4) == 0;
    // A failed bind or listen leaves no thread to join, so a test must check listening() before it
    // relies on an answer.
    if (listening_) thread_ = std::thread([this] { Serve(); });
  }
  ~FakeFirewallDaemon() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  bool listening() const { return listening_; }
  std::vector<std::string> Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 20 ms limit brings the loop back to stop_; a bare accept would keep the destructor's
      // join waiting when no client comes.
      if (::poll(&p, 1, 20) <= 0) continue;
      int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string text;
      char buffer[256];
      while (text.find('\n') == std::string::npos) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
      }
      {
        // Recorded before the answer goes out, so a client that has read its answer will find its
        // request in Received().
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(text);
      }
      if (!answer_.empty()) {
        const std::string line = answer_ + "\n";
        (void)!::send(client, line.data(), line.size(), MSG_NOSIGNAL);
      }
      ::close(client);
    }
  }

  std::string path_;
  std::string answer_;
  int fd_ = -1;
  bool listening_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
};

}  // namespace oxtest
