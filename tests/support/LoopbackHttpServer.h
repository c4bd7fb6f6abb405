// A web server for tests on 127.0.0.1, plain or over TLS with a test
// certificate. It records every request (method, path, headers, body) and
// answers each with the scripted reply. Connections are served one after
// another on one thread until Stop or destruction.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace oxtest {

struct HttpRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of the first header of that name (any case); "" when absent.
  std::string Header(const std::string& name) const;
  int HeaderCount(const std::string& name) const;
};

struct HttpReply {
  HttpReply(int replyStatus = 200, std::string replyBody = std::string())
      : status(replyStatus), body(std::move(replyBody)) {}
  int status;
  std::string body;
  // A slow server: when pieceBytes is not 0 the body goes out in pieces of
  // that many bytes, each after a call of beforePiece (where a test waits or
  // moves the platform clock). The write stops when the client has gone.
  size_t pieceBytes = 0;
  std::function<void()> beforePiece;
};

// A certificate and its key in PEM files, made with the openssl program.
struct TestCertificate {
  std::string certFile;
  std::string keyFile;
};
// A self-signed certificate (usable as its own CA) for subjectAltName, e.g.
// "IP:127.0.0.1" or "DNS:other.example", in folder. False when openssl fails.
bool MakeTestCertificate(const std::string& folder, const std::string& name,
                         const std::string& subjectAltName, TestCertificate* certificate);

class LoopbackHttpServer {
 public:
  // tls: serve https with that certificate; null: plain http.
  explicit LoopbackHttpServer(const TestCertificate* tls = nullptr);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  bool Start();
  void Stop();
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" or "https://...".
  std::string BaseUrl() const;

  void SetReply(HttpReply reply);
  std::vector<HttpRequest> Requests() const;
  // Connections accepted, also those whose TLS handshake failed.
  int Connections() const { return connections_.load(); }

 private:
  void Serve();
  void ServeOne(int fd);

  bool tls_;
  TestCertificate certificate_;
  void* context_ = nullptr;  // SSL_CTX*
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  HttpReply reply_;
  std::vector<HttpRequest> requests_;
  std::atomic<int> connections_{0};
};

}  // namespace oxtest
