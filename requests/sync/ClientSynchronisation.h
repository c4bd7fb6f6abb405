// Keeping the Velmor's picture of this machine current: the client's
// description, its installed packages and the Velmor's client list.
//
// Each call builds one request from the local registry, sends it with
// ProcessClientSetupRequest and records in the registry what was reported
// ("Base"/"sOS_VER", "sOS_VER_DETAIL"; "Installer/Subsystems"/"nPackageSum"),
// so the next call sends only when something changed. Nothing is written
// without a good answer. Runs on the caller's thread, which the waits for a
// pending registration block (on the platform clock).
#pragma once

#include <list>
#include <string>

#include "platform/sys/OxExport.h"

extern "C" {

// The client's description with its operating-system and glibc versions,
// binary set and the instance's other clients (operation 21), sent when
// overwrite is set or the versions differ from those last reported. 0 sent
// and accepted or nothing to send; -1 no description or no good answer.
OX_API int SynchClientInfo(bool overwrite);

// The installed packages (operation 16), sent on a client when their
// fingerprint (the sum of the package ids) differs from "nPackageSum" (0,
// missing or not a number: always; -1: never); always on the Velmor. Waits
// while a pre-image registration is pending ("Session"/"nAutoRegister" 1),
// 19 times 30 seconds at most. 0 unless the description cannot be built (-1).
OX_API int SynchInstalledPackages();

// Nothing to report on this platform: 1.
OX_API int SyncRebootConditionWithVLDB(long long clientId);

}  // extern "C"

// Asks the Velmor for its clients (operation 15) and appends their names to
// list, filtered by operating-system family: 0 all, 1 "Windows", 2 "Unix",
// 3 "Netware", any other none. instance: moves the process to it unless
// empty. 0, also without a good answer; -1 when the local description cannot
// be built or list is null.
OX_API int GetAllClients(std::list<std::string>* list, unsigned int family, const char* instance);
