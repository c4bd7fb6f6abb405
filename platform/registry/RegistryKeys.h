// Names and paths of the registry on disk: the root folder, instance names,
// key normalisation and the folder of a key.
//
// A key path is split at "/" after one leading "~" is dropped; empty
// components (from "//" or a trailing "/") are skipped. Each component is
// one folder, stored with "%" written as "%25" and a leading "." as "%2E",
// so no key can collide with the registry's own files (which start with
// ".") and no component can leave the instance folder.
#pragma once

#include <string>
#include <vector>

#include "platform/registry/RegistryStatus.h"

namespace oxregistry {

// Environment variable naming the registry root, and its default.
constexpr const char* kRootVariable = "OX_REGISTRY_ROOT";
constexpr const char* kDefaultRoot = "/etc/OxRegistry";
// Instance used when there is no process focus.
constexpr const char* kDefaultInstance = "Instance001";

std::string RootFolder();

// True when name can be an instance folder: not empty, no "/", no NUL,
// not starting with ".".
bool IsValidInstanceName(const std::string& name);
std::string InstanceFolder(const std::string& instance);

// Splits and checks a key. A null key is the top level. Refused: a key
// starting with "/" (after the "~"), components "." and "..".
RegStatus NormaliseKey(const char* key, std::vector<std::string>* components);

std::string EncodeComponent(const std::string& component);
// The inverse of EncodeComponent; false for a folder name it cannot have made.
bool DecodeComponent(const std::string& folderName, std::string* component);

// The folder of a normalised key below an instance folder.
std::string KeyFolder(const std::string& instanceFolder,
                      const std::vector<std::string>& components);

// A client name usable as one key component: not empty, no "/", not "." or "..".
bool IsValidClientName(const char* client);

}  // namespace oxregistry
