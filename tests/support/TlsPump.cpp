/*
 * Relays bytes between a local socket pair and a TLS client connection on a background thread.
 * Start builds the descriptors, the TLS context and the thread, and returns the other end of the
 * pair to the caller. The thread runs Handshake, then Relay, and finally shuts both sockets down.
 * It alone uses the SSL object while it runs; the owner signals it only through the stop pipe,
 * which every wait watches. Destroying the pump writes to that pipe, joins the thread and then
 * releases everything.
 */
#include "tests/support/TlsPump.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace oxtest {

namespace {

// Checked before each read, so a buffer can exceed it by nearly one chunk: at 1048575 bytes
// another 65536 may still be added.
constexpr size_t kMaxBuffered = 1024 * 1024;
constexpr size_t kChunk = 64 * 1024;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void MakeNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

SSL_CTX* MakeContext(const TlsPump::Settings& settings) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  // Both modes suit the std::string buffers: a write may take part of the data, and a retry may
  // come from another address after the string has grown or shifted.
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  bool ok = SSL_CTX_load_verify_locations(ctx, settings.anchorFile.c_str(), nullptr) == 1;
  if (ok && !settings.certificateFile.empty()) {
    ok = SSL_CTX_use_certificate_chain_file(ctx, settings.certificateFile.c_str()) == 1 &&
         SSL_CTX_use_PrivateKey_file(ctx, settings.privateKeyFile.c_str(), SSL_FILETYPE_PEM) == 1;
  }
  if (!ok) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

}  // namespace

struct TlsPump::Impl {
  int tcp = -1;
  int local = -1;
  int stopRead = -1;
  int stopWrite = -1;
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  int handshakeTimeoutMs = 10000;
  std::thread thread;

  // The stop byte is never read, so the pipe stays readable and each later Wait also returns
  // false. The join must come before the frees and closes, because the thread uses all of these
  // until it ends.
  ~Impl() {
    if (stopWrite >= 0) {
      char byte = 1;
      while (::write(stopWrite, &byte, 1) < 0 && errno == EINTR) {
      }
    }
    if (thread.joinable()) thread.join();
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    for (int fd : {tcp, local, stopRead, stopWrite})
      if (fd >= 0) ::close(fd);
  }

  // Waits for events; false when stopped or on error.
  bool Wait(short tcpEvents, short localEvents, int timeoutMs) {
    pollfd p[3] = {{tcp, tcpEvents, 0}, {local, localEvents, 0}, {stopRead, POLLIN, 0}};
    int rc = ::poll(p, 3, timeoutMs);
    // An interrupted poll counts as success: callers simply retry their operation. A timeout also
    // returns true, as no event is set.
    if (rc < 0) return errno == EINTR;
    return (p[2].revents & POLLIN) == 0;
  }

  bool Handshake() {
    int64_t deadline = NowMs() + handshakeTimeoutMs;
    for (;;) {
      // SSL_get_error also looks at the thread's error queue, so a stale entry could make a plain
      // "try again" look like a fatal error.
      ERR_clear_error();
      int rc = SSL_connect(ssl);
      if (rc == 1) return true;
      int error = SSL_get_error(ssl, rc);
      short events = error == SSL_ERROR_WANT_READ    ? POLLIN
                     : error == SSL_ERROR_WANT_WRITE ? POLLOUT
                                                     : 0;
      // Each wait gets only the time left: with a 10000 ms limit and 400 ms used, poll waits at
      // most 9600 ms.
      int64_t left = deadline - NowMs();
      if (events == 0 || left <= 0 || !Wait(events, 0, static_cast<int>(left))) return false;
    }
  }

  // Each pass tries every direction without blocking and repeats while any byte moves; only an
  // idle pass waits in poll. A full buffer stops reading from its source, which holds back the
  // sender.
  void Relay() {
    std::string toTls, toLocal;
    bool localEnded = false;
    char buffer[kChunk];
    for (;;) {
      bool progress = false;
      bool tlsWantsWrite = false;
      if (!localEnded && toTls.size() < kMaxBuffered) {
        ssize_t n = ::recv(local, buffer, sizeof buffer, 0);
        if (n > 0) {
          toTls.append(buffer, static_cast<size_t>(n));
          progress = true;
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          localEnded = true;
          progress = true;
        }
      }
      while (!toTls.empty()) {
        ERR_clear_error();
        // The chunk limit also keeps the length within int. Only the rc bytes accepted are erased;
        // the rest stays for the next try.
        int rc = SSL_write(ssl, toTls.data(), static_cast<int>(std::min(toTls.size(), kChunk)));
        if (rc > 0) {
          toTls.erase(0, static_cast<size_t>(rc));
          progress = true;
          continue;
        }
        int error = SSL_get_error(ssl, rc);
        if (error == SSL_ERROR_WANT_WRITE) tlsWantsWrite = true;
        if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) return;
        break;
      }
      // The close is held back until all the test wrote has gone out. One SSL_shutdown call sends
      // close_notify without waiting for the peer's reply.
      if (localEnded && toTls.empty()) {
        ERR_clear_error();
        SSL_shutdown(ssl);
        return;
      }
      // Reads until OpenSSL wants more input or the buffer is full, because poll cannot see data
      // that OpenSSL has already taken from the socket.
      while (toLocal.size() < kMaxBuffered) {
        ERR_clear_error();
        int rc = SSL_read(ssl, buffer, sizeof buffer);
        if (rc > 0) {
          toLocal.append(buffer, static_cast<size_t>(rc));
          progress = true;
          continue;
        }
        int error = SSL_get_error(ssl, rc);
        if (error == SSL_ERROR_WANT_WRITE) tlsWantsWrite = true;
        if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) {
          // The TLS side ended: hand over what came, then end the local side.
          Drain(toLocal);
          return;
        }
        break;
      }
      if (!toLocal.empty()) {
        ssize_t n = ::send(local, toLocal.data(), toLocal.size(), MSG_NOSIGNAL);
        if (n > 0) {
          toLocal.erase(0, static_cast<size_t>(n));
          progress = true;
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          return;
        }
      }
      if (progress) continue;
      short tcpEvents = POLLIN;
      // Write readiness is requested only when OpenSSL asked for it; an idle socket is nearly
      // always writable and would make poll return at once.
      if (tlsWantsWrite) tcpEvents |= POLLOUT;
      short localEvents = 0;
      if (!localEnded && toTls.size() < kMaxBuffered) localEvents |= POLLIN;
      if (!toLocal.empty()) localEvents |= POLLOUT;
      if (!Wait(tcpEvents, localEvents, 1000)) return;
    }
  }

  // Writes what is left for the test's end, blocking until it is taken or
  // the pump is stopped.
  void Drain(std::string& toLocal) {
    while (!toLocal.empty()) {
      ssize_t n = ::send(local, toLocal.data(), toLocal.size(), MSG_NOSIGNAL);
      if (n > 0) {
        toLocal.erase(0, static_cast<size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        // The one-second limit only leads to another try; a stop request ends the wait early and
        // drops the remaining bytes.
        if (!Wait(0, POLLOUT, 1000)) return;
      } else {
        return;
      }
    }
  }

  void Run() {
    // Writes to a peer that has gone raise SIGPIPE in the writing thread
    // (OpenSSL writes with write(2)); kept blocked here, they only fail.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    if (Handshake()) Relay();
    // Either side ended: the test's end reads end-of-file, the peer sees
    // the connection go.
    ::shutdown(local, SHUT_RDWR);
    ::shutdown(tcp, SHUT_RDWR);
  }
};

TlsPump::TlsPump(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because Impl is incomplete in the header, and unique_ptr needs the full type to
// delete it.
TlsPump::~TlsPump() = default;

std::unique_ptr<TlsPump> TlsPump::Start(int tcpFd, const Settings& settings, int* localFd) {
  *localFd = -1;
  auto impl = std::make_unique<Impl>();
  // From here Impl owns the descriptor, so each early return closes it. pair[0] is not held by
  // Impl and must be closed by hand on those paths.
  impl->tcp = tcpFd;
  impl->handshakeTimeoutMs = settings.handshakeTimeoutMs;
  int pair[2];
  int stop[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
  impl->local = pair[1];
  if (::pipe2(stop, O_CLOEXEC) != 0) {
    ::close(pair[0]);
    return nullptr;
  }
  impl->stopRead = stop[0];
  impl->stopWrite = stop[1];
  impl->ctx = MakeContext(settings);
  impl->ssl = impl->ctx != nullptr ? SSL_new(impl->ctx) : nullptr;
  if (impl->ssl == nullptr || SSL_set_fd(impl->ssl, tcpFd) != 1) {
    ::close(pair[0]);
    return nullptr;
  }
  // Only the pump's two sockets become non-blocking; the test's end keeps ordinary blocking reads
  // and writes.
  MakeNonBlocking(tcpFd);
  MakeNonBlocking(impl->local);
  Impl* raw = impl.get();
  // Started last, once every field the thread reads is set. The raw pointer stays valid because
  // moving the unique_ptr does not move the Impl, and its destructor joins the thread.
  impl->thread = std::thread([raw] { raw->Run(); });
  *localFd = pair[0];
  return std::unique_ptr<TlsPump>(new TlsPump(std::move(impl)));
}

}  // namespace oxtest
