// Widening casts for printf arguments.
#pragma once

namespace oxcast {

// A long passed to a "%lld" format.
inline long long lld(long value) { return static_cast<long long>(value); }

}  // namespace oxcast
