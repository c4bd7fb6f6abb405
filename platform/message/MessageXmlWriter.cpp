// Writing messages as XML (layout: docs/message-xml.md).

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/message/CNMessageBase.h"
#include "platform/message/MessageClassRegistry.h"
#include "platform/message/MessageField.h"
#include "platform/message/Utf8.h"
#include "platform/message/XmlEscape.h"
#include "platform/message/XmlWellFormed.h"

using oxxmlescape::AppendEscaped;

class MessageXmlWriter {
 public:
  static bool Write(const CNMessageBase& message, const char* elementName, std::string& out,
                    std::string& error) {
    const MessageClassInfo* info = message.info_;
    // The message's fields by table position, found once for both passes.
    constexpr size_t kOnStack = 64;
    const CNMessageBase::Field* onStack[kOnStack];
    std::vector<const CNMessageBase::Field*> onHeap;
    const size_t count = info != nullptr ? info->fieldCount : 0;
    const CNMessageBase::Field** byIndex = onStack;
    if (count > kOnStack) {
      onHeap.resize(count);
      byIndex = onHeap.data();
    }
    std::fill(byIndex, byIndex + count, nullptr);
    for (const CNMessageBase::Field& field : message.fields_) {
      if (field.index < count) byIndex[field.index] = &field;
    }
    out += '<';
    out += elementName;
    // Scalars are attributes, in table order.
    bool ok = ForEachSetField(
        message, byIndex, [&](const MessageFieldInfo& f, const CNMessageBase::Field& field) {
          if (f.kind == FieldKind::Int64) {
            char buf[24];
            auto r = std::to_chars(buf, buf + sizeof buf, field.number);
            out += ' ';
            out += f.name;
            out += "=\"";
            out.append(buf, static_cast<size_t>(r.ptr - buf));
            out += '"';
          } else if (f.kind == FieldKind::Text || f.kind == FieldKind::Password) {
            const std::string& text =
                f.kind == FieldKind::Text ? field.text : field.password->str();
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
    ok = ForEachSetField(message, byIndex,
                         [&](const MessageFieldInfo& f, const CNMessageBase::Field& field) {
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
  static bool ForEachSetField(const CNMessageBase& message,
                              const CNMessageBase::Field* const* byIndex, Visit&& visit) {
    const MessageClassInfo* info = message.info_;
    if (info == nullptr || message.fields_.empty()) return true;
    for (size_t i = 0; i < info->fieldCount; ++i) {
      const MessageFieldInfo& f = info->fields[i];
      const CNMessageBase::Field* field = byIndex[i];
      if (field != nullptr && message.fieldIsSet(f, *field) && !visit(f, *field)) return false;
    }
    return true;
  }

  static bool CheckText(const MessageClassInfo* info, const MessageFieldInfo& f,
                        const std::string& text, std::string& error) {
    // Printable ASCII (and tab, line feed, carriage return), the common
    // case, is XML in one look.
    bool plain = true;
    for (char ch : text) {
      const unsigned char c = static_cast<unsigned char>(ch);
      plain &= (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
    }
    if (plain) return true;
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
    unsigned long code = 0;
    bad = oxxml::FindNonXmlChar(text.data(), text.size(), &code);
    if (bad != std::string::npos) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04lX", code);
      error = std::string("field ") + info->className + "." + f.name + " holds the character " +
              name + " (byte " + std::to_string(bad) + "), which XML cannot carry";
      return false;
    }
    return true;
  }
};

int CNMessageBase::serialize(std::string& out, bool withDeclaration) const {
  xmlError_.clear();
  std::string text;
  text.reserve(1024);  // most messages fit, the rest grow from there
  if (withDeclaration) text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string name =
      info_ ? info_->xmlName
            : "Message_" + std::to_string(namespace_) + "_" + std::to_string(class_);
  if (!MessageXmlWriter::Write(*this, name.c_str(), text, xmlError_)) return 1;
  out.swap(text);
  return 0;
}
