/*
 * Stores text as a terminated copy in an owned buffer. Constructors and assignments all end in
 * Assign, which keeps one rule: length 0 goes with an empty buffer.
 */
#include "platform/sys/CRyString.h"

#include <cstring>

CRyString::CRyString(const char* text) { Assign(text, text ? std::strlen(text) : 0); }

CRyString::CRyString(const std::string& text) { Assign(text.data(), text.size()); }

CRyString& CRyString::operator=(const char* text) {
  if (text != nullptr && text >= c_str() && text < c_str() + length + 1) {
    *this = std::string(text);  // assigning from our own buffer
    return *this;
  }
  Assign(text, text ? std::strlen(text) : 0);
  return *this;
}

CRyString& CRyString::operator=(const std::string& text) {
  Assign(text.data(), text.size());
  return *this;
}

void CRyString::Assign(const char* text, size_t size) {
  if (size == 0) {
    buffer.Free();
    length = 0;
    return;
  }
  // The copy is complete before the old buffer is replaced, because text may point into it.
  CAutoMemory<char> fresh(size + 1);
  std::memcpy(fresh.Ptr(), text, size);
  fresh.Ptr()[size] = '\0';
  buffer = fresh;
  length = size;
}

int CRyString::Find(char c, int start) const {
  // An empty string always returns here, so base is never null below.
  if (start < 0 || static_cast<size_t>(start) >= length) return -1;
  const char* base = buffer.Ptr_const();
  const void* hit = std::memchr(base + start, c, length - static_cast<size_t>(start));
  return hit ? static_cast<int>(static_cast<const char*>(hit) - base) : -1;
}

void CRyString::ChopAt(int pos) {
  if (pos < 0 || static_cast<size_t>(pos) >= length) return;
  if (pos == 0) {
    Assign(nullptr, 0);
    return;
  }
  // Cuts in place: "abcdef" at 3 becomes "abc" with length 3, while the buffer keeps its size.
  buffer.Ptr()[pos] = '\0';
  length = static_cast<size_t>(pos);
}
