// The byte stream under the session framing.
//
// The framing only ever reads an exact number of bytes, writes a whole
// buffer, and closes; each read and write ends at a deadline. A TLS stream
// can be put under the session by implementing this interface.
//
// One stream is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sys/OxExport.h"

namespace oxnet {

enum class IoStatus {
  Ok,        // everything was transferred
  TimedOut,  // the deadline passed first
  Closed,    // the peer closed the stream (or it was closed here)
  Failed,    // a system error
};

class OX_API ByteStream {
 public:
  virtual ~ByteStream();

  // Reads exactly `size` bytes before `deadlineMs` (steady clock, see
  // SteadyMilliseconds). `*done` (may be null) receives the count read, so a
  // caller can tell a clean close (0) from a truncated read.
  virtual IoStatus ReadExact(void* buffer, size_t size, int64_t deadlineMs, size_t* done) = 0;
  // Writes all `size` bytes before `deadlineMs`.
  virtual IoStatus WriteAll(const void* buffer, size_t size, int64_t deadlineMs) = 0;
  // Closes the stream; later reads and writes give Closed. Idempotent.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
};

// Milliseconds on the real steady clock. Socket deadlines use real time even
// when the platform clock runs virtual, since the kernel waits in real time.
OX_API int64_t SteadyMilliseconds();

}  // namespace oxnet
