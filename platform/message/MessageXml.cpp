// XML reading and writing of messages (layout: docs/message-xml.md).

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "platform/message/CNMessageBase.h"
#include "platform/message/MessageClassRegistry.h"
#include "platform/message/MessageField.h"
#include "platform/message/Utf8.h"
#include "platform/message/XmlWellFormed.h"

namespace {

// Escapes text for an attribute value. Tab, line feed and carriage return
// are written as character references, so that attribute normalisation does
// not turn them into spaces. The text holds only characters XML can carry
// (the writer checks every text first).
bool NeedsAttributeEscape(unsigned char c) {
  // This set must match the characters ReferenceFor answers for with inAttribute true.
  // AppendEscaped appends that answer without a check, so a character added here alone would make
  // it append a null pointer.
  return c == '&' || c == '<' || c == '>' || c == '"' || c == '\t' || c == '\n' || c == '\r';
}

// The reference written for a character that needs one, null for the others.
// A double quote needs one only inside an attribute value.
const char* ReferenceFor(char c, bool inAttribute) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return inAttribute ? "&quot;" : nullptr;
    case '\t':
      return "&#9;";
    case '\n':
      return "&#10;";
    case '\r':
      return "&#13;";
    default:
      return nullptr;
  }
}

// For a<b&c the loop copies "a", adds &lt;, copies "b", adds &amp;, then copies "c" and stops.
void AppendEscaped(std::string& out, const std::string& text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    // Runs of bytes that need no escape go in at once.
    const char* run = p;
    while (run < end && !NeedsAttributeEscape(static_cast<unsigned char>(*run))) ++run;
    out.append(p, static_cast<size_t>(run - p));
    // The text ended without a further character to escape; going on would look up the byte past
    // the last one and append a null.
    if (run == end) break;
    out += ReferenceFor(*run, true);
    p = run + 1;
  }
}

// Escapes the text of an element. Tab, line feed and carriage return are
// references, so line-end handling cannot change them; a text of nothing but
// white space is written wholly as references, since a reader drops white
// space standing alone between elements.
void AppendEscapedText(std::string& out, const char* text) {
  // A space becomes a reference only when the whole text is white space: " \n" is written as
  // &#32;&#10;, while "a b" keeps its plain space. An empty text also counts as all space, but
  // then the loop writes nothing.
  const bool allSpace = std::strspn(text, " \t\n\r") == std::strlen(text);
  for (const char* p = text; *p != '\0'; ++p) {
    if (const char* reference = ReferenceFor(*p, false)) {
      out += reference;
    } else if (*p == ' ' && allSpace) {
      out += "&#32;";
    } else {
      out += *p;
    }
  }
}

// Writes content the tables do not name (an element with everything in it,
// a text, a CDATA section) so that it reads back as it was read.
void AppendKeptNode(std::string& out, const pugi::xml_node& node) {
  // Recurses once per level of nesting. The reader measures a child with DepthOf before handing it
  // over, which bounds the recursion by kMaxXmlDepth.
  switch (node.type()) {
    case pugi::node_element: {
      out += '<';
      out += node.name();
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        // The parser has already resolved the references in names' values, so they are escaped
        // again here; copying them raw could end the attribute early.
        AppendEscaped(out, a.value());
        out += '"';
      }
      if (!node.first_child()) {
        out += "/>";
        break;
      }
      out += '>';
      for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        AppendKeptNode(out, child);
      }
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

// The whole text must be one decimal number in range: "-5" passes, while "", "+5", " 5" and "12x"
// fail. For "12x" the conversion itself succeeds but stops at the x, which the comparison with end
// catches.
bool ParseInt64(const char* text, long long* value) {
  size_t len = std::strlen(text);
  if (len == 0) return false;
  const char* end = text + len;
  auto result = std::from_chars(text, end, *value, 10);
  return result.ec == std::errc() && result.ptr == end;
}

// Counts levels with the node itself as 1; a null node gives 0. For <a><b/><c><d/></c></a> the
// walk sees a at 1, b and c at 2 and d at 3, then climbs back to a and returns 3.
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
    // Climbs to the nearest ancestor that has a next sibling. Stopping at the start node keeps the
    // walk from straying into that node's own siblings.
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

// Writes a message and, by recursion, the messages inside it. The field table is walked twice
// because the start tag must hold all attributes before the first child element can follow.
class MessageXmlWriter {
 public:
  // Appends to out and leaves a partial element there when it returns false, so the caller must
  // throw the text away on failure. A nested message is written under the name of the field that
  // holds it, not under the XML name of its own class.
  static bool Write(const CNMessageBase& message, const char* elementName, std::string& out,
                    std::string& error) {
    const MessageClassInfo* info = message.info_;
    // The message's fields by table position, found once for both passes.
    constexpr size_t kOnStack = 64;
    const CNMessageBase::Field* onStack[kOnStack];
    std::vector<const CNMessageBase::Field*> onHeap;
    const size_t count = info != nullptr ? info->fieldCount : 0;
    const CNMessageBase::Field** byIndex = onStack;
    // Tables of up to 64 fields use the stack array; one with 65 or more gets a vector. A message
    // without class info has a count of 0 and writes no fields.
    if (count > kOnStack) {
      onHeap.resize(count);
      byIndex = onHeap.data();
    }
    // The stack array starts uninitialised, so the slots in use must be cleared first;
    // ForEachSetField takes a null slot to mean that the message has no such field.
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
            // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the
            // conversion cannot run out of room. It adds no terminating NUL, hence the append by
            // length.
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
    // Attributes the reader could not match to a field follow the known ones, so their original
    // place among them is not kept.
    for (const auto& attribute : message.unknownAttributes_) {
      out += ' ';
      out += attribute.first;
      out += "=\"";
      AppendEscaped(out, attribute.second);
      out += '"';
    }
    // Remembers where the closing bracket goes, as a position because out may move in memory as it
    // grows. If no child follows, <A x="1"> has its bracket at position 8 replaced to give <A
    // x="1"/>.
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
                             // An empty list writes nothing, so anyChild is set inside the loop
                             // and the element can still be closed in its short form.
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
                               // An empty text still gets its element, with val="", so the number
                               // of entries survives a round trip.
                               out += " val=\"";
                               AppendEscaped(out, text);
                               out += "\"/>";
                             }
                           }
                           return true;
                         });
    if (!ok) return false;
    // These strings were escaped by AppendKeptNode when they were read, so they go out unchanged;
    // escaping them again would turn their markup into text.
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
    // Walking the table rather than the message's own field storage makes the output order
    // independent of the order in which fields were set.
    for (size_t i = 0; i < info->fieldCount; ++i) {
      const MessageFieldInfo& f = info->fields[i];
      const CNMessageBase::Field* field = byIndex[i];
      if (field != nullptr && message.fieldIsSet(f, *field) && !visit(f, *field)) return false;
    }
    return true;
  }

  // Runs from cheap to costly checks and names the class and field in the error. It is called only
  // for a field found through the table, so info is not null here.
  static bool CheckText(const MessageClassInfo* info, const MessageFieldInfo& f,
                        const std::string& text, std::string& error) {
    // Printable ASCII (and tab, line feed, carriage return), the common
    // case, is XML in one look.
    bool plain = true;
    for (char ch : text) {
      const unsigned char c = static_cast<unsigned char>(ch);
      // DEL and bytes from 0x80 up clear the flag and send the text to the fuller checks below. An
      // empty text stays plain.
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
    // Runs only on text already known to be valid UTF-8. The code is printed with at least four
    // hex digits, so 1 becomes U+0001.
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

// Fills a message from a parsed element, recursing into objects and list entries. What the tables
// do not name is kept in unknownAttributes_ and unknownChildren_, from where the writer puts it
// back.
class MessageXmlReader {
 public:
  // The depth counts the element itself, so the root is read with 1. A failure sets error and
  // undoes nothing: the message keeps what was read up to then.
  static bool Read(const pugi::xml_node& element, CNMessageBase& message, int depth,
                   std::string& error) {
    if (depth > CNMessageBase::kMaxXmlDepth) {
      error = "the document nests deeper than " + std::to_string(CNMessageBase::kMaxXmlDepth) +
              " elements";
      return false;
    }
    const MessageClassRegistry::FieldNames* names = MessageClassRegistry::NamesOf(message.info_);
    // The most fields this element can set.
    size_t expected = 0;
    // This is an upper bound: unknown names need no field and repeated list elements share one.
    // Two attributes and five entries of one list give 7, though three fields are enough.
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) ++expected;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      ++expected;
    }
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
      const MessageFieldInfo* f = names != nullptr ? names->Attribute(a.name()) : nullptr;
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
        // The field owns its password through a raw pointer, so the old one is freed before it is
        // replaced. Any kind other than Int64 and Text ends up here, so the attribute lookup must
        // give no further kinds.
        delete field->password;
        field->password = new pstring(a.value());
      }
    }
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      // Texts and CDATA sections have no name to look up, so they take the same path as unknown
      // elements.
      const MessageFieldInfo* f = child.type() == pugi::node_element && names != nullptr
                                      ? names->Element(child.name())
                                      : nullptr;
      if (f == nullptr) {
        // Must come before AppendKeptNode, which recurses. An unknown child with two levels inside
        // an element at depth 3 reaches depth 5.
        if (depth + DepthOf(child) > CNMessageBase::kMaxXmlDepth) {
          error = "the document nests deeper than " + std::to_string(CNMessageBase::kMaxXmlDepth) +
                  " elements";
          return false;
        }
        std::string raw;
        AppendKeptNode(raw, child);
        message.unknownChildren_.push_back(std::move(raw));
        continue;
      }
      CNMessageBase::Field* field = message.fieldForLoad(f, expected);
      if (f->kind == FieldKind::Object) {
        // A single object may occur once; a second element would otherwise overwrite the pointer
        // to the first.
        if (field->object != nullptr) {
          error = std::string("element ") + child.name() + " appears twice in " + element.name();
          return false;
        }
        // The object is attached to its field before it is read, so a failure further down leaves
        // it reachable from the message.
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
          // Runs at the first element of this name and also finds later ones with other elements
          // in between: <a/><b/><a/> counts 2.
          for (pugi::xml_node n = child; n; n = n.next_sibling(child.name())) ++count;
          field->list->reserve(count);
        }
        field->set = true;
        if (!Read(child, field->list->appendNew(), depth + 1, error)) return false;
      } else {
        pugi::xml_attribute val = child.attribute("val");
        // Tests whether the attribute exists, not whether it has content: val="" is accepted as an
        // empty text.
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

// Returns 0 on success and 1 on failure, with the reason in xmlError_. The text is built aside and
// swapped in at the end, so out is unchanged on failure.
int CNMessageBase::serialize(std::string& out, bool withDeclaration) const {
  xmlError_.clear();
  std::string text;
  text.reserve(1024);  // most messages fit, the rest grow from there
  if (withDeclaration) text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // A message without class info gets a made-up name: namespace 2 and class 17 give Message_2_17.
  // Only its kept unknown content can then be written, and unserialize refuses such a message.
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

// Passes the size along, so a NUL inside the string is found and refused; the overload for a plain
// pointer ends at the first NUL.
int CNMessageBase::unserialize(std::string& xml) { return unserialize(xml.data(), xml.size()); }

// Every check up to the root name runs before clearContent, so a document refused by one of them
// leaves the old content in place. Only xmlError_ changes.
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
  // The reader takes names and values from the parser as NUL-terminated strings, so a NUL inside
  // the document could cut a text short unnoticed.
  if (std::memchr(data, '\0', size) != nullptr) {
    xmlError_ = "the document contains a NUL byte";
    return 1;
  }
  size_t bad = 0;
  if (!oxutf8::IsValid(data, size, &bad)) {
    xmlError_ = "the document is not valid UTF-8 (byte " + std::to_string(bad) + ")";
    return 1;
  }
  // pugixml accepts some documents that are not well formed, so the strict check comes first. It
  // is also given the nesting limit.
  if (!oxxml::CheckWellFormed(data, size, kMaxXmlDepth, &xmlError_)) return 1;
  pugi::xml_document doc;
  // By default pugixml drops a document type declaration silently; parse_doctype keeps it as a
  // node so that the loop below can refuse it.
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
      // pugixml itself accepts several top-level elements, so a second one has to be caught here.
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
  // From here on the old content is gone, and a failing Read leaves the message partly filled.
  clearContent();
  std::string error;
  if (!MessageXmlReader::Read(root, *this, 1, error)) {
    xmlError_ = error;
    return 1;
  }
  return 0;
}
