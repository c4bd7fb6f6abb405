// Tests only: the system calls of a durable write. Not exported by the
// library and not installed; tests reach them by linking the layers' object
// code. Not for production callers.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace oxfile {

namespace testing {
// The system calls a durable write makes, replaceable so tests can make each
// one fail in turn. Passing nullptr restores the real call.
struct Calls {
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};
void SetCalls(const Calls* calls);
}  // namespace testing

}  // namespace oxfile
