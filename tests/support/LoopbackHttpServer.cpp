#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/sys/OxProcess.h"

namespace oxtest {

namespace {

// Reading and writing one connection, plain or TLS.
class Channel {
 public:
  // Borrows both handles: ServeOne frees the SSL object and Serve closes the descriptor. A null
  // ssl selects plain reads and writes.
  Channel(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  // Zero or less means end, error or timeout; the callers treat these alike and stop reading.
  long Read(char* buffer, size_t size) {
    if (ssl_ != nullptr) return SSL_read(ssl_, buffer, static_cast<int>(size));
    return ::recv(fd_, buffer, size, 0);
  }
  bool Write(const std::string& data) {
    size_t sent = 0;
    // One call may take only part of the data, so the rest is offered again from where it stopped.
    while (sent < data.size()) {
      // MSG_NOSIGNAL covers the plain case. SSL_write has no such flag and depends on Start having
      // ignored SIGPIPE.
      long n = ssl_ != nullptr
                   ? SSL_write(ssl_, data.data() + sent, static_cast<int>(data.size() - sent))
                   : ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  SSL* ssl_;
};

// Gives the value of a header line without its padding: " 42" has start 1 and end 2 and becomes
// "42". Blank text gives "".
std::string Trim(const std::string& text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& header : headers) {
    if (strcasecmp(header.first.c_str(), name.c_str()) == 0) return header.second;
  }
  return "";
}

// Reveals a header sent twice, which Header hides by returning the first match.
int HttpRequest::HeaderCount(const std::string& name) const {
  int count = 0;
  for (const auto& header : headers) {
    if (strcasecmp(header.first.c_str(), name.c_str()) == 0) ++count;
  }
  return count;
}

// Both paths are filled in before openssl runs, so they are set even when the call returns false.
bool MakeTestCertificate(const std::string& folder, const std::string& name,
                         const std::string& subjectAltName, TestCertificate* certificate) {
  certificate->certFile = folder + "/" + name + ".crt";
  certificate->keyFile = folder + "/" + name + ".key";
  std::string output;
  std::string errors;
  // -nodes leaves the key unencrypted, so that Start can load it without a passphrase. The host
  // goes into subjectAltName because that is where TLS clients look for it.
  int status = OxProcess::system(
      {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-keyout", certificate->keyFile, "-out", certificate->certFile, "-days", "2",
       "-subj", "/CN=" + name, "-addext", "subjectAltName=" + subjectAltName},
      &output, &errors);
  return status == 0;
}

LoopbackHttpServer::LoopbackHttpServer(const TestCertificate* tls) : tls_(tls != nullptr) {
  // The paths are copied, so the caller's struct may go away; the files themselves must exist
  // until Start has loaded them.
  if (tls != nullptr) certificate_ = *tls;
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // The thread creates its SSL objects from context_, so it has to end before the context is
  // freed.
  Stop();
  if (context_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

bool LoopbackHttpServer::Start() {
  // A client that drops the connection mid-handshake must not end the test
  // program: writes to it fail with EPIPE instead.
  ::signal(SIGPIPE, SIG_IGN);
  if (tls_) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) return false;
    context_ = context;
    if (SSL_CTX_use_certificate_file(context, certificate_.certFile.c_str(), SSL_FILETYPE_PEM) !=
            1 ||
        SSL_CTX_use_PrivateKey_file(context, certificate_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      // context_ is already set, so the destructor frees it on this path too.
      return false;
    }
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back below.
  address.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 16) != 0) {
    return false;
  }
  socklen_t length = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) return false;
  // Started last, because Serve polls both the listening socket and the pipe from its first step.
  thread_ = std::thread([this] { Serve(); });
  return true;
}

// May be called repeatedly or after a failed Start: a joined thread is no longer joinable, and
// closed descriptors are set to -1.
void LoopbackHttpServer::Stop() {
  if (thread_.joinable()) {
    char byte = 1;
    (void)!::write(stopPipe_[1], &byte, 1);
    thread_.join();
  }
  for (int* fd : {&listenFd_, &stopPipe_[0], &stopPipe_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

std::string LoopbackHttpServer::BaseUrl() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void LoopbackHttpServer::SetReply(HttpReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  reply_ = std::move(reply);
}

// Returns a copy, so a test can examine it while the server goes on recording.
std::vector<HttpRequest> LoopbackHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::Serve() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Checked before the listening socket, so a connection that arrives together with the stop is
    // not accepted.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    // Limits each read and write to five seconds; otherwise a silent client would hold up the only
    // thread, and Stop with it.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ServeOne(fd);
    ::close(fd);
  }
}

void LoopbackHttpServer::ServeOne(int fd) {
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {  // the client refused the certificate
      ERR_clear_error();
      SSL_free(ssl);
      return;
    }
  }
  Channel channel(fd, ssl);
  std::string data;
  char buffer[65536];
  size_t headerEnd = std::string::npos;
  while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
    long n = channel.Read(buffer, sizeof buffer);
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  if (headerEnd != std::string::npos) {
    HttpRequest request;
    const std::string head = data.substr(0, headerEnd);
    std::string body = data.substr(headerEnd + 4);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    size_t space1 = requestLine.find(' ');
    size_t space2 = requestLine.find(' ', space1 + 1);
    request.method = requestLine.substr(0, space1);
    request.path = requestLine.substr(space1 + 1, space2 - space1 - 1);
    while (lineEnd != std::string::npos) {
      size_t next = head.find("\r\n", lineEnd + 2);
      const std::string line = head.substr(
          lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
      }
      lineEnd = next;
    }
    if (strcasecmp(request.Header("Expect").c_str(), "100-continue") == 0) {
      channel.Write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    const size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    while (body.size() < length) {
      long n = channel.Read(buffer, sizeof buffer);
      if (n <= 0) break;
      body.append(buffer, static_cast<size_t>(n));
    }
    request.body = body;
    HttpReply reply;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      reply = reply_;
    }
    const std::string replyHead =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonPhrase(reply.status) +
        "\r\nContent-Type: application/xml\r\nContent-Length: " +
        std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (reply.pieceBytes == 0) {
      channel.Write(replyHead + reply.body);
    } else {
      bool open = channel.Write(replyHead);
      for (size_t at = 0; open && at < reply.body.size(); at += reply.pieceBytes) {
        if (reply.beforePiece) reply.beforePiece();
        open = channel.Write(reply.body.substr(at, reply.pieceBytes));
      }
    }
  }
  if (ssl != nullptr) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

}  // namespace oxtest
