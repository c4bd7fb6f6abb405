// The record of a switch to other Velmor names in progress, which makes the
// switch's separate writes (the two names, each followed by the firewall
// daemon's name change in its files, the console's properties file, the
// pre-image request, the firewall block) one change that survives a kill.
//
// NeedToRegisterToDifferentVL writes it before its first write and deletes it
// after its last, before the request is sent (the send applies the new
// Velmor's answer, which comes back here). It holds everything the switch
// writes, so whoever finds it left over does the switch again, every step of
// which is repeatable: it rolls forward. A move of RegisterClientToNewHV has
// its own undo record (ServerSwitchUndo.h), which rolls back and wins: a
// killed move's undo drops this record too.
#pragma once

#include "platform/log/OXSimLog.h"

namespace oxswitch {

// "Velmor"/"sVLSwitchPending".
extern const char kSwitchPendingKey[];
extern const char kSwitchPendingValue[];

// Settles what a killed process left before the Velmor names are used: a
// move of RegisterClientToNewHV that it left is rolled back (with the record
// of the switch inside it); then, unless a move is under way, a switch that
// it left is finished and its record deleted. True when a switch was
// finished.
bool FinishInterruptedSwitch(OXSimLog& log);

// Deletes the record without finishing it (the undo of a killed move).
void DropInterruptedSwitch();

}  // namespace oxswitch
