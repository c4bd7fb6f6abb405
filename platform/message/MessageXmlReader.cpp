// Reading messages from XML (layout: docs/message-xml.md).

#include <charconv>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/message/CNMessageBase.h"
#include "platform/message/MessageClassRegistry.h"
#include "platform/message/MessageField.h"
#include "platform/message/Utf8.h"
#include "platform/message/XmlEscape.h"
#include "platform/message/XmlWellFormed.h"

using oxxmlescape::AppendEscaped;
using oxxmlescape::AppendEscapedText;

namespace {

// Writes a kept text (and empties it); nothing for an empty one.
void AppendKeptText(std::string& out, std::string& text) {
  if (text.empty()) return;
  AppendEscapedText(out, text.c_str());
  text.clear();
}

// Writes content the tables do not name (an element with everything in it,
// a text, a CDATA section) so that it reads back as it was read.
void AppendKeptNode(std::string& out, const pugi::xml_node& node) {
  switch (node.type()) {
    case pugi::node_element: {
      out += '<';
      out += node.name();
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        AppendEscaped(out, a.value());
        out += '"';
      }
      if (!node.first_child()) {
        out += "/>";
        break;
      }
      out += '>';
      // Texts that stood apart only because a comment or processing
      // instruction (not kept) was between them are written as one text, as
      // they read back.
      std::string text;
      for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata) {
          text += child.value();
          continue;
        }
        AppendKeptText(out, text);
        AppendKeptNode(out, child);
      }
      AppendKeptText(out, text);
      out += "</";
      out += node.name();
      out += '>';
      break;
    }
    case pugi::node_pcdata:
      AppendEscapedText(out, node.value());
      break;
    case pugi::node_cdata:
      // Read from a CDATA section, so it holds no "]]>".
      out += "<![CDATA[";
      out += node.value();
      out += "]]>";
      break;
    default:
      break;  // comments and processing instructions are not kept
  }
}

bool ParseInt64(const char* text, long long* value) {
  size_t len = std::strlen(text);
  if (len == 0) return false;
  const char* end = text + len;
  auto result = std::from_chars(text, end, *value, 10);
  return result.ec == std::errc() && result.ptr == end;
}

int DepthOf(const pugi::xml_node& node) {
  // Iterative, so a hostile tree cannot exhaust the stack.
  int deepest = 0;
  pugi::xml_node current = node;
  int depth = 1;
  while (current) {
    if (depth > deepest) deepest = depth;
    if (current.first_child()) {
      current = current.first_child();
      ++depth;
      continue;
    }
    while (current && current != node && !current.next_sibling()) {
      current = current.parent();
      --depth;
    }
    if (!current || current == node) break;
    current = current.next_sibling();
  }
  return deepest;
}

// The attributes and children of one element with the field each names
// (null for none), in document order: walked once, read from here. A long
// element (a list) spills to the heap.
class ElementItems {
 public:
  struct Item {
    void* node;  // the attribute's or child's node in the parsed document
    const MessageFieldInfo* field;
  };
  void Add(void* node, const MessageFieldInfo* field) {
    if (size_ < kOnStack) {
      onStack_[size_] = Item{node, field};
    } else {
      onHeap_.push_back(Item{node, field});
    }
    ++size_;
  }
  size_t size() const { return size_; }
  const Item& operator[](size_t item) const {
    return item < kOnStack ? onStack_[item] : onHeap_[item - kOnStack];
  }

 private:
  static constexpr size_t kOnStack = 24;  // small: Read recurses up to 64 deep
  Item onStack_[kOnStack];
  std::vector<Item> onHeap_;
  size_t size_ = 0;
};

}  // namespace

class MessageXmlReader {
 public:
  static bool Read(const pugi::xml_node& element, CNMessageBase& message, int depth,
                   std::string& error) {
    if (depth > CNMessageBase::kMaxXmlDepth) {
      error = "the document nests deeper than " + std::to_string(CNMessageBase::kMaxXmlDepth) +
              " elements";
      return false;
    }
    const MessageClassRegistry::FieldNames* names = MessageClassRegistry::NamesOf(message.info_);
    const size_t fieldCount = message.info_ != nullptr ? message.info_->fieldCount : 0;
    // Every name is looked up once; the fields found size the field storage
    // exactly, and how often each of the first fields of the table occurs is
    // the room its list needs (the others are counted when their list is made).
    ElementItems items;
    size_t attributeCount = 0;
    size_t expected = 0;
    constexpr size_t kCounted = 64;
    uint32_t occurrences[kCounted];
    for (size_t i = 0; i < fieldCount && i < kCounted; ++i) occurrences[i] = 0;
    auto add = [&](void* node, const MessageFieldInfo* f) {
      items.Add(node, f);
      if (f == nullptr) return;
      const auto position = static_cast<size_t>(f - message.info_->fields);
      if (position >= kCounted) {
        ++expected;  // at worst room for a few fields too many
      } else if (occurrences[position]++ == 0) {
        ++expected;
      }
    };
    auto occurrencesOf = [&](const MessageFieldInfo* f, const pugi::xml_node& first) {
      const auto position = static_cast<size_t>(f - message.info_->fields);
      if (position < kCounted) return static_cast<size_t>(occurrences[position]);
      size_t n = 0;
      for (pugi::xml_node node = first; node; node = node.next_sibling(first.name())) ++n;
      return n;
    };
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
      add(a.internal_object(), names != nullptr ? names->Attribute(a.name()) : nullptr);
      ++attributeCount;
    }
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      add(child.internal_object(), names != nullptr && child.type() == pugi::node_element
                                       ? names->Element(child.name())
                                       : nullptr);
    }
    for (size_t item = 0; item < attributeCount; ++item) {
      const pugi::xml_attribute a(static_cast<pugi::xml_attribute_struct*>(items[item].node));
      const MessageFieldInfo* f = items[item].field;
      if (f == nullptr) {
        message.unknownAttributes_.emplace_back(a.name(), a.value());
        continue;
      }
      CNMessageBase::Field* field = message.fieldForLoad(f, expected);
      if (f->kind == FieldKind::Int64) {
        long long value = 0;
        if (!ParseInt64(a.value(), &value)) {
          error = std::string("attribute ") + a.name() + " of " + element.name() +
                  " is not a 64-bit integer: \"" + a.value() + "\"";
          return false;
        }
        field->number = value;
        field->set = true;
      } else if (f->kind == FieldKind::Text) {
        field->text = a.value();
        field->set = true;
      } else {
        delete field->password;
        field->password = new pstring(a.value());
      }
    }
    // The elements of a list follow each other: the field of the last
    // element is the likely one (kept by position, as the storage may grow).
    const MessageFieldInfo* lastInfo = nullptr;
    size_t lastPosition = 0;
    // Unknown texts are written one after the other, whatever known elements
    // stood between them: kept as one text, as they read back.
    std::string text;
    auto keepText = [&]() {
      if (text.empty()) return;
      std::string raw;
      AppendKeptText(raw, text);
      message.unknownChildren_.push_back(std::move(raw));
    };
    auto fail = [&]() {
      keepText();  // the message keeps what was read so far
      return false;
    };
    for (size_t item = attributeCount; item < items.size(); ++item) {
      const pugi::xml_node child(static_cast<pugi::xml_node_struct*>(items[item].node));
      const MessageFieldInfo* f = items[item].field;
      if (f == nullptr && child.type() == pugi::node_pcdata) {
        text += child.value();
        continue;
      }
      if (f == nullptr) {
        if (depth + DepthOf(child) > CNMessageBase::kMaxXmlDepth) {
          error = "the document nests deeper than " + std::to_string(CNMessageBase::kMaxXmlDepth) +
                  " elements";
          return fail();
        }
        keepText();
        std::string raw;
        AppendKeptNode(raw, child);
        message.unknownChildren_.push_back(std::move(raw));
        continue;
      }
      CNMessageBase::Field* field;
      if (f == lastInfo) {
        field = &message.fields_[lastPosition];
      } else {
        field = message.fieldForLoad(f, expected);
        lastInfo = f;
        lastPosition = static_cast<size_t>(field - message.fields_.data());
      }
      if (f->kind == FieldKind::Object) {
        if (field->object != nullptr) {
          error = std::string("element ") + child.name() + " appears twice in " + element.name();
          return fail();
        }
        field->object = CNMessageBase::Create(f->subNamespace, f->subClass);
        field->set = true;
        if (!Read(child, *field->object, depth + 1, error)) return fail();
      } else if (f->kind == FieldKind::ObjectList) {
        if (field->list == nullptr) {
          const MessageClassInfo* elementInfo =
              MessageClassRegistry::Find(f->subNamespace, f->subClass);
          if (elementInfo == nullptr || elementInfo->createList == nullptr) {
            error = std::string("the element class of list ") + child.name() + " is not registered";
            return fail();
          }
          field->list = elementInfo->createList();
          // Size the list once.
          field->list->reserve(occurrencesOf(f, child));
        }
        field->set = true;
        if (!Read(child, field->list->appendNew(), depth + 1, error)) return fail();
      } else {
        pugi::xml_attribute val = child.attribute("val");
        if (!val) {
          error = std::string("text list element ") + child.name() + " has no val attribute";
          return fail();
        }
        if (field->texts == nullptr) {
          field->texts = new std::vector<std::string>();
          field->texts->reserve(occurrencesOf(f, child));
        }
        field->set = true;
        field->texts->push_back(val.value());
      }
    }
    keepText();
    return true;
  }
};

int CNMessageBase::unserialize(const char* xml) {
  if (xml == nullptr) {
    xmlError_ = "no XML text";
    return 1;
  }
  return unserialize(xml, std::strlen(xml));
}

int CNMessageBase::unserialize(std::string& xml) { return unserialize(xml.data(), xml.size()); }

int CNMessageBase::unserialize(const char* data, size_t size) {
  xmlError_.clear();
  if (info_ == nullptr) {
    xmlError_ = "the message class is not registered";
    return 1;
  }
  if (data == nullptr) {
    xmlError_ = "no XML text";
    return 1;
  }
  if (size > kMaxXmlBytes) {
    xmlError_ = "the document is larger than " + std::to_string(kMaxXmlBytes) + " bytes";
    return 1;
  }
  if (std::memchr(data, '\0', size) != nullptr) {
    xmlError_ = "the document contains a NUL byte";
    return 1;
  }
  size_t bad = 0;
  if (!oxutf8::IsValid(data, size, &bad)) {
    xmlError_ = "the document is not valid UTF-8 (byte " + std::to_string(bad) + ")";
    return 1;
  }
  std::string checkError;  // made only for a document that fails
  if (!oxxml::CheckWellFormed(data, size, kMaxXmlDepth, &checkError)) {
    xmlError_ = std::move(checkError);
    return 1;
  }
  pugi::xml_document doc;
  pugi::xml_parse_result parsed =
      doc.load_buffer(data, size, pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
  if (parsed.status == pugi::status_no_document_element) {
    xmlError_ = "the document has no root element";
    return 1;
  }
  if (!parsed) {
    xmlError_ = std::string("malformed XML at byte ") + std::to_string(parsed.offset) + ": " +
                parsed.description();
    return 1;
  }
  pugi::xml_node root;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) {
      xmlError_ = "document type declarations are not accepted";
      return 1;
    }
    if (n.type() == pugi::node_element) {
      if (root) {
        xmlError_ = "the document has more than one root element";
        return 1;
      }
      root = n;
    }
  }
  if (!root) {
    xmlError_ = "the document has no root element";
    return 1;
  }
  if (std::strcmp(root.name(), info_->xmlName) != 0) {
    xmlError_ = std::string("the root element ") + root.name() + " is not " + info_->xmlName;
    return 1;
  }
  clearContent();
  std::string error;
  if (!MessageXmlReader::Read(root, *this, 1, error)) {
    xmlError_ = error;
    return 1;
  }
  return 0;
}
