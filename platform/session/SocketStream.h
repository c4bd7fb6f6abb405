// A ByteStream over a connected TCP socket, and the TCP connect.
//
// All waits are poll(2) on a non-blocking descriptor, bounded by the
// caller's deadline. Descriptors are close-on-exec and, for TCP, send
// without delay (TCP_NODELAY); writes never raise SIGPIPE.
#pragma once

#include <memory>
#include <string>

#include "platform/session/ByteStream.h"
#include "platform/sys/OxExport.h"

namespace oxnet {

class OX_API SocketStream final : public ByteStream {
 public:
  // Takes ownership of a connected stream socket (it is made non-blocking,
  // close-on-exec and, for TCP, without delay here). A negative descriptor gives a closed stream.
  explicit SocketStream(int fd);
  ~SocketStream() override;
  SocketStream(const SocketStream&) = delete;
  SocketStream& operator=(const SocketStream&) = delete;

  IoStatus ReadExact(void* buffer, size_t size, int64_t deadlineMs, size_t* done) override;
  IoStatus WriteAll(const void* buffer, size_t size, int64_t deadlineMs) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Connects to host:port over TCP (IPv4 or IPv6; numeric addresses and names,
// every resolved address tried in turn) before `deadlineMs`. On failure
// returns null and writes a reason into `*error` (may be null); `*timedOut`
// (may be null) tells whether the deadline was the cause.
OX_API std::unique_ptr<SocketStream> ConnectTcp(const std::string& host, int port,
                                                int64_t deadlineMs, std::string* error,
                                                bool* timedOut);

}  // namespace oxnet
