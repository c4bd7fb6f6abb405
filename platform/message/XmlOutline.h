// The outline of a well-formed document: its elements, attributes, texts and
// CDATA sections as places in the document's bytes, recorded by the
// well-formedness check as it reads them (XmlWellFormed.h), so that a message
// is built from the document without a second parse.
//
// What the outline holds is what a reader of the document sees:
// - comments, processing instructions and the XML declaration are left out,
//   but a text is still split where one stood;
// - a text of nothing but spaces, tabs, line feeds and carriage returns (as
//   written, before references are read) is left out;
// - values are read as XML reads them (ReadAttribute, ReadText): references
//   replaced, a carriage return and line feed pair or a lone carriage return
//   read as one line feed, and in an attribute value each tab, line feed and
//   carriage return (or pair) written as one space.
// Places are offsets into the document, which the outline does not own: it
// must stay unchanged while the outline is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oxxml {

struct OutlineRange {
  uint32_t begin = 0;
  uint32_t length = 0;
};

struct OutlineAttribute {
  OutlineRange name;
  OutlineRange value;     // between the quotes, as written
  bool asWritten = true;  // the value reads as written (no reference, tab or line break)
};

struct OutlineNode {
  static constexpr uint32_t kNone = UINT32_MAX;
  enum class Kind : uint8_t { kElement, kText, kCData };

  Kind kind = Kind::kElement;
  bool asWritten = true;  // text and CDATA: reads as written
  OutlineRange text;      // an element's name; a text or CDATA section as written
  uint32_t firstAttribute = 0;
  uint32_t attributeCount = 0;
  uint32_t firstChild = kNone;
  uint32_t nextSibling = kNone;
};

class XmlOutline {
 public:
  // Forgets what was recorded (keeping the room) and records for data next.
  void Reset(const char* data);
  // Gives back the room of a very large document's outline.
  void Trim();

  // The root element (recorded first); only after a check that succeeded.
  const OutlineNode& root() const { return nodes_.front(); }
  const OutlineNode& node(uint32_t index) const { return nodes_[index]; }
  const OutlineAttribute& attribute(uint32_t index) const { return attributes_[index]; }

  std::string_view View(OutlineRange range) const {
    return std::string_view(data_ + range.begin, range.length);
  }
  std::string_view Name(const OutlineNode& element) const { return View(element.text); }
  std::string_view Name(const OutlineAttribute& attribute) const { return View(attribute.name); }

  // The value as XML reads it, appended to out.
  void ReadAttribute(const OutlineAttribute& attribute, std::string* out) const;
  // A text's or a CDATA section's content as XML reads it, appended to out.
  void ReadText(const OutlineNode& node, std::string* out) const;

  // Recording, for the check.
  uint32_t AddElement(OutlineRange name, uint32_t parent, uint32_t* lastChild) {
    const auto index = static_cast<uint32_t>(nodes_.size());
    OutlineNode& node = nodes_.emplace_back();
    node.text = name;
    node.firstAttribute = static_cast<uint32_t>(attributes_.size());
    return Link(index, parent, lastChild);
  }
  void AddAttribute(uint32_t element, const OutlineAttribute& attribute) {
    attributes_.push_back(attribute);
    ++nodes_[element].attributeCount;
  }
  // A text is left out when it is nothing but white space.
  void AddText(OutlineNode::Kind kind, OutlineRange text, bool asWritten, uint32_t parent,
               uint32_t* lastChild);

 private:
  uint32_t Link(uint32_t index, uint32_t parent, uint32_t* lastChild) {
    if (parent != OutlineNode::kNone) {
      if (*lastChild == OutlineNode::kNone) {
        nodes_[parent].firstChild = index;
      } else {
        nodes_[*lastChild].nextSibling = index;
      }
      *lastChild = index;
    }
    return index;
  }

  const char* data_ = nullptr;
  std::vector<OutlineNode> nodes_;
  std::vector<OutlineAttribute> attributes_;
};

}  // namespace oxxml
