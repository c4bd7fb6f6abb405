// Tests only: replaces the dispatcher that the receiver hands each install
// request to, so a test can present the receiver with what the session never
// delivers (a request that cannot be rendered). Not for production callers.
#pragma once

#include "message/messages/OXInstallManagerMessages.h"
#include "platform/sys/OxExport.h"

namespace oxreceiver {

using RequestDispatcher = int (*)(OXInstallManager::ClientSetup* request,
                                  OXInstallManager::ClientSetup** response, bool* restart);

// Null goes back to ProcessClientSetupRequestOnClient. Returns the dispatcher
// it replaced. Thread-safe.
OX_API RequestDispatcher OverrideRequestDispatcherForTesting(RequestDispatcher dispatcher);

}  // namespace oxreceiver
