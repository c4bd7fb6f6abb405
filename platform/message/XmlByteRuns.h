// Runs of bytes that the well-formedness check steps over without a closer
// look, found sixteen bytes at a time where the processor allows it.
//
// Each finder returns the first byte at or after p (and before end) that is
// not of its run, or end. Its byte set is given by the matching Is* test,
// which the one-byte steps use and the tests hold the finders to.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace oxxml {

// A byte of an attribute value that reads as written: every byte but control
// characters (tab and line breaks included, which a reader turns into
// spaces), the quotes, "<", "&", and 0xEF, which starts U+FFFE and U+FFFF.
inline bool IsAsWrittenAttributeByte(unsigned char c) {
  return c >= 0x20 && c != '"' && c != '\'' && c != '<' && c != '&' && c != 0xEF;
}

// A byte of text that reads as written: every byte but control characters
// (tab and line feed are stepped over one at a time, carriage returns are
// read as line feeds), "<", "&", "]" (which may start "]]>") and 0xEF.
inline bool IsAsWrittenTextByte(unsigned char c) {
  return c >= 0x20 && c != '<' && c != '&' && c != ']' && c != 0xEF;
}

// An ASCII byte that may stand inside a name.
inline bool IsAsciiNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || c == '-' || c == '.';
}

namespace byteruns {

#if defined(__SSE2__)
inline __m128i Same(__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); }

// Bytes from low to high (unsigned): (x - low) <= (high - low).
inline __m128i InRange(__m128i x, char low, char high) {
  const __m128i shifted = _mm_sub_epi8(x, _mm_set1_epi8(low));
  const __m128i width = _mm_set1_epi8(static_cast<char>(high - low));
  return _mm_cmpeq_epi8(_mm_min_epu8(shifted, width), shifted);
}

inline __m128i Control(__m128i x) { return InRange(x, 0, 0x1F); }

struct AttributeStops {
  static uint32_t Of(__m128i x) {
    __m128i stop = _mm_or_si128(Control(x), Same(x, '"'));
    stop = _mm_or_si128(stop, _mm_or_si128(Same(x, '\''), Same(x, '<')));
    stop = _mm_or_si128(stop, _mm_or_si128(Same(x, '&'), Same(x, static_cast<char>(0xEF))));
    return static_cast<uint32_t>(_mm_movemask_epi8(stop));
  }
  static bool Stays(unsigned char c) { return IsAsWrittenAttributeByte(c); }
};

struct TextStops {
  static uint32_t Of(__m128i x) {
    __m128i stop = _mm_or_si128(Control(x), Same(x, '<'));
    stop = _mm_or_si128(stop, _mm_or_si128(Same(x, '&'), Same(x, ']')));
    stop = _mm_or_si128(stop, Same(x, static_cast<char>(0xEF)));
    return static_cast<uint32_t>(_mm_movemask_epi8(stop));
  }
  static bool Stays(unsigned char c) { return IsAsWrittenTextByte(c); }
};

struct NameStops {
  static uint32_t Of(__m128i x) {
    // Letters either case; "-" to "9" but "/"; ":" and "_".
    __m128i name = InRange(_mm_or_si128(x, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i punctuationOrDigit = _mm_andnot_si128(Same(x, '/'), InRange(x, '-', '9'));
    name = _mm_or_si128(name, punctuationOrDigit);
    name = _mm_or_si128(name, _mm_or_si128(Same(x, ':'), Same(x, '_')));
    return static_cast<uint32_t>(_mm_movemask_epi8(name)) ^ 0xFFFFu;
  }
  static bool Stays(unsigned char c) { return IsAsciiNameByte(c); }
};

template <class Stops>
inline const unsigned char* Skip(const unsigned char* p, const unsigned char* end) {
  while (end - p >= 16) {
    const uint32_t stops = Stops::Of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    if (stops != 0) return p + __builtin_ctz(stops);
    p += 16;
  }
  while (p < end && Stops::Stays(*p)) ++p;
  return p;
}
#else
struct AttributeStops {
  static bool Stays(unsigned char c) { return IsAsWrittenAttributeByte(c); }
};
struct TextStops {
  static bool Stays(unsigned char c) { return IsAsWrittenTextByte(c); }
};
struct NameStops {
  static bool Stays(unsigned char c) { return IsAsciiNameByte(c); }
};

template <class Stops>
inline const unsigned char* Skip(const unsigned char* p, const unsigned char* end) {
  while (p < end && Stops::Stays(*p)) ++p;
  return p;
}
#endif

}  // namespace byteruns

inline const unsigned char* SkipAsWrittenAttribute(const unsigned char* p,
                                                   const unsigned char* end) {
  return byteruns::Skip<byteruns::AttributeStops>(p, end);
}
inline const unsigned char* SkipAsWrittenText(const unsigned char* p, const unsigned char* end) {
  return byteruns::Skip<byteruns::TextStops>(p, end);
}
inline const unsigned char* SkipAsciiName(const unsigned char* p, const unsigned char* end) {
  return byteruns::Skip<byteruns::NameStops>(p, end);
}

}  // namespace oxxml
