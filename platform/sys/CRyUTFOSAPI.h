// Conversion of UTF-8 text into the local encoding of the process: the
// character set of its LC_CTYPE locale (nl_langinfo(CODESET)).
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

class OX_API CRyUTFOSAPI {
 public:
  // out = text in the local encoding. Under a UTF-8 locale the text is copied
  // as it is. Returns 0 on success; otherwise (the text is not valid UTF-8,
  // or holds a character the local encoding lacks, or the conversion is not
  // available) the errno of the failure, and out = text unchanged, so a
  // caller that ignores the result still gets the text.
  static int UTF8ToLocalEncoding(const std::string& text, std::string& out);
};
