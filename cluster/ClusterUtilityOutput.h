// Readers of what the cluster utility programs print.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace oxcluster {

// The lines of text split at line feeds (a carriage return before a line
// feed is dropped), empty lines skipped.
std::vector<std::string> NonEmptyLines(const std::string& text);

// The (group, address) pair of one "group;address" line of the group list:
// the line split at ";" with empty fields skipped, the first field the
// group, the second the address. False for a line without both fields.
bool ParseServiceGroupLine(const std::string& line, std::pair<std::string, std::string>& group);

// The first blank-separated field (blank: space or tab) of the first line of
// text that has one; "" when no line has a field.
std::string FirstField(const std::string& text);

}  // namespace oxcluster
