// XML reading and writing of messages (layout: docs/message-xml.md).

#include <cctype>
#include <charconv>
#include <cstring>
#include <pugixml.hpp>
#include <string>

#include "platform/message/CNMessageBase.h"
#include "platform/message/MessageClassRegistry.h"
#include "platform/message/MessageField.h"
#include "platform/message/Utf8.h"

namespace {

// Escapes text for an attribute value. Characters XML cannot carry literally
// in an attribute are written as character references, so they read back as
// they were. A NUL cannot be carried at all.
bool AppendEscaped(std::string& out, const std::string& text) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case 0:
        return false;
      default:
        if (c < 0x20) {
          char buf[8];
          int n = std::snprintf(buf, sizeof buf, "&#%u;", c);
          out.append(buf, static_cast<size_t>(n));
        } else {
          out += ch;
        }
    }
  }
  return true;
}

bool ParseInt64(const char* text, long long* value) {
  size_t len = std::strlen(text);
  if (len == 0) return false;
  const char* end = text + len;
  auto result = std::from_chars(text, end, *value, 10);
  return result.ec == std::errc() && result.ptr == end;
}

const MessageFieldInfo* FindFieldByName(const MessageClassInfo* info, const char* name,
                                        bool wantElement) {
  if (info == nullptr) return nullptr;
  for (size_t i = 0; i < info->fieldCount; ++i) {
    const MessageFieldInfo& f = info->fields[i];
    const bool isElement = f.kind == FieldKind::Object || f.kind == FieldKind::ObjectList ||
                           f.kind == FieldKind::TextList;
    if (isElement == wantElement && f.name[0] == name[0] && std::strcmp(f.name, name) == 0) {
      return &f;
    }
  }
  return nullptr;
}

struct RawWriter : pugi::xml_writer {
  std::string* out;
  void write(const void* data, size_t size) override {
    out->append(static_cast<const char*>(data), size);
  }
};

// Character references are checked before parsing, because the parser would
// turn a reference to no character (NUL, a surrogate, beyond U+10FFFF) into
// bytes that are not a text at all.
bool CheckCharacterReferences(const char* data, size_t size, std::string& error) {
  const char* end = data + size;
  for (const char* p = static_cast<const char*>(std::memchr(data, '&', size)); p != nullptr;
       p = static_cast<const char*>(std::memchr(p + 1, '&', static_cast<size_t>(end - p - 1)))) {
    if (end - p < 2 || p[1] != '#') continue;
    const char* q = p + 2;
    int base = 10;
    if (q < end && (*q == 'x' || *q == 'X')) {
      base = 16;
      ++q;
    }
    unsigned long value = 0;
    const char* digits = q;
    while (q < end) {
      const unsigned char c = static_cast<unsigned char>(*q);
      int digit;
      if (std::isdigit(c)) {
        digit = c - '0';
      } else if (base == 16 && std::isxdigit(c)) {
        digit = std::tolower(c) - 'a' + 10;
      } else {
        break;
      }
      // Saturate: anything past U+10FFFF is refused below anyway.
      value = value > 0x10FFFF
                  ? value
                  : value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
      ++q;
    }
    if (q == digits || q >= end || *q != ';' || value == 0 || value > 0x10FFFF ||
        (value >= 0xD800 && value <= 0xDFFF)) {
      error = "invalid character reference at byte " + std::to_string(p - data);
      return false;
    }
  }
  return true;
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

}  // namespace

class MessageXmlWriter {
 public:
  static bool Write(const CNMessageBase& message, const char* elementName, std::string& out,
                    std::string& error) {
    const MessageClassInfo* info = message.info_;
    out += '<';
    out += elementName;
    // Scalars are attributes, in table order.
    bool ok = ForEachSetField(message, [&](const MessageFieldInfo& f,
                                           const CNMessageBase::Field& field) {
      if (f.kind == FieldKind::Int64) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, field.number);
        out += ' ';
        out += f.name;
        out += "=\"";
        out.append(buf, static_cast<size_t>(r.ptr - buf));
        out += '"';
      } else if (f.kind == FieldKind::Text || f.kind == FieldKind::Password) {
        const std::string& text = f.kind == FieldKind::Text ? field.text : field.password->str();
        if (!CheckText(info, f, text, error)) return false;
        out += ' ';
        out += f.name;
        out += "=\"";
        AppendEscaped(out, text);
        out += '"';
      }
      return true;
    });
    if (!ok) return false;
    for (const auto& attribute : message.unknownAttributes_) {
      out += ' ';
      out += attribute.first;
      out += "=\"";
      AppendEscaped(out, attribute.second);
      out += '"';
    }
    const size_t openEnd = out.size();
    out += '>';
    // Objects and lists are elements, in table order.
    bool anyChild = false;
    ok = ForEachSetField(message, [&](const MessageFieldInfo& f,
                                      const CNMessageBase::Field& field) {
      if (f.kind == FieldKind::Object) {
        anyChild = true;
        return Write(*field.object, f.name, out, error);
      }
      if (f.kind == FieldKind::ObjectList) {
        for (size_t k = 0; k < field.list->size(); ++k) {
          anyChild = true;
          if (!Write(field.list->at(k), f.name, out, error)) return false;
        }
      } else if (f.kind == FieldKind::TextList) {
        for (const std::string& text : *field.texts) {
          if (!CheckText(info, f, text, error)) return false;
          anyChild = true;
          out += '<';
          out += f.name;
          out += " val=\"";
          AppendEscaped(out, text);
          out += "\"/>";
        }
      }
      return true;
    });
    if (!ok) return false;
    for (const std::string& raw : message.unknownChildren_) {
      anyChild = true;
      out += raw;
    }
    if (anyChild) {
      out += "</";
      out += elementName;
      out += '>';
    } else {
      out.replace(openEnd, 1, "/>");
    }
    return true;
  }

 private:
  // Calls visit(field info, field) for every field holding a value, in table
  // order; stops at the first false.
  template <class Visit>
  static bool ForEachSetField(const CNMessageBase& message, Visit&& visit) {
    const MessageClassInfo* info = message.info_;
    if (info == nullptr || message.fields_.empty()) return true;
    for (size_t i = 0; i < info->fieldCount; ++i) {
      const MessageFieldInfo& f = info->fields[i];
      const CNMessageBase::Field* field = message.fieldFor(&f);
      if (field != nullptr && message.fieldIsSet(f, *field) && !visit(f, *field)) return false;
    }
    return true;
  }

  static bool CheckText(const MessageClassInfo* info, const MessageFieldInfo& f,
                        const std::string& text, std::string& error) {
    size_t bad = 0;
    if (text.find('\0') != std::string::npos) {
      error = std::string("field ") + info->className + "." + f.name +
              " holds a NUL character, which XML cannot carry";
      return false;
    }
    if (!oxutf8::IsValid(text.data(), text.size(), &bad)) {
      error = std::string("field ") + info->className + "." + f.name +
              " is not valid UTF-8 (byte " + std::to_string(bad) + ")";
      return false;
    }
    return true;
  }
};

class MessageXmlReader {
 public:
  static bool Read(const pugi::xml_node& element, CNMessageBase& message, int depth,
                   std::string& error) {
    if (depth > CNMessageBase::kMaxXmlDepth) {
      error = "the document nests deeper than " + std::to_string(CNMessageBase::kMaxXmlDepth) +
              " elements";
      return false;
    }
    const MessageClassInfo* info = message.info_;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
      const MessageFieldInfo* f = FindFieldByName(info, a.name(), false);
      if (f == nullptr) {
        message.unknownAttributes_.emplace_back(a.name(), a.value());
        continue;
      }
      CNMessageBase::Field* field = message.fieldFor(f);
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
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      const MessageFieldInfo* f =
          child.type() == pugi::node_element ? FindFieldByName(info, child.name(), true) : nullptr;
      if (f == nullptr) {
        if (depth + DepthOf(child) > CNMessageBase::kMaxXmlDepth) {
          error = "the document nests deeper than " + std::to_string(CNMessageBase::kMaxXmlDepth) +
                  " elements";
          return false;
        }
        std::string raw;
        RawWriter writer;
        writer.out = &raw;
        child.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
        message.unknownChildren_.push_back(std::move(raw));
        continue;
      }
      CNMessageBase::Field* field = message.fieldFor(f);
      if (f->kind == FieldKind::Object) {
        if (field->object != nullptr) {
          error = std::string("element ") + child.name() + " appears twice in " + element.name();
          return false;
        }
        field->object = CNMessageBase::Create(f->subNamespace, f->subClass);
        field->set = true;
        if (!Read(child, *field->object, depth + 1, error)) return false;
      } else if (f->kind == FieldKind::ObjectList) {
        if (field->list == nullptr) {
          const MessageClassInfo* elementInfo =
              MessageClassRegistry::Find(f->subNamespace, f->subClass);
          if (elementInfo == nullptr || elementInfo->createList == nullptr) {
            error = std::string("the element class of list ") + child.name() + " is not registered";
            return false;
          }
          field->list = elementInfo->createList();
          // Elements of one list stand together as a rule: size the list once.
          size_t count = 0;
          for (pugi::xml_node n = child; n; n = n.next_sibling(child.name())) ++count;
          field->list->reserve(count);
        }
        field->set = true;
        if (!Read(child, field->list->appendNew(), depth + 1, error)) return false;
      } else {
        pugi::xml_attribute val = child.attribute("val");
        if (!val) {
          error = std::string("text list element ") + child.name() + " has no val attribute";
          return false;
        }
        if (field->texts == nullptr) {
          field->texts = new std::vector<std::string>();
          // As with lists of objects: size the list once.
          size_t count = 0;
          for (pugi::xml_node n = child; n; n = n.next_sibling(child.name())) ++count;
          field->texts->reserve(count);
        }
        field->set = true;
        field->texts->push_back(val.value());
      }
    }
    return true;
  }
};

int CNMessageBase::serialize(std::string& out, bool withDeclaration) const {
  xmlError_.clear();
  std::string text;
  if (withDeclaration) text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string name =
      info_ ? info_->xmlName
            : "Message_" + std::to_string(namespace_) + "_" + std::to_string(class_);
  if (!MessageXmlWriter::Write(*this, name.c_str(), text, xmlError_)) return 1;
  out.swap(text);
  return 0;
}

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
  if (!CheckCharacterReferences(data, size, xmlError_)) return 1;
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
