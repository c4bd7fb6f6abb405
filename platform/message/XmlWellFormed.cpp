/*
 * Checks in one forward pass, without recursion, that a buffer of valid UTF-8 is a well-formed XML
 * document, and records its elements, attributes and texts in an outline when the caller gives
 * one. A single cursor, p_, runs over the bytes: each parsing step expects it at the start of its
 * construct and leaves it just past the end on success. Document handles what stands outside the
 * root and hands the root to Element, which keeps the open elements on its own stack. The first
 * refusal ends the check, with its reason in the caller's error string. Names and values are views
 * or offsets into the buffer, so nothing is copied. The character tests also serve FindNonXmlChar,
 * which looks at plain text rather than markup.
 */
#include "platform/message/XmlWellFormed.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/message/XmlByteRuns.h"

namespace oxxml {
namespace {

// Decodes the UTF-8 character at p (the text is known to be valid UTF-8);
// *length receives its byte count.
unsigned long DecodeAt(const unsigned char* p, size_t* length) {
  // The first byte alone decides the length, and the following bytes are read without looking at
  // the end of the buffer, so a truncated character must have been ruled out before. For example
  // 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
  const unsigned char c = p[0];
  if (c < 0x80) {
    *length = 1;
    return c;
  }
  if (c < 0xE0) {
    *length = 2;
    return ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
  }
  if (c < 0xF0) {
    *length = 3;
    return ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
  }
  *length = 4;
  return ((c & 0x07ul) << 18) | ((p[1] & 0x3Ful) << 12) | ((p[2] & 0x3Ful) << 6) | (p[3] & 0x3Ful);
}

// Takes a decoded code point, not a byte. The gaps between the ranges matter: 0xD7 and 0xF7, the
// multiplication and division signs, lie among the accented letters but cannot start a name.
bool IsNameStartChar(unsigned long c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(unsigned long c) {
  if (IsNameStartChar(c)) return true;
  if (c < 0x80) return c == '-' || c == '.' || (c >= '0' && c <= '9');
  return c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Byte classes for the hot loops: bytes that can be stepped over one at a
// time without a closer look. Bytes of multi-byte characters are plain, but
// for 0xEF, which starts U+FFFE and U+FFFF.
enum : unsigned char { kPlainText = 1, kNameStartByte = 2, kNameByte = 4 };

struct ByteClasses {
  unsigned char of[256] = {};
  ByteClasses() {
    for (int c = 0; c < 256; ++c) {
      // 0xEF is kept out so that the loops stop there and Char decodes the whole character;
      // three-byte characters with another first byte need no such look in valid UTF-8.
      const bool character = c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c != 0xEF);
      // Comments and processing instructions use this class although "<", "&" and "]" are ordinary
      // there: their loops stop at these bytes and let Char step over them one at a time.
      if (character && c != '<' && c != '&' && c != ']') of[c] |= kPlainText;
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':') {
        of[c] |= kNameStartByte | kNameByte;
      }
      if (c == '-' || c == '.' || (c >= '0' && c <= '9')) of[c] |= kNameByte;
    }
  }
};

const ByteClasses kClasses;

class Checker {
 public:
  // error must not be null, since a refusal writes through it; it is left untouched on success.
  // outline may be null, and then nothing is recorded. The buffer must outlive the checker, which
  // holds pointers and views into it.
  Checker(const char* data, size_t size, int maxDepth, std::string* error, XmlOutline* outline)
      : begin_(reinterpret_cast<const unsigned char*>(data)),
        p_(begin_),
        end_(begin_ + size),
        maxDepth_(maxDepth),
        error_(error),
        outline_(outline) {}

  bool Document() {
    // A byte order mark is stepped over only here, at the very start. begin_ stays where it was,
    // so offsets in errors and in the outline count its three bytes.
    if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) p_ += 3;
    // The sixth byte tells the declaration from a processing instruction whose target merely
    // begins with "xml", such as "<?xml-stylesheet", which the loop below handles.
    if (Starts("<?xml") && end_ - p_ > 5 && (IsSpace(p_[5]) || p_[5] == '?')) {
      if (!XmlDeclaration()) return false;
    }
    // Comments, processing instructions and white space may stand on either side of the root, so
    // one loop serves both sides and this flag tells them apart.
    bool rootSeen = false;
    for (;;) {
      while (p_ < end_ && IsSpace(*p_)) ++p_;
      if (p_ >= end_) break;
      if (Starts("<!--")) {
        if (!Comment()) return false;
      } else if (Starts("<?")) {
        if (!ProcessingInstruction()) return false;
      } else if (Starts("<!DOCTYPE")) {
        *error_ = "document type declarations are not accepted";
        return false;
      } else if (*p_ == '<' && p_ + 1 < end_ && p_[1] != '!' && p_[1] != '/') {
        if (rootSeen) {
          *error_ = "the document has more than one root element";
          return false;
        }
        rootSeen = true;
        if (!Element()) return false;
      } else {
        // Reached by character data, a stray end tag, a CDATA section or a lone "<" at the end of
        // the buffer, none of which may stand outside the root.
        return Fail(rootSeen ? "content after the root element"
                             : "content before the root element");
      }
    }
    if (!rootSeen) {
      *error_ = "the document has no root element";
      return false;
    }
    return true;
  }

 private:
  OutlineRange RangeOf(const unsigned char* from, const unsigned char* to) const {
    return OutlineRange{static_cast<uint32_t>(from - begin_), static_cast<uint32_t>(to - from)};
  }
  // text must be a view into the document itself, as Name yields; a view of a copy would give a
  // meaningless offset.
  OutlineRange RangeOf(std::string_view text) const {
    return RangeOf(reinterpret_cast<const unsigned char*>(text.data()),
                   reinterpret_cast<const unsigned char*>(text.data() + text.size()));
  }

  // An element open in the content, with its outline node and that node's
  // last child so far.
  struct Open {
    // A view into the document, compared with the name in the end tag.
    std::string_view name;
    // Stays kNone when no outline is recorded, and is not used then.
    uint32_t node;
    // Is kNone until the first child is linked; the outline updates it through a pointer, so that
    // each new child is attached to its predecessor without walking the list.
    uint32_t lastChild;
  };

  // Reports the place where p_ stands, so callers that have read ahead move p_ back first. Returns
  // false so that a caller can fail in one statement.
  bool Fail(const char* what) {
    *error_ = "malformed XML at byte " + std::to_string(p_ - begin_) + ": " + what;
    return false;
  }

  template <size_t N>
  bool Starts(const char (&text)[N]) const {
    // N counts the literal's closing NUL, hence N - 1. The length is tested first, so near the end
    // of the buffer the answer is false without reading past it.
    return static_cast<size_t>(end_ - p_) >= N - 1 && std::memcmp(p_, text, N - 1) == 0;
  }

  // Steps over one character that must be a Char.
  bool Char() {
    // Callers make sure that p_ is before end_. On refusal p_ stays on the character, so the error
    // names its first byte.
    const unsigned char c = *p_;
    if (c >= 0x20 && c < 0x80) {
      ++p_;
      return true;
    }
    if (c < 0x20) {
      if (c != '\t' && c != '\n' && c != '\r') return Fail("a control character XML cannot hold");
      ++p_;
      return true;
    }
    size_t length = 0;
    const unsigned long code = DecodeAt(p_, &length);
    if (!IsXmlChar(code)) return Fail("a character XML cannot hold");
    p_ += length;
    return true;
  }

  // Reads the longest run of name characters at p_; what must follow the name is for the caller to
  // check. A name returned is never empty, which KeyOf relies on.
  bool Name(std::string_view* name) {
    const unsigned char* start = p_;
    bool first = true;
    // ASCII names, the common case, a byte at a time without decoding.
    if (p_ < end_ && (kClasses.of[*p_] & kNameStartByte) != 0) {
      ++p_;
      first = false;
      p_ = SkipAsciiName(p_, end_);
      // A byte of 0x80 or above may continue the name, so the loop below takes over from here with
      // first already false. Any ASCII byte here has ended the name.
      if (p_ >= end_ || *p_ < 0x80) {
        *name = std::string_view(reinterpret_cast<const char*>(start), p_ - start);
        return true;
      }
    }
    while (p_ < end_) {
      if (*p_ < 0x80) {
        if ((kClasses.of[*p_] & (first ? kNameStartByte : kNameByte)) == 0) break;
        ++p_;
      } else {
        size_t length = 0;
        const unsigned long code = DecodeAt(p_, &length);
        if (!(first ? IsNameStartChar(code) : IsNameChar(code))) break;
        p_ += length;
      }
      first = false;
    }
    if (first) return Fail("a name was expected");
    *name = std::string_view(reinterpret_cast<const char*>(start), p_ - start);
    return true;
  }

  bool SkipSpaces() {
    // Most calls stand before a name, a quote or "=": no white space byte is
    // above the space.
    if (p_<end_&& * p_> ' ') return false;
    // Tells whether any white space was stepped over, which callers use where a space is required
    // and ignore where it is optional.
    const unsigned char* start = p_;
    const unsigned char* p = p_;
    while (p < end_ && IsSpace(*p)) ++p;
    p_ = p;
    return p != start;
  }

  // After "&": a character reference to a Char or one of the five entities.
  bool Reference() {
    const unsigned char* amp = p_++;
    if (p_ < end_ && *p_ == '#') {
      ++p_;
      const bool hex = p_ < end_ && *p_ == 'x';
      if (hex) ++p_;
      // For "&#x41;" the value goes from 4 to 4 * 16 + 1 = 65. Because digits are added only while
      // the value is at most 0x10FFFF, it never exceeds 0x10FFFF * 16 + 15, which fits in 32 bits
      // however many digits follow.
      unsigned long value = 0;
      const unsigned char* digits = p_;
      for (; p_ < end_; ++p_) {
        int digit;
        const unsigned char c = *p_;
        if (c >= '0' && c <= '9') {
          digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
          digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
          digit = c - 'A' + 10;
        } else {
          break;
        }
        // Saturates: anything past U+10FFFF is refused below anyway.
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
      }
      // p_ == digits catches "&#;" and "&#x;", where no digit was read.
      if (p_ == digits || p_ >= end_ || *p_ != ';' || !IsXmlChar(value)) {
        // Back to the "&", so that p_ agrees with the place the error names.
        p_ = amp;
        *error_ = "invalid character reference at byte " + std::to_string(amp - begin_);
        return false;
      }
      ++p_;
      return true;
    }
    std::string_view name;
    // When Name fails it has already written an error of its own; the Fail below replaces it with
    // one that points at the "&".
    if (!Name(&name) || p_ >= end_ || *p_ != ';') {
      p_ = amp;
      return Fail("a \"&\" that starts no reference");
    }
    if (name != "lt" && name != "gt" && name != "amp" && name != "apos" && name != "quot") {
      p_ = amp;
      return Fail("a reference to an undeclared entity");
    }
    ++p_;
    return true;
  }

  bool Comment() {
    p_ += 4;  // "<!--"
    while (p_ < end_) {
      while (p_ < end_ && (kClasses.of[*p_] & kPlainText) != 0 && *p_ != '-') ++p_;
      if (p_ >= end_) break;
      // Two hyphens may stand in a comment only as part of its end, so "--->" is refused as well:
      // at its first hyphen the third byte is "-", not ">". A single hyphen goes on to Char.
      if (*p_ == '-' && p_ + 1 < end_ && p_[1] == '-') {
        if (p_ + 2 < end_ && p_[2] == '>') {
          p_ += 3;
          return true;
        }
        return Fail("\"--\" inside a comment");
      }
      if (!Char()) return false;
    }
    return Fail("an unterminated comment");
  }

  bool ProcessingInstruction() {
    p_ += 2;  // "<?"
    std::string_view target;
    if (!Name(&target)) return false;
    // Setting bit 0x20 folds ASCII capitals to small letters, so "XML" and "Xml" are refused as
    // targets too.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
        (target[2] | 0x20) == 'l') {
      return Fail("an XML declaration that is not at the start");
    }
    if (Starts("?>")) {
      p_ += 2;
      return true;
    }
    if (!SkipSpaces()) return Fail("a processing instruction without a space after its target");
    while (p_ < end_) {
      while (p_ < end_ && (kClasses.of[*p_] & kPlainText) != 0 && *p_ != '?') ++p_;
      if (p_ >= end_) break;
      if (Starts("?>")) {
        p_ += 2;
        return true;
      }
      if (!Char()) return false;
    }
    return Fail("an unterminated processing instruction");
  }

  // A quoted pseudo-attribute of the XML declaration; *value gets its text.
  bool DeclarationValue(const char* name, std::string_view* value) {
    // Returns false without writing an error; the callers add the message that fits the
    // pseudo-attribute they wanted.
    const size_t length = std::strlen(name);
    if (static_cast<size_t>(end_ - p_) < length || std::memcmp(p_, name, length) != 0) return false;
    p_ += length;
    SkipSpaces();
    if (p_ >= end_ || *p_ != '=') return false;
    ++p_;
    SkipSpaces();
    if (p_ >= end_ || (*p_ != '"' && *p_ != '\'')) return false;
    const unsigned char quote = *p_++;
    const unsigned char* start = p_;
    while (p_ < end_ && *p_ != quote) ++p_;
    if (p_ >= end_) return false;
    *value = std::string_view(reinterpret_cast<const char*>(start), p_ - start);
    ++p_;
    return true;
  }

  bool XmlDeclaration() {
    p_ += 5;  // "<?xml"
    std::string_view value;
    // A version such as "1.1" passes this test and is refused by the next one, so the two cases
    // get different messages.
    if (!SkipSpaces() || !DeclarationValue("version", &value) || value.size() < 3 ||
        value.compare(0, 2, "1.") != 0 ||
        !std::all_of(value.begin() + 2, value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return Fail("an XML declaration without a valid version");
    }
    // Another 1.x would make other readers apply other rules (XML 1.1 takes
    // and refuses other characters).
    if (value != "1.0") return Fail("an XML declaration of a version other than 1.0");
    // Remembers whether white space came before the next part. Without it neither "encoding" nor
    // "standalone" is tried, and the test for "?>" refuses what follows. The order is fixed as
    // well: an encoding after standalone ends at that same test.
    bool spaced = SkipSpaces();
    if (spaced && Starts("encoding")) {
      if (!DeclarationValue("encoding", &value) || value.empty() ||
          !std::isalpha(static_cast<unsigned char>(value[0])) ||
          !std::all_of(value.begin(), value.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
          })) {
        return Fail("an XML declaration with a bad encoding name");
      }
      // Messages are read as UTF-8; a document that says otherwise would be
      // read as something else by every other reader.
      if (value.size() != 5 || (value[0] | 0x20) != 'u' || (value[1] | 0x20) != 't' ||
          (value[2] | 0x20) != 'f' || value[3] != '-' || value[4] != '8') {
        return Fail("an XML declaration naming an encoding other than UTF-8");
      }
      spaced = SkipSpaces();
    }
    if (spaced && Starts("standalone")) {
      if (!DeclarationValue("standalone", &value) || (value != "yes" && value != "no")) {
        return Fail("an XML declaration with a bad standalone value");
      }
      SkipSpaces();
    }
    if (!Starts("?>")) return Fail("a malformed XML declaration");
    p_ += 2;
    return true;
  }

  // A start tag and its attributes; *empty tells "<a/>" from "<a>". parent
  // (null for the root) receives the element in the outline, and *node is
  // its outline node.
  bool StartTag(std::string_view* name, bool* empty, Open* parent, uint32_t* node) {
    ++p_;  // "<"
    if (!Name(name)) return false;
    if (outline_ != nullptr) {
      *node = parent != nullptr
                  ? outline_->AddElement(RangeOf(*name), parent->node, &parent->lastChild)
                  : outline_->AddElement(RangeOf(*name), OutlineNode::kNone, nullptr);
    }
    // The list is reused from tag to tag and serves only the check for duplicates; the outline
    // keeps its own record of the attributes.
    attributes_.clear();
    for (;;) {
      // The space is demanded only once another attribute is known to follow, so "<a>" and "<a/>"
      // need none, while a second attribute directly after a closing quote is refused.
      const bool spaced = SkipSpaces();
      if (p_ >= end_) return Fail("an unterminated start tag");
      if (*p_ == '>' || Starts("/>")) {
        *empty = *p_ == '/';
        p_ += *empty ? 2 : 1;
        return UniqueAttributes();
      }
      if (!spaced) return Fail("attributes without a space between them");
      std::string_view attribute;
      if (!Name(&attribute)) return false;
      // From the parts: a copy of the whole view right after its parts were
      // stored stalls the load on the two stores.
      attributes_.emplace_back(attribute.data(), attribute.size());
      SkipSpaces();
      if (p_ >= end_ || *p_ != '=') return Fail("an attribute without a value");
      ++p_;
      SkipSpaces();
      if (p_ >= end_ || (*p_ != '"' && *p_ != '\''))
        return Fail("an attribute value not in quotes");
      const unsigned char quote = *p_++;
      const unsigned char* value = p_;
      bool asWritten = true;
      for (;;) {
        // The skip stops at both kinds of quote. Only the one that opened the value ends it; the
        // other goes through Char as ordinary content.
        p_ = SkipAsWrittenAttribute(p_, end_);
        if (p_ >= end_) return Fail("an unterminated attribute value");
        if (*p_ == quote) break;
        if (*p_ == '<') return Fail("a \"<\" inside an attribute value");
        // Must run before Reference or Char moves p_ off the byte. Tabs and line feeds count here,
        // unlike in element text, because a reader turns them into spaces in attribute values.
        asWritten = asWritten && *p_ != '&' && *p_ != '\t' && *p_ != '\n' && *p_ != '\r';
        if (*p_ == '&') {
          if (!Reference()) return false;
        } else if (!Char()) {
          return false;
        }
      }
      if (outline_ != nullptr) {
        outline_->AddAttribute(*node,
                               OutlineAttribute{RangeOf(attribute), RangeOf(value, p_), asWritten});
      }
      ++p_;
    }
  }

  // A cheap key of a name (length, first and last byte): names with other
  // keys differ, so only names of one key are compared byte by byte.
  static uint32_t KeyOf(std::string_view name) {
    // For "id" the key is (2 << 16) | (0x69 << 8) | 0x64 = 0x26964. Equal keys prove nothing, as
    // with "abc" and "axc", so the caller still compares those names in full.
    return (static_cast<uint32_t>(name.size()) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(name.front())) << 8) |
           static_cast<unsigned char>(name.back());
  }

  bool UniqueAttributes() {
    bool unique = true;
    const size_t count = attributes_.size();
    // Comparing all pairs costs at most 32 * 31 / 2 = 496 key comparisons and needs no allocation.
    // Longer lists are sorted, so that the work does not grow with the square of the count.
    if (count <= 32) {
      uint32_t keys[32];
      for (size_t i = 0; i < count; ++i) keys[i] = KeyOf(attributes_[i]);
      for (size_t i = 1; unique && i < count; ++i) {
        for (size_t k = 0; unique && k < i; ++k) {
          unique = keys[i] != keys[k] || attributes_[i] != attributes_[k];
        }
      }
    } else {
      // Sorting brings equal names side by side. Losing the document order does no harm, since the
      // outline has already recorded the attributes in it.
      std::sort(attributes_.begin(), attributes_.end());
      unique = std::adjacent_find(attributes_.begin(), attributes_.end()) == attributes_.end();
    }
    return unique || Fail("an attribute given twice in one element");
  }

  // The end tag at p_, which closes the innermost open element.
  bool EndTag(std::vector<Open>& open) {
    // Steps over "</". The caller's loop guarantees that open is not empty.
    p_ += 2;
    std::string_view name;
    if (!Name(&name)) return false;
    SkipSpaces();
    if (p_ >= end_ || *p_ != '>') return Fail("a malformed end tag");
    if (name != open.back().name) return Fail("an end tag that does not match its start tag");
    ++p_;
    // Removing the root leaves open empty, which ends the loop in Element.
    open.pop_back();
    return true;
  }

  // The CDATA section at p_, a text of the parent element.
  bool CData(Open& parent) {
    p_ += 9;
    const unsigned char* content = p_;
    bool asWritten = true;
    for (;;) {
      // Stops at every "]", "<" and "&", though only "]]>" means anything here; Char steps over
      // the others. In "a]]]>" the first "]" is therefore content and the next three bytes are the
      // end.
      p_ = SkipAsWrittenText(p_, end_);
      if (Starts("]]>")) break;
      if (p_ >= end_) return Fail("an unterminated CDATA section");
      // Only a carriage return changes how the section reads: references are not recognised in
      // CDATA, and tabs and line feeds are kept.
      if (*p_ == '\r') asWritten = false;
      if (!Char()) return false;
    }
    if (outline_ != nullptr) {
      outline_->AddText(OutlineNode::Kind::kCData, RangeOf(content, p_), asWritten, parent.node,
                        &parent.lastChild);
    }
    p_ += 3;
    return true;
  }

  // The root element and everything in it.
  bool Element() {
    // An explicit stack instead of recursion, so nesting uses heap memory and not the call stack.
    std::vector<Open> open;
    // Room for what most documents need, made once rather than grown.
    open.reserve(16);
    attributes_.reserve(16);
    std::string_view name;
    bool empty = false;
    uint32_t node = OutlineNode::kNone;
    if (!StartTag(&name, &empty, nullptr, &node)) return false;
    // An empty root has no content to read; Document checks what follows it.
    if (empty) return true;
    open.push_back(Open{name, node, OutlineNode::kNone});
    // The text since the last markup, and whether it reads as written.
    const unsigned char* text = p_;
    bool textAsWritten = true;
    while (!open.empty()) {
      p_ = SkipAsWrittenText(p_, end_);
      if (p_ >= end_) return Fail("an element that is not closed");
      if (*p_ == '&') {
        textAsWritten = false;
        if (!Reference()) return false;
        continue;
      }
      if (*p_ != '<') {
        if (*p_ == ']' && Starts("]]>")) return Fail("\"]]>\" in text");
        if (*p_ == '\r') textAsWritten = false;
        if (!Char()) return false;
        continue;
      }
      // Any "<" ends the text, even that of a comment, so a text is split where one stood. The
      // comparison leaves out the empty range between two adjacent pieces of markup.
      if (outline_ != nullptr && p_ != text) {
        outline_->AddText(OutlineNode::Kind::kText, RangeOf(text, p_), textAsWritten,
                          open.back().node, &open.back().lastChild);
      }
      // A "<" that is the last byte gives 0 and goes on to StartTag, which fails for want of a
      // name.
      const unsigned char next = p_ + 1 < end_ ? p_[1] : 0;
      if (next == '/') {
        if (!EndTag(open)) return false;
      } else if (next != '!' && next != '?') {
        if (!StartTag(&name, &empty, &open.back(), &node)) return false;
        // open does not yet hold the new element, so with maxDepth_ 2 a child of the root passes
        // (1 open) and a grandchild is refused (2 open). Empty elements count too, because the
        // test comes before the push.
        if (static_cast<int>(open.size()) >= maxDepth_) {
          *error_ = "the document nests deeper than " + std::to_string(maxDepth_) + " elements";
          return false;
        }
        // Pushed only now because StartTag works through a pointer to open.back(), which a growing
        // vector would invalidate.
        if (!empty) open.push_back(Open{name, node, OutlineNode::kNone});
      } else if (Starts("<!--")) {
        if (!Comment()) return false;
      } else if (Starts("<![CDATA[")) {
        if (!CData(open.back())) return false;
      } else if (next == '?') {
        if (!ProcessingInstruction()) return false;
      } else {
        return Fail("markup that is not allowed in content");
      }
      // The next text begins after the markup just read, with a fresh flag, so a reference in one
      // text does not mark its neighbour.
      text = p_;
      textAsWritten = true;
    }
    return true;
  }

  const unsigned char* begin_;
  const unsigned char* p_;
  const unsigned char* end_;
  int maxDepth_;
  std::string* error_;
  XmlOutline* outline_;
  std::vector<std::string_view> attributes_;
};

}  // namespace

bool CheckWellFormed(const char* data, size_t size, int maxDepth, std::string* error,
                     XmlOutline* outline) {
  // The reset comes before the check, so after a failure the outline holds only what was recorded
  // up to that point and must not be read as a document.
  if (outline != nullptr) outline->Reset(data);
  Checker checker(data, size, maxDepth, error, outline);
  return checker.Document();
}

// The text must already be valid UTF-8, as DecodeAt needs; the writer's CheckText validates it
// first. Returns the offset of the character's first byte, or npos when there is none, and then
// leaves *code alone.
size_t FindNonXmlChar(const char* data, size_t size, unsigned long* code) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size;) {
    if (s[i] >= 0x20 && s[i] < 0x80) {
      ++i;
      continue;
    }
    // Control characters come this way as well as multi-byte ones; DecodeAt returns them unchanged
    // with length 1, and the test below decides.
    size_t length = 0;
    const unsigned long c = DecodeAt(s + i, &length);
    if (!IsXmlChar(c)) {
      if (code != nullptr) *code = c;
      return i;
    }
    i += length;
  }
  return std::string::npos;
}

}  // namespace oxxml
