// Test documents for the message readers: a ClientSetup whose elements nest
// along a path, and the same document cut short at each level.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"

namespace xmltest {

inline std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// <OXInstallManager_ClientSetup><e1><e2 attrs/></e1></...>: the first `depth`
// elements of the path, the innermost element carrying attrs.
inline std::string Nest(const std::vector<std::string>& path, size_t depth,
                        const std::string& attrs) {
  std::vector<std::string> names{"OXInstallManager_ClientSetup"};
  names.insert(names.end(), path.begin(), path.begin() + depth);
  std::string inner;
  for (size_t i = names.size(); i-- > 0;) {
    std::string open = "<" + names[i];
    if (i + 1 == names.size() && !attrs.empty()) open += " " + attrs;
    inner = inner.empty() ? open + "/>" : open + ">" + inner + "</" + names[i] + ">";
  }
  return inner;
}

inline std::unique_ptr<OXInstallManager::ClientSetup> Load(const std::string& xml) {
  auto message = std::make_unique<OXInstallManager::ClientSetup>();
  EXPECT_EQ(message->unserialize(xml.c_str()), 0) << xml << ": " << message->getXmlError();
  return message;
}

inline std::string Xml(const CNMessageBase& message) {
  std::string out;
  EXPECT_EQ(message.serialize(out, false), 0);
  return out;
}

// Every document of a path with one level absent: each element in turn, then
// the read field itself.
inline std::vector<std::string> MissingLevels(const std::string& path) {
  std::vector<std::string> parts = SplitPath(path);
  std::vector<std::string> docs;
  for (size_t depth = 0; depth <= parts.size(); ++depth) docs.push_back(Nest(parts, depth, ""));
  return docs;
}

inline std::string WithLeaf(const std::string& path, const std::string& leaf,
                            const std::string& value) {
  std::vector<std::string> parts = SplitPath(path);
  return Nest(parts, parts.size(), leaf + "=\"" + value + "\"");
}

}  // namespace xmltest
