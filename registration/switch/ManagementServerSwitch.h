// Changing this machine's link to its management server (the Velmor): the
// stored Velmor names, the firewall configuration, and the move to another
// Velmor, which saves the message as the pre-image request and hands it to
// the auto-registration driver.
//
// All calls run on the caller's thread and take no lock.
#pragma once

#include "message/messages/OXInstallManagerMessages.h"
#include "platform/sys/OxExport.h"

// Flags of NeedToRegisterToDifferentVL.
enum NeedRegisterFlags : unsigned long {
  // After a move to another Velmor, send the registration request.
  NEED_REGISTER_SEND_REQUEST = 1,
  // After the name steps, only refresh the firewall configuration.
  NEED_REGISTER_FIREWALL_ONLY = 2,
  // After a move, send the request as a re-registration (sends without bit 1 too).
  NEED_REGISTER_REREGISTER = 4,
};

extern "C" {

// Compares the Velmor that message names with the stored one
// ("Velmor"/"sVLCLIENTNAME", "sVLHOSTNAME"; "@@VELMOR@@" = not yet assigned),
// stores new names and, on a move, saves message (operation type set to 0)
// as the pre-image request, refreshes the firewall configuration and sends
// the request. Results: 0 done (firewall-only: nothing to refresh); 1 no
// move (same host ignoring case, or a first assignment); 2 firewall-only:
// refreshed; -1 a name, the pre-image file, the firewall files or the send
// failed; -20 firewall-only: the configuration could not be reloaded.
OX_API int NeedToRegisterToDifferentVL(OXInstallManager::ClientSetup* message, unsigned long flags);

// Empties both stored Velmor names and deletes the first firewall
// configuration file that exists. Always true.
OX_API bool ClearVLConnectionInfo();

}  // extern "C"
