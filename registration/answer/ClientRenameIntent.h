// The record of a client rename in progress, which makes the rename's
// separate writes (the registry's key folders, the node name, the firewall
// files) one change that survives a kill: the record is written before the
// first of them and removed after the last, and whoever finds it left over
// does the rename again, every step of which is repeatable.
#pragma once

#include <string>

#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPlatformInfo.h"

namespace oxinstallclient {

// "Session"/"sClientRenamePending": "<old name>/<new name>" (neither holds a
// slash) for the answer's rename; "<old name>/<new name>/<n>" for the
// server-driven one, n being the value "Oxd"/"nCNameChangedTrigger" holds
// once the rename is counted (an absolute value, so finishing twice counts
// it once). Either name of the server-driven record may be empty.
extern const char kRenameIntentKey[];
extern const char kRenameIntentValue[];

// A record as read: the names, and for a server-driven rename its trigger.
// Not usable (to be dropped) when it is none of the two forms, as a damaged
// registry file may hold.
struct RenameRecord {
  std::string from, to;
  bool serverDriven = false;
  bool usable = false;
  unsigned long trigger = 0;
};
RenameRecord ParseRenameRecord(const std::string& record);

// Writes the record of a server-driven rename with registry; false when it
// cannot be written (its last error says why; then nothing must change).
// Names that hold a slash go in empty.
bool RecordServerRename(OXPlatformInfo& registry, const std::string& from, const std::string& to,
                        unsigned long trigger);

// What follows the rename service's change: the client's name in the
// firewall files, the rename trigger set to trigger, "Oxd"/"nFwConfigLoaded"
// 0; each step repeatable. The record stays (see ClearRenameRecord).
void CompleteServerRename(const std::string& from, const std::string& to, unsigned long trigger);

// Deletes the record.
void ClearRenameRecord();

// Finishes a rename that a killed process left, if there is one, and removes
// its record. True when such a rename was finished (the client now has its
// new name: the services must restart). A left rename that cannot be
// finished leaves the registry with the old name; its record goes too, so
// the next answer's rename starts afresh.
bool FinishInterruptedRename(OXSimLog& log);

}  // namespace oxinstallclient
