// Where the product's loadable plug-ins and the library's helper scripts are
// opened from.
//
// A plug-in is opened by its file name. When the environment variable
// OX_PLUGIN_DIR names a folder, the name is looked up in that folder only;
// otherwise in the library's private folder when the file is there, and
// else by the dynamic loader's own search (LD_LIBRARY_PATH, the loader
// cache, the system folders). The setting is read at every call.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

namespace oxplugin {

// Environment variable naming the plug-in folder.
constexpr const char* kPluginDirVariable = "OX_PLUGIN_DIR";

// The installed library's private folder: "oxinstallclient" beside the
// platform library's own file (/usr/lib/<triplet>/oxinstallclient when
// installed from the packages). Empty when the library's file is not known.
OX_API std::string PrivateFolder();

// The text to hand to dlopen for the plug-in file fileName.
OX_API std::string PluginPath(const std::string& fileName);

}  // namespace oxplugin
