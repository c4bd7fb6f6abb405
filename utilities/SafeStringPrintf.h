// Bounded printf into a caller's buffer, with fixed result codes:
//   0                        the whole output is in the buffer
//   kPrintfTruncated         the output was cut to size - 1 characters
//   kPrintfInvalidSize       no buffer, size 0 or above kPrintfMaxSize; buffer
//                            untouched
//   kPrintfFormatError       vsnprintf failed; the last byte is set to NUL
// The buffer is always terminated unless the size was refused.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

constexpr unsigned long kPrintfMaxSize = 2147483647UL;
constexpr int kPrintfInvalidSize = static_cast<int>(0x80070057u);
constexpr int kPrintfTruncated = static_cast<int>(0x8007007Au);
constexpr int kPrintfFormatError = 1;

inline int StringValidateDestA(char* destination, unsigned long size, unsigned long maximum) {
  return destination == nullptr || size == 0 || size > maximum ? kPrintfInvalidSize : 0;
}

inline int StringVPrintfWorkerA(char* destination, unsigned long size, std::size_t* written,
                                const char* format, va_list args) {
  int count = std::vsnprintf(destination, size, format, args);
  if (count < 0) {
    destination[size - 1] = '\0';
    if (written != nullptr) *written = 0;
    return kPrintfFormatError;
  }
  if (static_cast<unsigned long>(count) > size - 1) {
    if (written != nullptr) *written = size - 1;
    return kPrintfTruncated;
  }
  if (written != nullptr) *written = static_cast<std::size_t>(count);
  return 0;
}

__attribute__((format(printf, 3, 4))) inline int StringCbPrintfA(char* destination,
                                                                 unsigned long size,
                                                                 const char* format, ...) {
  int result = StringValidateDestA(destination, size, kPrintfMaxSize);
  if (result != 0) return result;
  va_list args;
  va_start(args, format);
  result = StringVPrintfWorkerA(destination, size, nullptr, format, args);
  va_end(args);
  return result;
}
