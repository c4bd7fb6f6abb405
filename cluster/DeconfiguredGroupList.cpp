/*
 * Edits a comma-terminated list of names held in one string, searching from the end and matching
 * whole entries only.
 */
#include "cluster/DeconfiguredGroupList.h"

namespace oxcluster {

bool RemoveLastGroupEntry(std::string& list, const std::string& group) {
  const std::string entry = group + ",";
  size_t from = std::string::npos;
  while (true) {
    const size_t at = list.rfind(entry, from);
    if (at == std::string::npos) return false;
    // Guards against a match inside a longer name. Removing "sg1" from "sg1,xsg1," first hits
    // position 5, after "x", then goes on from 4 and erases the entry at 0. Since position 0 is
    // accepted here, at - 1 below cannot wrap.
    if (at == 0 || list[at - 1] == ',') {
      list.erase(at, entry.size());
      return true;
    }
    from = at - 1;
  }
}

std::string AppendGroupEntry(const std::string& list, const std::string& group) {
  return list + group + ",";
}

}  // namespace oxcluster
