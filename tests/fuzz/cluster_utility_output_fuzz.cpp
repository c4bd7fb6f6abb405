// Fuzz entry for the readers of the cluster utility programs' output: any
// bytes give lines without line feeds, group pairs with two non-empty fields
// free of ";", and a first field free of blanks.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "cluster/ClusterUtilityOutput.h"
#include "cluster/DeconfiguredGroupList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : oxcluster::NonEmptyLines(text)) {
    if (line.empty() || line.find('\n') != std::string::npos) std::abort();
    std::pair<std::string, std::string> group;
    if (oxcluster::ParseServiceGroupLine(line, group)) {
      if (group.first.empty() || group.second.empty()) std::abort();
      if (group.first.find(';') != std::string::npos) std::abort();
      if (group.second.find(';') != std::string::npos) std::abort();
    }
  }
  const std::string field = oxcluster::FirstField(text);
  if (field.find_first_of(" \t\n") != std::string::npos) std::abort();

  // The list of de-configured groups: a removal takes exactly one entry.
  const size_t cut = size / 2;
  std::string list = text.substr(0, cut);
  const std::string group = text.substr(cut);
  const std::string before = list;
  if (oxcluster::RemoveLastGroupEntry(list, group)) {
    if (list.size() + group.size() + 1 != before.size()) std::abort();
  } else if (list != before) {
    std::abort();
  }
  return 0;
}
