#include "platform/sys/OxPluginPath.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace oxplugin {

std::string PrivateFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&PrivateFolder), &info) == 0 || info.dli_fname == nullptr) {
    return std::string();
  }
  const std::string library(info.dli_fname);
  const size_t slash = library.rfind('/');
  if (slash == std::string::npos) return std::string();
  return library.substr(0, slash) + "/oxinstallclient";
}

std::string PluginPath(const std::string& fileName) {
  const char* folder = std::getenv(kPluginDirVariable);
  if (folder == nullptr || *folder == '\0') {
    const std::string own = PrivateFolder();
    if (!own.empty() && ::access((own + "/" + fileName).c_str(), F_OK) == 0) {
      return own + "/" + fileName;
    }
    return fileName;
  }
  std::string path(folder);
  if (path.back() != '/') path += '/';
  return path + fileName;
}

}  // namespace oxplugin
