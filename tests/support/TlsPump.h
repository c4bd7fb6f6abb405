// The TLS client end of a test peer that is driven from the test's own
// thread (VelmorPusher).
//
// A test often writes a request and only then lets this machine's side read
// it, on the same thread. A TLS handshake cannot wait for that, so the pump
// runs it on a thread of its own: the test reads and writes plain session
// bytes on one end of a socket pair (which buffers like a socket), and the
// pump relays them over TLS to the real connection. When the test closes
// its end the pump sends close_notify and closes the connection; when the
// TLS side ends or fails, the test's end reads end-of-file.
#pragma once

#include <memory>
#include <string>

namespace oxtest {

class TlsPump {
 public:
  struct Settings {
    std::string anchorFile;       // the peer's certificate must chain to it
    std::string certificateFile;  // empty: no certificate is presented
    std::string privateKeyFile;
    int handshakeTimeoutMs = 10000;
  };

  // Takes ownership of the connected TCP descriptor. *localFd receives the
  // test's end (close-on-exec); -1 on failure (the TCP descriptor is closed).
  static std::unique_ptr<TlsPump> Start(int tcpFd, const Settings& settings, int* localFd);
  ~TlsPump();
  TlsPump(const TlsPump&) = delete;
  TlsPump& operator=(const TlsPump&) = delete;

  struct Impl;

 private:
  explicit TlsPump(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace oxtest
