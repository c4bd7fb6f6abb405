// The console's properties file ("OEM.properties"): the line that names the
// management server the console talks to.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

namespace oxconsole {

// The property that holds the management server's host name.
constexpr char kServerNameProperty[] = "ServerName";

// text (the lines of a properties file) with the value of every line of the
// property kServerNameProperty set to host ("ServerName=<host>"); a line is
// added at the end when there is none. Comment lines ("#", "!") and every
// other line stay byte for byte, line ends included.
OX_API std::string WithServerName(const std::string& text, const std::string& host);

}  // namespace oxconsole
