/*
 * Stores a document's nodes as offsets into its bytes and turns those bytes into the characters a
 * reader sees only when a value is asked for. Reset sets the base pointer that every offset is
 * relative to, so it comes before any recording or reading. The read methods copy plain runs whole
 * and decode just the bytes between them, without bounds or syntax checks on references, relying
 * on the check that already accepted the document.
 */
#include "platform/message/XmlOutline.h"

namespace oxxml {
namespace {

// Outlines of documents larger than this give their room back once used.
constexpr size_t kKeptNodes = 1u << 14;

// U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(unsigned long code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// p is at "&" of a reference the check found valid; returns the place after
// its ";".
const char* AppendReference(const char* p, std::string* out) {
  ++p;  // "&"
  if (*p == '#') {
    ++p;
    const bool hex = *p == 'x';
    if (hex) ++p;
    unsigned long code = 0;
    for (; *p != ';'; ++p) {
      const char c = *p;
      // The last branch is left with only A to F, since the check admitted no other characters.
      const unsigned long digit = c >= '0' && c <= '9'   ? static_cast<unsigned long>(c - '0')
                                  : c >= 'a' && c <= 'f' ? static_cast<unsigned long>(c - 'a' + 10)
                                                         : static_cast<unsigned long>(c - 'A' + 10);
      // The check took the reference, so its value is a Char: at most
      // U+10FFFF at every digit, whatever leading zeros it has.
      code = code * (hex ? 16 : 10) + digit;
    }
    AppendUtf8(code, out);
    return p + 1;
  }
  char replacement;
  switch (p[0]) {
    case 'l':
      replacement = '<';
      break;
    case 'g':
      replacement = '>';
      break;
    case 'q':
      replacement = '"';
      break;
    default:
      replacement = p[1] == 'm' ? '&' : '\'';  // "amp" or "apos"
      break;
  }
  out->push_back(replacement);
  while (*p != ';') ++p;
  return p + 1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void XmlOutline::Reset(const char* data) {
  data_ = data;
  nodes_.clear();
  attributes_.clear();
}

void XmlOutline::Trim() {
  // clear() keeps a vector's capacity; swapping with an empty temporary is what releases it.
  if (nodes_.capacity() > kKeptNodes) std::vector<OutlineNode>().swap(nodes_);
  if (attributes_.capacity() > kKeptNodes) std::vector<OutlineAttribute>().swap(attributes_);
}

void XmlOutline::AddText(OutlineNode::Kind kind, OutlineRange text, bool asWritten, uint32_t parent,
                         uint32_t* lastChild) {
  // White space in a CDATA section is kept, unlike in a text. Returning early leaves *lastChild
  // alone, so the next node links to the sibling before the dropped text.
  if (kind == OutlineNode::Kind::kText) {
    const char* p = data_ + text.begin;
    const char* const end = p + text.length;
    while (p < end && IsSpace(*p)) ++p;
    if (p == end) return;
  }
  const auto index = static_cast<uint32_t>(nodes_.size());
  OutlineNode& node = nodes_.emplace_back();
  node.kind = kind;
  node.asWritten = asWritten;
  node.text = text;
  Link(index, parent, lastChild);
}

void XmlOutline::ReadAttribute(const OutlineAttribute& attribute, std::string* out) const {
  const char* p = data_ + attribute.value.begin;
  const char* const end = p + attribute.value.length;
  if (attribute.asWritten) {
    out->append(p, end);
    return;
  }
  // References are decoded apart from raw white space, so a line feed written as &#10; survives
  // while a raw one becomes a space.
  while (p < end) {
    const char* run = p;
    while (p < end && *p != '&' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
    out->append(run, p);
    if (p >= end) break;
    if (*p == '&') {
      p = AppendReference(p, out);
      continue;
    }
    out->push_back(' ');
    if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
    ++p;
  }
}

void XmlOutline::ReadText(const OutlineNode& node, std::string* out) const {
  const char* p = data_ + node.text.begin;
  const char* const end = p + node.text.length;
  if (node.asWritten) {
    out->append(p, end);
    return;
  }
  // In a CDATA section "&" is an ordinary character: "&amp;" stays five characters there.
  const bool references = node.kind == OutlineNode::Kind::kText;
  while (p < end) {
    const char* run = p;
    while (p < end && *p != '\r' && (*p != '&' || !references)) ++p;
    out->append(run, p);
    if (p >= end) break;
    if (*p == '&') {
      p = AppendReference(p, out);
      continue;
    }
    // Only a carriage return gets here, as line feeds pass within runs. Skipping a line feed right
    // after it makes CR CR LF read as two line feeds, not three.
    out->push_back('\n');
    if (p + 1 < end && p[1] == '\n') ++p;
    ++p;
  }
}

}  // namespace oxxml
