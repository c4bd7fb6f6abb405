// The list of de-configured service groups ("Base"/"sDeconfiguredClusterGroups"):
// group names, each followed by ",", as in "sg1,sg2,".
#pragma once

#include <string>

namespace oxcluster {

// Removes the last entry equal to group (group + "," at the start of the
// list or right after a ","). False, list unchanged, when there is none.
bool RemoveLastGroupEntry(std::string& list, const std::string& group);

// The list with group appended as an entry.
std::string AppendGroupEntry(const std::string& list, const std::string& group);

}  // namespace oxcluster
