// The text of an installed-update entry, as the installer records it:
//
//   [<service-pack name>;][...]AdditionalUpdates:<element>,<element>,...
//
// The service-pack name is the text before the first ";" (the whole text when
// there is none); it counts only for service-pack entries. After the first
// "AdditionalUpdates:" comes a list of elements separated by ",": an element
// holding "(" gives the text after its first "(" up to the next ")" (or to
// its end), any other element gives itself; empty results and a lone ";" are
// dropped.
#pragma once

#include <string>
#include <vector>

namespace oxupdates {

constexpr char kAdditionalUpdatesKeyword[] = "AdditionalUpdates:";

// Entry ids 801 to 899 name service-pack entries.
inline bool IsServicePackEntry(int id) { return id >= 801 && id <= 899; }

inline std::string ServicePackName(const std::string& value) {
  return value.substr(0, value.find(';'));
}

// The text after the keyword; false when the value has no keyword.
inline bool AdditionalUpdatesText(const std::string& value, std::string& text) {
  const size_t at = value.find(kAdditionalUpdatesKeyword);
  if (at == std::string::npos) return false;
  text = value.substr(at + sizeof kAdditionalUpdatesKeyword - 1);
  return true;
}

// The updates the list names, in order.
inline std::vector<std::string> AdditionalUpdates(const std::string& list) {
  std::vector<std::string> updates;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string element = list.substr(start, end - start);
    const size_t open = element.find('(');
    if (open != std::string::npos) {
      const size_t close = element.find(')', open + 1);
      element = element.substr(open + 1,
                               close == std::string::npos ? std::string::npos : close - open - 1);
    }
    if (!element.empty() && element != ";") updates.push_back(element);
    start = end + 1;
  }
  return updates;
}

}  // namespace oxupdates
