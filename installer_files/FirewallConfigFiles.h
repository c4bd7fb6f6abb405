// The firewall configuration of this instance: the block updater and the
// file finder (docs/firewall.md).
//
// All files live in the base directory ("Base"/"dBASEHOME"). The updater
// appends to "FWConfig.txt"; the finder looks at the files of FW_FILES, in
// order. Each function logs to the install log under its own signature and
// reports failure only through its result.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

extern "C" {

// The candidate firewall configuration files, the end marked by "".
OX_API extern const char* const FW_FILES[3];

// Appends "\n\n" and the block to "<base>/FWConfig.txt" (made when missing)
// and asks the firewall daemon to reload. The whole new file is written
// through the durable writer, under a lock on the base directory, so a crash
// never leaves half a block and two updaters never lose each other's block.
// False when the base directory cannot be read or the file cannot be read or
// written; a failed reload is logged and still gives true.
OX_API bool UpdateFirewallConfigFiles(std::string block);

// True when a file of FW_FILES exists in the base directory; with remove the
// first one found is deleted (true also when the deletion fails).
OX_API bool GetFWConfigFile(bool remove);

}  // extern "C"

namespace oxfwfiles {

// True when "<base>/FWConfig.txt" already ends with block as
// UpdateFirewallConfigFiles appends it ("\n\n" and the block): a change
// repeated after a kill that came after its append then appends it once.
bool FirewallBlockIsLast(const std::string& block);

}  // namespace oxfwfiles
