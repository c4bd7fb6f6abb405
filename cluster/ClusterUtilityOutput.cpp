/*
 * Cuts utility output into lines and fields by scanning for separators, dropping empty pieces on
 * the way. FirstField builds on NonEmptyLines, while ParseServiceGroupLine takes one line that is
 * already split off.
 */
#include "cluster/ClusterUtilityOutput.h"

namespace oxcluster {

std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The last line needs no line feed: "a\nb" gives both. For "a\n", start reaches 2, the size,
  // yields one empty piece that is skipped, then becomes 3 and ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool ParseServiceGroupLine(const std::string& line, std::pair<std::string, std::string>& group) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= line.size() && fields.size() < 2) {
    size_t end = line.find(';', start);
    if (end == std::string::npos) end = line.size();
    if (end > start) fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  if (fields.size() < 2) return false;
  group = {fields[0], fields[1]};
  return true;
}

std::string FirstField(const std::string& text) {
  for (const std::string& line : NonEmptyLines(text)) {
    const size_t begin = line.find_first_not_of(" \t");
    // A line of blanks only is not empty to NonEmptyLines, so it is passed over here.
    if (begin == std::string::npos) continue;
    const size_t end = line.find_first_of(" \t", begin);
    return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  }
  return "";
}

}  // namespace oxcluster
