// The text edit behind the firewall files' name changes.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

namespace oxfw {

// text with every word that equals from exactly (case matters) replaced by
// to. Words are the runs of characters between blanks (space, tab) and line
// ends; everything else stays byte for byte. An empty from changes nothing.
OX_API std::string ReplaceNameWords(const std::string& text, const std::string& from,
                                    const std::string& to);

}  // namespace oxfw
