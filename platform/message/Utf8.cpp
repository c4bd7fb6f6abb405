/*
 * Validates in one forward pass that alternates eight-byte strides over ASCII with decoding a
 * single multi-byte sequence, and stops at the first sequence that fails.
 */
#include "platform/message/Utf8.h"

#include <cstdint>
#include <cstring>

namespace oxutf8 {

bool IsValid(const char* data, size_t size, size_t* badOffset) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(data);
  size_t i = 0;
  while (i < size) {
    // Most message text is ASCII: step over it a word at a time.
    while (i + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (i >= size) break;
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    unsigned int cp;
    // C0 and C1 could only start overlong two-byte forms; shutting them out here is why the
    // overlong test below has no two-byte case.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      if (badOffset) *badOffset = i;
      return false;
    }
    // A sequence cut short by the end is refused before s[i + k] could read past it.
    if (size - i <= extra) {
      if (badOffset) *badOffset = i;
      return false;
    }
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        if (badOffset) *badOffset = i;
        return false;
      }
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // E0 80 80 decodes to 0, under 0x800, so it is overlong; ED A0 80 gives 0xD800, a surrogate.
    const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      if (badOffset) *badOffset = i;
      return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace oxutf8
