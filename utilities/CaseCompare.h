// Case-insensitive comparisons of client, host and operating-system names.
#pragma once

#include <strings.h>

#include <string>

// Negative, 0 or positive, as strcasecmp.
inline int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }

inline int STRICMP(std::string a, std::string b) { return _stricmp(a.c_str(), b.c_str()); }
