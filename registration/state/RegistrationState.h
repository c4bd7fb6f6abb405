// The facts the registration road needs about this machine, exported under
// plain names for the product's other programs.
#pragma once

#include <string>

#include "message/messages/OXInstallManagerMessages.h"
#include "platform/sys/OxExport.h"

extern "C" {

// Not available on this platform: always -1, response untouched.
OX_API int InvokeProcessClientSetupRequestOnServer(OXInstallManager::ClientSetup* request,
                                                   OXInstallManager::ClientSetup** response);

// Never the active node of a clustered management server on this platform.
OX_API bool IsActiveNodeOfVelmor();

// True when this machine is not the management server (also when no
// instance is current). The argument is not used.
OX_API bool IsRemoteClient(bool unused);

// True when the client is registered ("Session"/"nChatterFlag" 0 or
// missing). wait: look up to 20 times, 30 seconds apart.
OX_API bool IsClientRegistered(bool wait);

// Fills the empty ones of the two names from the local host name (the
// display name is its first label unless that is a short number). False,
// both untouched, when the local host name is unknown.
OX_API bool GetLocalClientNames(std::string& displayName, std::string& hostName);

// The pre-image request file: "Session"/"sPreImageFile", else
// "<home>/temp/PreImageModeFile.xml".
OX_API void getPreimageModeFileFullPath(std::string& path);

namespace oxstate {
// The same path without the log line for a missing "sPreImageFile": for the
// checks that run at every tick (is a record of a killed change left beside
// the file?), where the default path is the ordinary case, not a fault.
void PreimageModeFilePathQuietly(std::string& path);
}  // namespace oxstate

// Decrypts the database password handed over in OX_DB_ACCESS (in the
// instance named by PEMBRO_INST, when set) into out: at most outLength - 1
// characters, terminated. False, out untouched, when there is none or it
// cannot be decrypted.
OX_API bool DecryptPassword(char* out, unsigned long outLength);

}  // extern "C"
