// The record of a client rename in progress, which makes the rename's
// separate writes (the registry's key folders, the node name, the firewall
// files) one change that survives a kill: the record is written before the
// first of them and removed after the last, and whoever finds it left over
// does the rename again, every step of which is repeatable.
#pragma once

#include "platform/log/OXSimLog.h"

namespace oxinstallclient {

// "Session"/"sClientRenamePending": "<old name>/<new name>" (neither holds a
// slash).
extern const char kRenameIntentKey[];
extern const char kRenameIntentValue[];

// Finishes a rename that a killed process left, if there is one, and removes
// its record. True when such a rename was finished (the client now has its
// new name: the services must restart). A left rename that cannot be
// finished leaves the registry with the old name; its record goes too, so
// the next answer's rename starts afresh.
bool FinishInterruptedRename(OXSimLog& log);

}  // namespace oxinstallclient
