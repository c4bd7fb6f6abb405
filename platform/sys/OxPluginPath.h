// Where the product's loadable plug-ins are opened from.
//
// A plug-in is opened by its file name. When the environment variable
// OX_PLUGIN_DIR names a folder, the name is looked up in that folder only;
// otherwise the dynamic loader's own search applies (LD_LIBRARY_PATH, the
// loader cache, the system folders). The setting is read at every call.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

namespace oxplugin {

// Environment variable naming the plug-in folder.
constexpr const char* kPluginDirVariable = "OX_PLUGIN_DIR";

// The text to hand to dlopen for the plug-in file fileName.
OX_API std::string PluginPath(const std::string& fileName);

}  // namespace oxplugin
