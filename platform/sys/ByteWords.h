// Tests on the eight bytes of a word at once, for scans that step over long
// runs of plain text (load the word with memcpy: any alignment). Both are
// exact about whether such a byte is there: a borrow starts only at one.
#pragma once

#include <cstdint>

namespace oxbytes {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// True when a byte of word is below limit (limit at most 0x80).
constexpr bool HasByteBelow(uint64_t word, unsigned char limit) {
  return ((word - kOnes * limit) & ~word & kHighBits) != 0;
}

// True when a byte of word is value.
constexpr bool HasByte(uint64_t word, unsigned char value) {
  return HasByteBelow(word ^ (kOnes * value), 1);
}

}  // namespace oxbytes
