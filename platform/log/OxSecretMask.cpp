#include "platform/log/OxSecretMask.h"

#include <algorithm>
#include <cctype>
#include <pugixml.hpp>
#include <sstream>

namespace oxlog {
namespace {

const char kMask[] = "********";

std::string Lower(const std::string& text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Attributes that name the field an element holds, for layouts that write
// fields generically.
bool IsFieldNameAttribute(const char* name) {
  const std::string lower = Lower(name);
  return lower == "name" || lower == "field" || lower == "key" || lower == "id";
}

bool NamesSecretField(const pugi::xml_node& element) {
  for (const pugi::xml_attribute& attr : element.attributes()) {
    if (IsFieldNameAttribute(attr.name()) && IsSecretName(attr.value())) return true;
  }
  return false;
}

// Replaces everything the element holds by one masked text, and its non-naming
// attributes' values too.
void MaskWholeElement(pugi::xml_node element) {
  const bool had_content = element.first_child() != nullptr;
  while (element.first_child()) element.remove_child(element.first_child());
  if (had_content) element.append_child(pugi::node_pcdata).set_value(kMask);
  for (pugi::xml_attribute attr : element.attributes()) {
    if (!IsFieldNameAttribute(attr.name())) attr.set_value(MaskSecret(attr.value()).c_str());
  }
}

void MaskTree(pugi::xml_node node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (IsSecretName(child.name()) || NamesSecretField(child)) {
      MaskWholeElement(child);
      continue;
    }
    for (pugi::xml_attribute attr : child.attributes()) {
      if (IsSecretName(attr.name())) attr.set_value(MaskSecret(attr.value()).c_str());
    }
    MaskTree(child);
  }
}

}  // namespace

std::string MaskSecret(const std::string& value) { return value.empty() ? value : kMask; }

bool IsSecretName(const std::string& name) {
  // The one list of what marks a name as secret-bearing: a name holding any
  // of these parts (so "clientPassword", "sqlPwd", "apiToken" ...).
  static const char* const kSecretParts[] = {"password", "passwd",     "pwd",       "secret",
                                             "passphrase", "token", "credential"};
  // Names that are secret only as a whole ("authCodeHint" is not).
  static const char* const kSecretNames[] = {"authcode"};
  const std::string lower = Lower(name);
  for (const char* part : kSecretParts) {
    if (lower.find(part) != std::string::npos) return true;
  }
  for (const char* whole : kSecretNames) {
    if (lower == whole) return true;
  }
  return false;
}

bool MaskSecretsInXml(const std::string& xml, std::string& masked) {
  masked.clear();
  pugi::xml_document doc;
  const unsigned options = pugi::parse_default | pugi::parse_declaration;
  if (!doc.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8)) return false;
  if (!doc.document_element()) return false;
  MaskTree(doc);
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  masked = out.str();
  return true;
}

}  // namespace oxlog
