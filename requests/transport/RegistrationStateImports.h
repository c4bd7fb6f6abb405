// The registration-state helpers the transport routes by (this host the
// Velmor or a remote client, and the in-process server entry).
#pragma once

#include "message/messages/OXInstallManagerMessages.h"
#include "platform/sys/OxExport.h"

extern "C" {
// True when this machine is not the Velmor (the argument is not used).
OX_API bool IsRemoteClient(bool requestFromLocal);
// The in-process server entry; -1 on this platform, the answer untouched.
OX_API int InvokeProcessClientSetupRequestOnServer(OXInstallManager::ClientSetup* request,
                                                   OXInstallManager::ClientSetup** answer);
}
