// The lines of a firewall file that concern one client: they begin with the
// client's name followed by a blank.
#pragma once

#include <string>

namespace oxinstallclient {

// text with every line whose first word (the text before its first space)
// is exactly oldName (case matters) beginning with newName instead; the
// rest of such a line, from that space on, and every other line (also one
// without a space) stay byte for byte.
std::string RenameClientLines(const std::string& text, const std::string& oldName,
                              const std::string& newName);

}  // namespace oxinstallclient
