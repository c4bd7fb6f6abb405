// Narrowing and widening helpers for the 64-bit integers that messages store.
#pragma once

#include <cstdint>

namespace oxcast {

// A long passed to a "%lld" format.
inline long long lld(long value) { return static_cast<long long>(value); }

// The low 32 bits of a stored value, taken as a signed number: the one
// narrowing of message integers into the library's int results and codes.
inline int Low32(long long v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The low 32 bits taken as an unsigned number.
inline unsigned int Low32Unsigned(long long v) { return static_cast<uint32_t>(v); }

}  // namespace oxcast
