// Escaping of the texts a message writes as XML: one reference table for
// attribute values and element texts, shared by the writer and by the reader,
// which writes kept content back out as it was read.
#pragma once

#include <cstddef>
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

// What a byte of a text needs inside an attribute value in double quotes:
// nothing (printable ASCII), a reference (see AppendEscaped), or nothing
// once the whole text is known to be characters XML can carry (controls,
// DEL and every byte of a multi-byte character).
enum class AttributeByte : unsigned char { Plain, Reference, Check };

struct AttributeByteTable {
  AttributeByte of[256];
};

constexpr AttributeByteTable MakeAttributeByteTable() {
  AttributeByteTable table{};
  for (int c = 0; c < 256; ++c) {
    if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\t' || c == '\n' || c == '\r') {
      table.of[c] = AttributeByte::Reference;
    } else if (c < 0x20 || c >= 0x7F) {
      table.of[c] = AttributeByte::Check;
    } else {
      table.of[c] = AttributeByte::Plain;
    }
  }
  return table;
}

inline constexpr AttributeByteTable kAttributeBytes = MakeAttributeByteTable();

// The longest reference AppendEscaped writes for one byte ("&quot;").
constexpr size_t kMaxReferenceSize = 6;

// Writes at out the reference for a byte of class Reference and returns the
// end of what it wrote (at most kMaxReferenceSize bytes).
char* PutAttributeReference(char* out, unsigned char c);

}  // namespace oxxmlescape
