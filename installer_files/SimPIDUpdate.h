// The installer's writer of the install description file (format:
// PIDFileFormat.h), for one platform kind or one application agent.
#pragma once

#include "platform/sys/OxExport.h"

extern "C" {

// Checks the install parameters of one platform kind (platformType 1
// management server, 2 MediaAgent, 4 client, 32 kind 32) or of one
// application agent (platformType 0, agentType says which), writes the
// description file configFile with the registry values this install needs,
// and with updatePID loads it with PIDWrite (wiping the registry first when
// deletePIDFirst is set, which also makes the install a fresh one). Text
// arguments may be null; the four flags are non-zero for true. The file is
// replaced atomically and readable by its owner only (it holds clear
// passwords). Returns 0 when done, else a PID_ERROR_* code
// (message/CatalogueCodes.h) or a code passed on from PIDWrite, the
// local registry or the client platform object. Logs its steps to the
// install log; passwords are never logged.
OX_API long SimPIDUpdate(const char* configFile, unsigned long platformType,
                         unsigned long agentType, const char* platformVersion,
                         const char* baseVersion, const char* targetDirectory,
                         const char* logDirectory, const char* JobDirectory,
                         const char* localHostName, const char* localClientName,
                         const char* networkPassword, const char* velmorHostName,
                         const char* sqlUserName, const char* sqlPassword, const char* sqlDomain,
                         int changeNetPassword, int velmorOverride, int updatePID,
                         int deletePIDFirst);

}  // extern "C"
