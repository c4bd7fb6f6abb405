// The guard of exported entries: no exception ever leaves the library.
//
// An exported entry whose work can throw runs it through Guarded. Whatever is
// thrown (the service exception, out of memory, a standard exception, a thrown
// text, anything else) is logged at level -1 under the entry's name and turned
// into the entry's failure result.
//
//   return oxguard::Guarded("ProcessClientSetupRequest", -1, [&] { return Work(); });
#pragma once

#include <exception>
#include <new>
#include <string>

#include "platform/sys/OxException.h"

namespace oxguard {

// Writes "<what>" at level -1 to the install log under the entry's name.
// Never throws.
void LogEscapedException(const char* entry, const char* what) noexcept;

// The text of the exception being handled (call only inside a catch block).
std::string DescribeCurrentException() noexcept;

template <class R, class F>
R Guarded(const char* entry, R failure, F&& work) noexcept {
  try {
    return work();
  } catch (...) {
    std::string reason = DescribeCurrentException();
    LogEscapedException(entry, reason.c_str());
    return failure;
  }
}

// For entries without a result.
template <class F>
void GuardedVoid(const char* entry, F&& work) noexcept {
  try {
    work();
  } catch (...) {
    std::string reason = DescribeCurrentException();
    LogEscapedException(entry, reason.c_str());
  }
}

}  // namespace oxguard
