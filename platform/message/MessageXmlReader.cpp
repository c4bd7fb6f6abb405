// Reading messages from XML (layout: docs/message-xml.md).

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/message/CNMessageBase.h"
#include "platform/message/MessageClassRegistry.h"
#include "platform/message/MessageField.h"
#include "platform/message/Utf8.h"
#include "platform/message/XmlEscape.h"
#include "platform/message/XmlOutline.h"
#include "platform/message/XmlWellFormed.h"

using oxxmlescape::AppendEscaped;
using oxxmlescape::AppendEscapedText;

namespace {

using oxxml::OutlineAttribute;
using oxxml::OutlineNode;
using oxxml::XmlOutline;

// Writes a kept text (and empties it); nothing for an empty one.
void AppendKeptText(std::string& out, std::string& text) {
  if (text.empty()) return;
  AppendEscapedText(out, text.c_str());
  text.clear();
}

// Writes content the tables do not name (an element with everything in it,
// a text, a CDATA section) so that it reads back as it was read. The check
// bounds the depth of the recursion.
void AppendKeptNode(std::string& out, const XmlOutline& outline, const OutlineNode& node) {
  switch (node.kind) {
    case OutlineNode::Kind::kElement: {
      out += '<';
      out += outline.Name(node);
      std::string value;
      for (uint32_t i = 0; i < node.attributeCount; ++i) {
        const OutlineAttribute& a = outline.attribute(node.firstAttribute + i);
        out += ' ';
        out += outline.Name(a);
        out += "=\"";
        value.clear();
        outline.ReadAttribute(a, &value);
        AppendEscaped(out, value.c_str());
        out += '"';
      }
      if (node.firstChild == OutlineNode::kNone) {
        out += "/>";
        break;
      }
      out += '>';
      // Texts that stood apart only because a comment or processing
      // instruction (not kept) was between them are written as one text, as
      // they read back.
      std::string text;
      for (uint32_t c = node.firstChild; c != OutlineNode::kNone; c = outline.node(c).nextSibling) {
        const OutlineNode& child = outline.node(c);
        if (child.kind == OutlineNode::Kind::kText) {
          outline.ReadText(child, &text);
          continue;
        }
        AppendKeptText(out, text);
        AppendKeptNode(out, outline, child);
      }
      AppendKeptText(out, text);
      out += "</";
      out += outline.Name(node);
      out += '>';
      break;
    }
    case OutlineNode::Kind::kText: {
      std::string text;
      outline.ReadText(node, &text);
      AppendEscapedText(out, text.c_str());
      break;
    }
    case OutlineNode::Kind::kCData:
      // Read from a CDATA section, so it holds no "]]>".
      out += "<![CDATA[";
      outline.ReadText(node, &out);
      out += "]]>";
      break;
  }
}

bool ParseInt64(std::string_view text, long long* value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, *value, 10);
  return result.ec == std::errc() && result.ptr == end;
}

// The value of an attribute as it reads: the document's own bytes when it
// reads as written, else read into scratch.
std::string_view ValueOf(const XmlOutline& outline, const OutlineAttribute& a,
                         std::string& scratch) {
  if (a.asWritten) return outline.View(a.value);
  scratch.clear();
  outline.ReadAttribute(a, &scratch);
  return scratch;
}

// The attributes and children of one element with the field each names
// (null for none), in document order: walked once, read from here. A long
// element (a list) spills to the heap.
class ElementItems {
 public:
  struct Item {
    uint32_t node;  // the attribute's or child's index in the outline
    const MessageFieldInfo* field;
  };
  void Add(uint32_t node, const MessageFieldInfo* field) {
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

// The outline a thread reads its documents into, kept from one document to
// the next; a document read while another is (or after the thread's outline
// was destroyed as the thread ends) gets one of its own.
class OutlineLease {
 public:
  OutlineLease() {
    Kept* kept = t_gone ? nullptr : &Thread();
    if (kept != nullptr && !kept->inUse) {
      kept_ = kept;
      kept_->inUse = true;
      outline_ = &kept_->outline;
    } else {
      outline_ = &own_;
    }
  }
  OutlineLease(const OutlineLease&) = delete;
  OutlineLease& operator=(const OutlineLease&) = delete;
  ~OutlineLease() {
    if (kept_ == nullptr) return;
    kept_->outline.Trim();
    kept_->inUse = false;
  }
  XmlOutline& outline() { return *outline_; }

 private:
  struct Kept {
    XmlOutline outline;
    bool inUse = false;
    ~Kept() { t_gone = true; }
  };
  static Kept& Thread() {
    thread_local Kept kept;
    return kept;
  }
  static thread_local bool t_gone;

  Kept* kept_ = nullptr;
  XmlOutline* outline_ = nullptr;
  XmlOutline own_;
};

thread_local bool OutlineLease::t_gone = false;

// The fields one element names, found before any is read: every name is
// looked up once, the fields found size the field storage exactly, and how
// often each of the first fields of the table occurs is the room its list
// needs (the others are counted when their list is made).
class ElementFields {
 public:
  ElementFields(const XmlOutline& outline, const MessageFieldInfo* table, size_t fieldCount)
      : outline_(outline), table_(table) {
    std::memset(occurrences_, 0, std::min(fieldCount, kCounted) * sizeof occurrences_[0]);
  }

  // Walks the element's attributes, then its children.
  void Collect(const OutlineNode& element, const MessageClassRegistry::FieldNames* names) {
    for (uint32_t i = 0; i < element.attributeCount; ++i) {
      const uint32_t index = element.firstAttribute + i;
      const std::string_view name = outline_.Name(outline_.attribute(index));
      Add(index, names != nullptr ? names->Attribute(name.data(), name.size()) : nullptr);
    }
    for (uint32_t c = element.firstChild; c != OutlineNode::kNone;
         c = outline_.node(c).nextSibling) {
      const OutlineNode& child = outline_.node(c);
      const MessageFieldInfo* f = nullptr;
      if (names != nullptr && child.kind == OutlineNode::Kind::kElement) {
        const std::string_view name = outline_.Name(child);
        f = names->Element(name.data(), name.size());
      }
      Add(c, f);
    }
  }

  // How many elements of f's name stand among the siblings from first on.
  size_t OccurrencesOf(const MessageFieldInfo* f, uint32_t first) const {
    const auto position = static_cast<size_t>(f - table_);
    if (position < kCounted) return static_cast<size_t>(occurrences_[position]);
    const std::string_view name = outline_.Name(outline_.node(first));
    size_t n = 0;
    for (uint32_t c = first; c != OutlineNode::kNone; c = outline_.node(c).nextSibling) {
      const OutlineNode& node = outline_.node(c);
      if (node.kind == OutlineNode::Kind::kElement && outline_.Name(node) == name) ++n;
    }
    return n;
  }

  const ElementItems& items() const { return items_; }
  // The number of distinct fields the element names.
  size_t expected() const { return expected_; }

 private:
  static constexpr size_t kCounted = 64;

  void Add(uint32_t node, const MessageFieldInfo* f) {
    items_.Add(node, f);
    if (f == nullptr) return;
    const auto position = static_cast<size_t>(f - table_);
    if (position >= kCounted) {
      ++expected_;  // at worst room for a few fields too many
    } else if (occurrences_[position]++ == 0) {
      ++expected_;
    }
  }

  const XmlOutline& outline_;
  const MessageFieldInfo* table_;
  ElementItems items_;
  size_t expected_ = 0;
  uint32_t occurrences_[kCounted];
};

}  // namespace

class MessageXmlReader {
 public:
  static bool Read(const XmlOutline& outline, const OutlineNode& element, CNMessageBase& message,
                   int depth, std::string& error) {
    if (depth > CNMessageBase::kMaxXmlDepth) {
      error = "the document nests deeper than " + std::to_string(CNMessageBase::kMaxXmlDepth) +
              " elements";
      return false;
    }
    const MessageClassInfo* info = message.info_;
    ElementFields fields(outline, info != nullptr ? info->fields : nullptr,
                         info != nullptr ? info->fieldCount : 0);
    fields.Collect(element, MessageClassRegistry::NamesOf(info));
    std::string scratch;
    if (!ReadAttributes(outline, element, message, fields, scratch, error)) return false;
    return ReadChildren(outline, element, message, fields, scratch, depth, error);
  }

 private:
  using Field = CNMessageBase::Field;

  // Each attribute sets a field of its own, or is kept as an unknown one.
  static bool ReadAttributes(const XmlOutline& outline, const OutlineNode& element,
                             CNMessageBase& message, const ElementFields& fields,
                             std::string& scratch, std::string& error) {
    const ElementItems& items = fields.items();
    // A message read into holds no field yet (unless its class's constructor
    // set one): each attribute names another field, so its field is new.
    const bool fresh = message.fields_.empty();
    for (size_t item = 0; item < element.attributeCount; ++item) {
      const OutlineAttribute& a = outline.attribute(items[item].node);
      const MessageFieldInfo* f = items[item].field;
      if (f == nullptr) {
        std::string value;
        outline.ReadAttribute(a, &value);
        message.unknownAttributes_.emplace_back(std::string(outline.Name(a)), std::move(value));
        continue;
      }
      Field* field = fresh ? message.newFieldForLoad(f, fields.expected())
                           : message.fieldForLoad(f, fields.expected());
      const std::string_view value = ValueOf(outline, a, scratch);
      if (f->kind == FieldKind::Int64) {
        long long number = 0;
        if (!ParseInt64(value, &number)) {
          error = "attribute ";
          error += outline.Name(a);
          error += " of ";
          error += outline.Name(element);
          error += " is not a 64-bit integer: \"";
          error += value;
          error += '"';
          return false;
        }
        field->number = number;
        field->set = true;
      } else if (f->kind == FieldKind::Text) {
        field->text.assign(value.data(), value.size());
        field->set = true;
      } else {
        delete field->password;
        field->password = new pstring(std::string(value));
      }
    }
    return true;
  }

  // Each child element reads into its field; unknown elements and texts are
  // kept as they read.
  static bool ReadChildren(const XmlOutline& outline, const OutlineNode& element,
                           CNMessageBase& message, const ElementFields& fields,
                           std::string& scratch, int depth, std::string& error) {
    const ElementItems& items = fields.items();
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
    for (size_t item = element.attributeCount; item < items.size(); ++item) {
      const OutlineNode& child = outline.node(items[item].node);
      const MessageFieldInfo* f = items[item].field;
      if (f == nullptr && child.kind == OutlineNode::Kind::kText) {
        outline.ReadText(child, &text);
        continue;
      }
      if (f == nullptr) {
        keepText();
        std::string raw;
        AppendKeptNode(raw, outline, child);
        message.unknownChildren_.push_back(std::move(raw));
        continue;
      }
      Field* field;
      if (f == lastInfo) {
        field = &message.fields_[lastPosition];
      } else {
        field = message.fieldForLoad(f, fields.expected());
        lastInfo = f;
        lastPosition = static_cast<size_t>(field - message.fields_.data());
      }
      if (!ReadChild(outline, element, items[item].node, *field, f, fields, scratch, depth,
                     error)) {
        keepText();  // the message keeps what was read so far
        return false;
      }
    }
    keepText();
    return true;
  }

  // One child element into its field: an object, an element of an object
  // list, or a text of a text list.
  static bool ReadChild(const XmlOutline& outline, const OutlineNode& element, uint32_t node,
                        Field& field, const MessageFieldInfo* f, const ElementFields& fields,
                        std::string& scratch, int depth, std::string& error) {
    const OutlineNode& child = outline.node(node);
    if (f->kind == FieldKind::Object) {
      if (field.object != nullptr) {
        error = "element ";
        error += outline.Name(child);
        error += " appears twice in ";
        error += outline.Name(element);
        return false;
      }
      field.object = CNMessageBase::Create(f->subNamespace, f->subClass);
      field.set = true;
      return Read(outline, child, *field.object, depth + 1, error);
    }
    if (f->kind == FieldKind::ObjectList) {
      if (field.list == nullptr) {
        const MessageClassInfo* elementInfo =
            MessageClassRegistry::Find(f->subNamespace, f->subClass);
        if (elementInfo == nullptr || elementInfo->createList == nullptr) {
          error = "the element class of list ";
          error += outline.Name(child);
          error += " is not registered";
          return false;
        }
        field.list = elementInfo->createList();
        // Size the list once.
        field.list->reserve(fields.OccurrencesOf(f, node));
      }
      field.set = true;
      return Read(outline, child, field.list->appendNew(), depth + 1, error);
    }
    return ReadTextListItem(outline, child, node, field, f, fields, scratch, error);
  }

  // The val attribute of a text list element, appended to its list.
  static bool ReadTextListItem(const XmlOutline& outline, const OutlineNode& child, uint32_t node,
                               Field& field, const MessageFieldInfo* f, const ElementFields& fields,
                               std::string& scratch, std::string& error) {
    const OutlineAttribute* val = nullptr;
    for (uint32_t i = 0; i < child.attributeCount; ++i) {
      const OutlineAttribute& a = outline.attribute(child.firstAttribute + i);
      if (outline.Name(a) == "val") {
        val = &a;
        break;
      }
    }
    if (val == nullptr) {
      error = "text list element ";
      error += outline.Name(child);
      error += " has no val attribute";
      return false;
    }
    if (field.texts == nullptr) {
      field.texts = new std::vector<std::string>();
      field.texts->reserve(fields.OccurrencesOf(f, node));
    }
    field.set = true;
    const std::string_view value = ValueOf(outline, *val, scratch);
    field.texts->emplace_back(value.data(), value.size());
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
  OutlineLease lease;
  XmlOutline& outline = lease.outline();
  if (!oxxml::CheckWellFormed(data, size, kMaxXmlDepth, &checkError, &outline)) {
    xmlError_ = std::move(checkError);
    return 1;
  }
  const OutlineNode& root = outline.root();
  const std::string_view rootName = outline.Name(root);
  if (rootName != info_->xmlName) {
    std::string error = "the root element ";
    error += rootName;
    error += " is not ";
    error += info_->xmlName;
    xmlError_ = std::move(error);
    return 1;
  }
  clearContent();
  std::string error;
  if (!MessageXmlReader::Read(outline, root, *this, 1, error)) {
    xmlError_ = error;
    return 1;
  }
  return 0;
}
