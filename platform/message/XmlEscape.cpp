// Character references for the texts messages write (docs/message-xml.md).

#include "platform/message/XmlEscape.h"

#include <cstring>

namespace oxxmlescape {
namespace {

// The reference written for a character that needs one, null for the others.
// A double quote needs one only inside an attribute value.
const char* ReferenceFor(char c, bool inAttribute) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return inAttribute ? "&quot;" : nullptr;
    case '\t':
      return "&#9;";
    case '\n':
      return "&#10;";
    case '\r':
      return "&#13;";
    default:
      return nullptr;
  }
}

}  // namespace

void AppendEscaped(std::string& out, const std::string& text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    // Runs of bytes that need no escape go in at once.
    const char* run = p;
    while (run < end &&
           kAttributeBytes.of[static_cast<unsigned char>(*run)] != AttributeByte::Reference) {
      ++run;
    }
    out.append(p, static_cast<size_t>(run - p));
    if (run == end) break;
    out += ReferenceFor(*run, true);
    p = run + 1;
  }
}

char* PutAttributeReference(char* out, unsigned char c) {
  const char* reference = ReferenceFor(static_cast<char>(c), true);
  const size_t size = std::strlen(reference);
  std::memcpy(out, reference, size);
  return out + size;
}

// Escapes the text of an element. Tab, line feed and carriage return are
// references, so line-end handling cannot change them; a text of nothing but
// white space is written wholly as references, since a reader drops white
// space standing alone between elements.
void AppendEscapedText(std::string& out, const char* text) {
  const bool allSpace = std::strspn(text, " \t\n\r") == std::strlen(text);
  for (const char* p = text; *p != '\0'; ++p) {
    if (const char* reference = ReferenceFor(*p, false)) {
      out += reference;
    } else if (*p == ' ' && allSpace) {
      out += "&#32;";
    } else {
      out += *p;
    }
  }
}

}  // namespace oxxmlescape
