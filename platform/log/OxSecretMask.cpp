#include "platform/log/OxSecretMask.h"

#include <cstring>
#include <pugixml.hpp>

namespace oxlog {
namespace {

const char kMask[] = "********";

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when text[0, length) holds part (lower case) ignoring ASCII case.
bool ContainsIgnoringCase(const char* text, size_t length, const char* part, size_t partLength) {
  if (partLength > length) return false;
  for (size_t i = 0; i + partLength <= length; ++i) {
    if (LowerAscii(text[i]) != part[0]) continue;
    size_t k = 1;
    while (k < partLength && LowerAscii(text[i + k]) == part[k]) ++k;
    if (k == partLength) return true;
  }
  return false;
}

bool EqualsIgnoringCase(const char* text, size_t length, const char* word) {
  size_t i = 0;
  for (; i < length && word[i] != '\0'; ++i) {
    if (LowerAscii(text[i]) != word[i]) return false;
  }
  return i == length && word[i] == '\0';
}

// The one list of what marks a name as secret-bearing: a name holding any of
// these parts (so "clientPassword", "sqlPwd", "apiToken" ...), or one of the
// names that are secret only as a whole ("authCodeHint" and "keyboard" are
// not).
bool IsSecretName(const char* name, size_t length) {
  static const char* const kSecretParts[] = {"password",   "passwd", "pwd",       "secret",
                                             "passphrase", "token",  "credential"};
  static const char* const kSecretNames[] = {"authcode", "key"};
  for (const char* part : kSecretParts) {
    if (ContainsIgnoringCase(name, length, part, std::strlen(part))) return true;
  }
  for (const char* whole : kSecretNames) {
    if (EqualsIgnoringCase(name, length, whole)) return true;
  }
  return false;
}

bool IsSecretName(const char* name) { return IsSecretName(name, std::strlen(name)); }

// Attributes that name the field an element holds, for layouts that write
// fields generically (<f name="password" value="..."/>, <f n="password"
// v="..."/>).
bool IsFieldNameAttribute(const char* name) {
  const size_t length = std::strlen(name);
  return EqualsIgnoringCase(name, length, "name") || EqualsIgnoringCase(name, length, "n") ||
         EqualsIgnoringCase(name, length, "field") || EqualsIgnoringCase(name, length, "key") ||
         EqualsIgnoringCase(name, length, "id");
}

// An attribute that stays as it is in an element masked whole: one that
// names the field. "key" may name the field or hold a key, and which one it
// does cannot be told from its text: it is masked all the same.
bool KeepsItsValue(const pugi::xml_attribute& attr) {
  return IsFieldNameAttribute(attr.name()) && !IsSecretName(attr.name());
}

bool NamesSecretField(const pugi::xml_node& element) {
  for (const pugi::xml_attribute& attr : element.attributes()) {
    if (IsFieldNameAttribute(attr.name()) && IsSecretName(attr.value())) return true;
  }
  return false;
}

void MaskValue(pugi::xml_attribute attr) {
  if (attr.value()[0] != '\0') attr.set_value(kMask);
}

// Replaces everything the element holds by one masked text, and its non-naming
// attributes' values too.
void MaskWholeElement(pugi::xml_node element) {
  const bool had_content = element.first_child() != nullptr;
  while (element.first_child()) element.remove_child(element.first_child());
  if (had_content) element.append_child(pugi::node_pcdata).set_value(kMask);
  for (pugi::xml_attribute attr : element.attributes()) {
    if (!KeepsItsValue(attr)) MaskValue(attr);
  }
}

// One walk over the tree, without recursion (a deep document cannot exhaust
// the stack).
void MaskTree(pugi::xml_node root) {
  pugi::xml_node node = root.first_child();
  while (node) {
    bool descend = false;
    if (node.type() == pugi::node_element) {
      if (IsSecretName(node.name()) || NamesSecretField(node)) {
        MaskWholeElement(node);
      } else {
        for (pugi::xml_attribute attr : node.attributes()) {
          if (IsSecretName(attr.name())) MaskValue(attr);
        }
        descend = node.first_child() != nullptr;
      }
    }
    if (descend) {
      node = node.first_child();
      continue;
    }
    while (node && node != root && !node.next_sibling()) node = node.parent();
    if (!node || node == root) break;
    node = node.next_sibling();
  }
}

struct StringWriter : pugi::xml_writer {
  explicit StringWriter(std::string& out) : text(out) {}
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
  std::string& text;
};

}  // namespace

std::string MaskSecret(const std::string& value) { return value.empty() ? value : kMask; }

bool IsSecretName(const std::string& name) { return IsSecretName(name.data(), name.size()); }

bool MaskSecretsInXml(const std::string& xml, std::string& masked) {
  masked.clear();
  pugi::xml_document doc;
  const unsigned options = pugi::parse_default | pugi::parse_declaration;
  if (!doc.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8)) return false;
  if (!doc.document_element()) return false;
  MaskTree(doc);
  masked.reserve(xml.size());
  StringWriter writer(masked);
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return true;
}

}  // namespace oxlog
