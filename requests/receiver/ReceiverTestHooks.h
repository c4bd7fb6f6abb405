// Tests only: replaces the dispatcher that the receiver hands each install
// request to, so a test can present the receiver with what the session never
// delivers (a request that cannot be rendered). Not for production callers;
// not exported, so tests reach it by linking the layers' object code.
#pragma once

#include "message/messages/OXInstallManagerMessages.h"

namespace oxreceiver {

using RequestDispatcher = int (*)(OXInstallManager::ClientSetup* request,
                                  OXInstallManager::ClientSetup** response, bool* restart);

// Null goes back to ProcessClientSetupRequestOnClient. Returns the dispatcher
// it replaced. Thread-safe.
RequestDispatcher OverrideRequestDispatcherForTesting(RequestDispatcher dispatcher);

}  // namespace oxreceiver
