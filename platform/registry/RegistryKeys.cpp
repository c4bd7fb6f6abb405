/*
 * Turns registry names into folder paths by text work alone, apart from reading one environment
 * variable. A key first goes through NormaliseKey, which splits it into checked components, and
 * then KeyFolder, which encodes each one and appends it to an instance folder. KeyFolder checks
 * nothing itself, so what it gets must have passed that check. DecodeComponent goes the other way,
 * from a folder name back to a component.
 */
#include "platform/registry/RegistryKeys.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace oxregistry {

RegStatus RegStatus::Errno(int code, const std::string& what) {
  RegStatus status;
  // A code of 0 would read as success in ok(), so a failure that left errno at 0 becomes EIO.
  status.code = code == 0 ? EIO : code;
  status.text = what + ": " + std::strerror(status.code);
  return status;
}

std::string RootFolder() {
  const char* root = std::getenv(kRootVariable);
  // An empty variable counts as unset; otherwise instance folders would sit directly under "/".
  return (root != nullptr && root[0] != '\0') ? std::string(root) : std::string(kDefaultRoot);
}

bool IsValidInstanceName(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string InstanceFolder(const std::string& instance) { return RootFolder() + "/" + instance; }

RegStatus NormaliseKey(const char* key, std::vector<std::string>* components) {
  components->clear();
  if (key == nullptr) return RegStatus::Ok();
  const char* p = key;
  // "~a/b" gives a and b, "~~a" keeps the component "~a", and "~/a" is refused just as "/a" is.
  if (*p == '~') ++p;
  if (*p == '/') {
    RegStatus status;
    status.code = EINVAL;
    status.text = std::string("key \"") + key + "\" starts with \"/\"";
    return status;
  }
  std::string current;
  bool refused = false;
  for (;; ++p) {
    if (*p == '/' || *p == '\0') {
      if (current == "." || current == "..") refused = true;
      if (!current.empty()) components->push_back(current);
      current.clear();
      if (*p == '\0') break;
    } else {
      current.push_back(*p);
    }
  }
  if (refused) {
    components->clear();
    RegStatus status;
    status.code = EINVAL;
    status.text = std::string("key \"") + key + "\" holds a \".\" or \"..\" component";
    return status;
  }
  return RegStatus::Ok();
}

std::string EncodeComponent(const std::string& component) {
  std::string out;
  out.reserve(component.size());
  for (size_t i = 0; i < component.size(); ++i) {
    char c = component[i];
    // Encoding "%" itself keeps decoding unambiguous: a component "%2Ea" is stored as "%252Ea",
    // while ".a" is stored as "%2Ea".
    if (c == '%') {
      out += "%25";
    } else if (c == '.' && i == 0) {
      out += "%2E";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool DecodeComponent(const std::string& folderName, std::string* component) {
  if (folderName.empty() || folderName[0] == '.') return false;
  if (folderName.find('%') == std::string::npos) {
    *component = folderName;  // the common case: nothing encoded
    return true;
  }
  std::string out;
  for (size_t i = 0; i < folderName.size(); ++i) {
    char c = folderName[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (folderName.compare(i, 3, "%25") == 0) {
      out.push_back('%');
    } else if (folderName.compare(i, 3, "%2E") == 0 && i == 0) {
      out.push_back('.');
    } else {
      return false;
    }
    // The loop's own ++i passes the third byte of the escape.
    i += 2;
  }
  *component = out;
  return true;
}

std::string KeyFolder(const std::string& instanceFolder,
                      const std::vector<std::string>& components) {
  std::string path = instanceFolder;
  for (const std::string& c : components) path += "/" + EncodeComponent(c);
  return path;
}

bool IsValidClientName(const char* client) {
  if (client == nullptr || client[0] == '\0') return false;
  if (std::strchr(client, '/') != nullptr) return false;
  return std::strcmp(client, ".") != 0 && std::strcmp(client, "..") != 0;
}

}  // namespace oxregistry
