// Holds the outline the XML check records against what pugixml, the
// lenient parser messages were once read with, reads from the same
// document (its default options: references, CDATA, line ends and
// attribute white space read as XML reads them, white-space-only texts
// dropped, comments and processing instructions left out).
#pragma once

#include <pugixml.hpp>
#include <string>

#include "platform/message/XmlOutline.h"
#include "platform/message/XmlWellFormed.h"

namespace oxtest {

namespace outlinedetail {

inline std::string Shown(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c < 0x20 || c == '\\') {
      static const char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    } else {
      shown += static_cast<char>(c);
    }
  }
  return "\"" + shown + "\"";
}

inline bool Same(const oxxml::XmlOutline& outline, const oxxml::OutlineNode& node,
                 const pugi::xml_node& expected, std::string* why) {
  using Kind = oxxml::OutlineNode::Kind;
  std::string text;
  switch (node.kind) {
    case Kind::kText:
    case Kind::kCData:
      if (expected.type() != (node.kind == Kind::kText ? pugi::node_pcdata : pugi::node_cdata)) {
        *why = "a text or CDATA section where pugixml has another node";
        return false;
      }
      outline.ReadText(node, &text);
      if (text != expected.value()) {
        *why = "text " + Shown(text) + " where pugixml reads " + Shown(expected.value());
        return false;
      }
      return true;
    case Kind::kElement:
      break;
  }
  if (expected.type() != pugi::node_element || outline.Name(node) != expected.name()) {
    *why = "element " + std::string(outline.Name(node)) + " where pugixml has " +
           (expected.type() == pugi::node_element ? expected.name() : "another node");
    return false;
  }
  pugi::xml_attribute a = expected.first_attribute();
  for (uint32_t i = 0; i < node.attributeCount; ++i, a = a.next_attribute()) {
    const oxxml::OutlineAttribute& attribute = outline.attribute(node.firstAttribute + i);
    if (!a || outline.Name(attribute) != a.name()) {
      *why = "attribute " + std::string(outline.Name(attribute)) + " of " + expected.name() +
             " is not pugixml's";
      return false;
    }
    text.clear();
    outline.ReadAttribute(attribute, &text);
    if (text != a.value()) {
      *why = "attribute " + std::string(a.name()) + " reads " + Shown(text) +
             " where pugixml reads " + Shown(a.value());
      return false;
    }
  }
  if (a) {
    *why = std::string("pugixml reads one more attribute of ") + expected.name() + ": " + a.name();
    return false;
  }
  pugi::xml_node child = expected.first_child();
  for (uint32_t c = node.firstChild; c != oxxml::OutlineNode::kNone;
       c = outline.node(c).nextSibling, child = child.next_sibling()) {
    if (!child) {
      *why = std::string("the outline has more in ") + expected.name() + " than pugixml";
      return false;
    }
    if (!Same(outline, outline.node(c), child, why)) return false;
  }
  if (child) {
    *why = std::string("pugixml reads more in ") + expected.name() + " than the outline holds";
    return false;
  }
  return true;
}

}  // namespace outlinedetail

// For a document that the check takes: true when its outline holds what
// pugixml reads; else false with *why. *checked is false (and the result
// true) when the check refuses the document.
inline bool OutlineReadsAsPugixml(const std::string& xml, std::string* why,
                                  bool* checked = nullptr) {
  oxxml::XmlOutline outline;
  std::string error;
  const bool taken = oxxml::CheckWellFormed(xml.data(), xml.size(), 64, &error, &outline);
  if (checked != nullptr) *checked = taken;
  if (!taken) return true;
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(
      xml.data(), xml.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
  if (!parsed) {
    *why = std::string("pugixml refuses a document the check takes: ") + parsed.description();
    return false;
  }
  pugi::xml_node root;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) {
      root = n;
      break;
    }
  }
  return outlinedetail::Same(outline, outline.root(), root, why);
}

}  // namespace oxtest
