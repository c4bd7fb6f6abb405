// The registry's read and read-modify-write operations over the files of
// one instance (the layer under OXPlatformInfo).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/registry/RegistryStatus.h"
#include "platform/registry/RegistryValueFile.h"

namespace oxregistry {

// Folder of a key of an instance; EINVAL for a refused key.
RegStatus ResolveKey(const std::string& instance, const char* key, std::string* folder);

// Changes the values of one key. mutate gets the current values (empty when
// the key has none; readable values of a damaged file); when it returns a
// failure nothing is written and that failure is returned. Takes the
// instance lock unless the caller holds it already (locked = true).
using ValueMutation = std::function<RegStatus(std::vector<RegValue>* values)>;
RegStatus UpdateKey(const std::string& instance, const std::string& keyFolder,
                    const ValueMutation& mutate, bool locked = false);

// Sets one value of a key (under the instance lock): replaces the value of
// that name, ignoring ASCII case, keeping its place and taking the new
// spelling, or adds it last. Only that value's line of the file is made anew.
RegStatus SetValue(const std::string& instance, const std::string& keyFolder, RegValue value);

// Parses a decimal number: optional sign, digits, nothing else. A negative
// number is given in two's complement.
bool ParseNumber(const std::string& text, unsigned long long* value);

}  // namespace oxregistry
