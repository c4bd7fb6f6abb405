// Assigns a value only when the target is still unset (empty, 0 or false).
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

OX_API void SetValueIfNotSet(std::string& target, std::string value);
OX_API void SetValueIfNotSet(int& target, int value);
// value is sign-extended.
OX_API void SetValueIfNotSet(unsigned long& target, int value);
OX_API void SetValueIfNotSet(unsigned char& target, unsigned char value);
OX_API void SetValueIfNotSet(bool& target, bool value);
