/*
 * Joins the configured folder and the file name; an unset or empty folder leaves the name bare.
 */
#include "platform/sys/OxPluginPath.h"

#include <cstdlib>

namespace oxplugin {

std::string PluginPath(const std::string& fileName) {
  const char* folder = std::getenv(kPluginDirVariable);
  if (folder == nullptr || *folder == '\0') return fileName;
  std::string path(folder);
  if (path.back() != '/') path += '/';
  return path + fileName;
}

}  // namespace oxplugin
