// Escaping of the texts a message writes as XML: one reference table for
// attribute values and element texts, shared by the writer and by the reader,
// which writes kept content back out as it was read.
#pragma once

#include <string>

namespace oxxmlescape {

// Appends text escaped for an attribute value in double quotes. Tab, line
// feed and carriage return become character references, so that attribute
// normalisation does not turn them into spaces. The text holds only
// characters XML can carry (the writer checks every text first).
void AppendEscaped(std::string& out, const std::string& text);

// Appends the text of an element, escaped. Tab, line feed and carriage return
// are references, so line-end handling cannot change them; a text of nothing
// but white space is written wholly as references, since a reader drops white
// space standing alone between elements.
void AppendEscapedText(std::string& out, const char* text);

}  // namespace oxxmlescape
