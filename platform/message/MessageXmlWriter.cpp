// Writing messages as XML (layout: docs/message-xml.md).

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/message/CNMessageBase.h"
#include "platform/message/MessageClassRegistry.h"
#include "platform/message/MessageField.h"
#include "platform/message/Utf8.h"
#include "platform/message/XmlEscape.h"
#include "platform/message/XmlWellFormed.h"

namespace {

using oxxmlescape::AttributeByte;
using oxxmlescape::kAttributeBytes;

// The document being written: a buffer of the thread's, kept from one
// message to the next, written through a cursor. Every piece asks for the
// room it needs and is then copied in without further checks; the buffer
// doubles when it runs out. The text is copied out once, when it is whole.
class XmlSink {
 public:
  XmlSink() {
    Buffer& buffer = ThreadBuffer();
    if (buffer.data == nullptr) {
      buffer.data.reset(new char[kFirstSize]);
      buffer.size = kFirstSize;
    }
    begin_ = buffer.data.get();
    cursor_ = begin_;
    end_ = begin_ + buffer.size;
  }
  XmlSink(const XmlSink&) = delete;
  XmlSink& operator=(const XmlSink&) = delete;
  // A buffer grown for an exceptionally large message is not kept.
  ~XmlSink() {
    Buffer& buffer = ThreadBuffer();
    if (buffer.size > kKeptSize) {
      buffer.data.reset();
      buffer.size = 0;
    }
  }

  // Room for size more bytes at the cursor.
  char* room(size_t size) {
    if (static_cast<size_t>(end_ - cursor_) < size) grow(size);
    return cursor_;
  }
  void advance(char* to) { cursor_ = to; }
  char* cursor() const { return cursor_; }

  void put(char c) {
    room(1);
    *cursor_++ = c;
  }
  void put(const char* data, size_t size) {
    room(size);
    std::memcpy(cursor_, data, size);
    cursor_ += size;
  }
  template <size_t N>
  void putLiteral(const char (&literal)[N]) {
    put(literal, N - 1);
  }

  void copyTo(std::string& out) const { out.assign(begin_, static_cast<size_t>(cursor_ - begin_)); }

 private:
  static constexpr size_t kFirstSize = 16 << 10;
  static constexpr size_t kKeptSize = 1 << 20;

  struct Buffer {
    std::unique_ptr<char[]> data;
    size_t size = 0;
  };
  // The thread's buffer; the sink's own once the thread's is gone (a message
  // written while the thread ends, after its buffer was destroyed).
  Buffer& ThreadBuffer() {
    if (t_bufferGone) return own_;
    struct Kept {
      Buffer buffer;
      ~Kept() { t_bufferGone = true; }
    };
    thread_local Kept kept;
    return kept.buffer;
  }
  static thread_local bool t_bufferGone;

  void grow(size_t size) {
    const size_t used = static_cast<size_t>(cursor_ - begin_);
    const size_t capacity = std::max(static_cast<size_t>(end_ - begin_) * 2, used + size);
    std::unique_ptr<char[]> bigger(new char[capacity]);
    std::memcpy(bigger.get(), begin_, used);
    Buffer& buffer = ThreadBuffer();
    buffer.data = std::move(bigger);
    buffer.size = capacity;
    begin_ = buffer.data.get();
    cursor_ = begin_ + used;
    end_ = begin_ + capacity;
  }

  Buffer own_;
  char* begin_;
  char* cursor_;
  char* end_;
};

thread_local bool XmlSink::t_bufferGone = false;

}  // namespace

class MessageXmlWriter {
 public:
  static bool Write(const CNMessageBase& message, const char* elementName, size_t nameSize,
                    XmlSink& out, std::string& error) {
    const Field* onStack[kOnStack];
    std::vector<const Field*> onHeap;
    const Field** set = onStack;
    const size_t setCount = SetFieldsInOrder(message, onHeap, set);

    out.put('<');
    out.put(elementName, nameSize);
    if (!PutAttributes(message, set, setCount, out, error)) return false;
    out.put('>');
    bool anyChild = false;
    if (!PutChildren(message, set, setCount, out, anyChild, error)) return false;
    PutEnd(elementName, nameSize, anyChild, out);
    return true;
  }

 private:
  using Field = CNMessageBase::Field;
  static constexpr size_t kOnStack = 64;

  // The fields that hold a value, in table order, in set: the caller's room
  // on the stack, else onHeap. Returns how many.
  static size_t SetFieldsInOrder(const CNMessageBase& message, std::vector<const Field*>& onHeap,
                                 const Field**& set) {
    const MessageClassInfo* info = message.info_;
    if (info == nullptr || message.fields_.empty()) return 0;
    if (message.fields_.size() > kOnStack) {
      onHeap.resize(message.fields_.size());
      set = onHeap.data();
    }
    size_t setCount = 0;
    for (const Field& field : message.fields_) {
      if (field.index < info->fieldCount && message.fieldIsSet(info->fields[field.index], field))
        set[setCount++] = &field;
    }
    // Fields are made in the order they were first written, which is
    // mostly table order already.
    for (size_t i = 1; i < setCount; ++i) {
      const Field* field = set[i];
      size_t k = i;
      for (; k > 0 && set[k - 1]->index > field->index; --k) set[k] = set[k - 1];
      set[k] = field;
    }
    return setCount;
  }

  // Scalars are attributes, in table order; the kept attributes follow.
  static bool PutAttributes(const CNMessageBase& message, const Field* const* set, size_t setCount,
                            XmlSink& out, std::string& error) {
    const MessageClassInfo* info = message.info_;
    for (size_t i = 0; i < setCount; ++i) {
      const Field& field = *set[i];
      const MessageFieldInfo& f = info->fields[field.index];
      if (f.kind == FieldKind::Int64) {
        PutAttributeName(out, f.name);
        char* at = out.room(24);
        at = std::to_chars(at, at + 24, field.number).ptr;
        *at++ = '"';
        out.advance(at);
      } else if (f.kind == FieldKind::Text || f.kind == FieldKind::Password) {
        const std::string& text = f.kind == FieldKind::Text ? field.text : field.password->str();
        PutAttributeName(out, f.name);
        if (!PutAttributeValue(out, text, info, &f, error)) return false;
        out.put('"');
      }
    }
    // Kept attributes were checked when they were read: writing them cannot fail.
    for (const auto& attribute : message.unknownAttributes_) {
      PutAttributeName(out, attribute.first);
      static_cast<void>(PutAttributeValue(out, attribute.second, nullptr, nullptr, error));
      out.put('"');
    }
    return true;
  }

  // Objects and lists are elements, in table order; the kept children
  // follow. anyChild tells whether anything was written.
  static bool PutChildren(const CNMessageBase& message, const Field* const* set, size_t setCount,
                          XmlSink& out, bool& anyChild, std::string& error) {
    const MessageClassInfo* info = message.info_;
    for (size_t i = 0; i < setCount; ++i) {
      const Field& field = *set[i];
      const MessageFieldInfo& f = info->fields[field.index];
      if (f.kind == FieldKind::Object) {
        anyChild = true;
        if (!Write(*field.object, f.name, std::strlen(f.name), out, error)) return false;
      } else if (f.kind == FieldKind::ObjectList) {
        const MessageListHolder& list = *field.list;
        const size_t count = list.size();
        const size_t fieldNameSize = std::strlen(f.name);
        for (size_t k = 0; k < count; ++k) {
          anyChild = true;
          if (!Write(list.at(k), f.name, fieldNameSize, out, error)) return false;
        }
      } else if (f.kind == FieldKind::TextList) {
        const size_t fieldNameSize = std::strlen(f.name);
        for (const std::string& text : *field.texts) {
          anyChild = true;
          out.put('<');
          out.put(f.name, fieldNameSize);
          out.putLiteral(" val=\"");
          if (!PutAttributeValue(out, text, info, &f, error)) return false;
          out.putLiteral("\"/>");
        }
      }
    }
    for (const std::string& raw : message.unknownChildren_) {
      anyChild = true;
      out.put(raw.data(), raw.size());
    }
    return true;
  }

  // The end tag; an element with nothing after its start tag closes itself.
  static void PutEnd(const char* elementName, size_t nameSize, bool anyChild, XmlSink& out) {
    if (anyChild) {
      char* at = out.room(nameSize + 3);
      *at++ = '<';
      *at++ = '/';
      std::memcpy(at, elementName, nameSize);
      at += nameSize;
      *at++ = '>';
      out.advance(at);
    } else {
      // Nothing followed the start tag's '>': the element closes itself.
      out.cursor()[-1] = '/';
      out.put('>');
    }
  }

  // Writes ` name="`.
  static void PutAttributeName(XmlSink& out, const char* name) {
    const size_t size = std::strlen(name);
    char* at = out.room(size + 3);
    *at++ = ' ';
    std::memcpy(at, name, size);
    at += size;
    *at++ = '=';
    *at++ = '"';
    out.advance(at);
  }
  static void PutAttributeName(XmlSink& out, const std::string& name) {
    char* at = out.room(name.size() + 3);
    *at++ = ' ';
    std::memcpy(at, name.data(), name.size());
    at += name.size();
    *at++ = '=';
    *at++ = '"';
    out.advance(at);
  }

  // Writes text escaped for an attribute value (see oxxmlescape::AppendEscaped)
  // in one pass. The text of field f (null for kept content) is checked as a
  // whole at its first byte that is not printable ASCII, so that a text XML
  // cannot carry fails as a whole, with the offset of its first bad byte.
  static bool PutAttributeValue(XmlSink& out, const std::string& text, const MessageClassInfo* info,
                                const MessageFieldInfo* f, std::string& error) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    bool checked = f == nullptr;
    char* at = out.room(text.size());
    while (p < end) {
      const unsigned char c = *p;
      const AttributeByte kind = kAttributeBytes.of[c];
      if (kind == AttributeByte::Reference) {
        // Room for this reference and for the rest as it is.
        out.advance(at);
        at = out.room(oxxmlescape::kMaxReferenceSize + static_cast<size_t>(end - p - 1));
        at = oxxmlescape::PutAttributeReference(at, c);
        ++p;
        continue;
      }
      if (kind == AttributeByte::Check && !checked) {
        if (!CheckText(info, *f, text, error)) return false;
        checked = true;
      }
      *at++ = static_cast<char>(c);
      ++p;
    }
    out.advance(at);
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
  XmlSink sink;
  if (withDeclaration) sink.putLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  std::string numbered;
  const char* name = info_ != nullptr ? info_->xmlName : nullptr;
  if (name == nullptr) {
    numbered = "Message_" + std::to_string(namespace_) + "_" + std::to_string(class_);
    name = numbered.c_str();
  }
  if (!MessageXmlWriter::Write(*this, name, std::strlen(name), sink, xmlError_)) return 1;
  sink.copyTo(out);
  return 0;
}
