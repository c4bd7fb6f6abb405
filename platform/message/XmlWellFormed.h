// The XML 1.0 well-formedness check that every message document passes
// before it is parsed.
//
// The message parser is lenient: it takes documents that XML 1.0 forbids
// (a raw "<" in an attribute value, text outside the root, control
// characters, references to characters XML cannot hold, an attribute given
// twice, undeclared entities ...), which a strict peer refuses. This check
// holds a document to the grammar of XML 1.0 (fifth edition) without a
// document type declaration: one root element, well-formed tags with unique
// attributes and quoted values, Char-only text, comments, processing
// instructions and CDATA sections, references only to characters XML may
// hold or to the five predefined entities, and an XML declaration only at the
// start (naming no encoding but UTF-8, in which every message is read).
// Namespaces are not checked ("a:b" is an ordinary name).
#pragma once

#include <cstddef>
#include <string>

#include "platform/message/XmlOutline.h"

namespace oxxml {

// The document must already be free of NUL bytes and valid UTF-8 (the
// caller checks both first, with their own messages). True when it is
// well-formed and no element nests deeper than maxDepth; else false with
// *error saying what and at which byte. A document type declaration is
// refused ("document type declarations are not accepted"). With an outline,
// the check records the document in it as it reads; the outline is complete
// only when the check succeeds.
bool CheckWellFormed(const char* data, size_t size, int maxDepth, std::string* error,
                     XmlOutline* outline = nullptr);

// True when code is a character XML 1.0 can hold (the Char production).
inline bool IsXmlChar(unsigned long code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The first character of valid UTF-8 text that XML 1.0 cannot hold: its
// offset, or npos when there is none. *code receives the character.
size_t FindNonXmlChar(const char* data, size_t size, unsigned long* code);

}  // namespace oxxml
