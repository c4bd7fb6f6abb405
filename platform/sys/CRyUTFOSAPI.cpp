/*
 * Converts UTF-8 text to the character set of the current locale through iconv. A UTF-8 or unnamed
 * set gets a plain copy. On failure the caller receives an errno value, and the output holds the
 * unconverted input.
 */
#include "platform/sys/CRyUTFOSAPI.h"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <vector>

namespace {

bool IsUtf8Codeset(const char* codeset) {
  return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

// Converts the whole of text; errno value on failure.
int Convert(iconv_t converter, const std::string& text, std::string& result) {
  std::vector<char> buffer(text.size() * 4 + 16);
  while (true) {
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* out = buffer.data();
    size_t outLeft = buffer.size();
    // Each try starts over from the first byte, so shift state left by a failed one must be
    // cleared.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    if (done != static_cast<size_t>(-1)) {
      // Flush any shift state of stateful encodings.
      if (iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<size_t>(-1)) {
        result.assign(buffer.data(), static_cast<size_t>(out - buffer.data()));
        return 0;
      }
    }
    // E2BIG, from the conversion or the flush, means that the buffer was too small; other errors
    // would only come back with a larger one.
    if (errno != E2BIG) return errno;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

int CRyUTFOSAPI::UTF8ToLocalEncoding(const std::string& text, std::string& out) {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || *codeset == '\0' || IsUtf8Codeset(codeset)) {
    out = text;
    return 0;
  }
  iconv_t converter = iconv_open(codeset, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    const int error = errno;
    out = text;
    return error != 0 ? error : EINVAL;
  }
  // A separate result keeps text whole for the failure case, even when out is the same string.
  std::string converted;
  const int error = Convert(converter, text, converted);
  iconv_close(converter);
  out = error == 0 ? converted : text;
  return error;
}
