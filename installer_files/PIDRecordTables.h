// The fixed data of the install description writer: application agents,
// the product's process names and module libraries.
#pragma once

#include <string>

#include "installer_files/PIDFileFormat.h"

namespace oxpid {

struct Agent {
  const char* key;            // registry key of the agent
  const char* directoryName;  // its folder under the client's home
};

// The agent of agentType; false when the type is not known.
bool FindAgent(unsigned long agentType, Agent* agent);

// Appends the agent's own extra records (most agents have none).
void AppendAgentExtras(unsigned long agentType, const char* key, FileText& text);

// Process names of the "Session" records.
extern const char* const kEventManagerServerName;
extern const char* const kEventManagerClientName;
extern const char* const kJobManagerName;
extern const char* const kServiceManagerName;
extern const char* const kMediaManagerName;

// The "Library" record groups. home is the install home; library paths are
// home/"Base"/<library file>.
enum class LibraryGroup { kBase, kVelmor, kMediaAgent, kClient };
void AppendLibraryGroup(LibraryGroup group, const std::string& home, FileText& text);

// One "Library" record (for the MediaAgent's indexing module, which its own
// records name).
void AppendLibraryRecord(const char* valueName, const std::string& home, FileText& text);

}  // namespace oxpid
