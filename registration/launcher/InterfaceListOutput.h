// The output of the interface lister "get_iflist": the word "OK", then the
// machine's addresses, all separated by white space.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace oxiflist {

// The addresses the output names, in order and as written (duplicates
// kept); none when the first word does not begin with "OK".
inline std::vector<std::string> AddressesFromOutput(const std::string& output) {
  std::istringstream words(output);
  std::string word;
  std::vector<std::string> addresses;
  if (!(words >> word) || word.compare(0, 2, "OK") != 0) return addresses;
  while (words >> word) addresses.push_back(word);
  return addresses;
}

}  // namespace oxiflist
