// The utility library's string: bytes in a CAutoMemory<char> buffer with a
// terminator, so c_str() is never null ("" when empty).
//
// Not thread-safe.
#pragma once

#include <cstddef>
#include <string>

#include "platform/sys/CAutoMemory.h"
#include "platform/sys/OxExport.h"

class OX_API CRyString {
 public:
  CRyString() = default;
  CRyString(const char* text);         // NOLINT: converts like a C string; null = ""
  CRyString(const std::string& text);  // NOLINT
  CRyString& operator=(const char* text);
  CRyString& operator=(const std::string& text);

  // Length in bytes, without the terminator.
  size_t Length() const { return length; }
  bool IsEmpty() const { return length == 0; }

  // Position of the first c at or after start; -1 when there is none (or
  // start is past the end).
  int Find(char c, int start = 0) const;
  // Cuts the string at position pos (keeps [0, pos)); a position at or past
  // the end, or negative, leaves it unchanged.
  void ChopAt(int pos);

  const char* c_str() const { return length == 0 ? "" : buffer.Ptr_const(); }
  operator const char*() const { return c_str(); }  // NOLINT
  std::string str() const { return std::string(c_str(), length); }

 private:
  void Assign(const char* text, size_t size);

  CAutoMemory<char> buffer;
  size_t length = 0;
};
