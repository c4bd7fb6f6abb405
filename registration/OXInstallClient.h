// The working object of the client registration engine.
//
// A caller builds one object for one piece of work, as a rule on its stack.
// The object carries one install-request message (its clientSetup), which
// its methods fill: the reply to a pushed request, or the request that the
// caller sends to the management server. The object never frees that
// message; whoever takes it through GetClientSetup owns it and frees it with
// FreeMessageObject.
//
// Every method logs through the object's own install log (file
// "OxInstallClient"). Not thread-safe; one object serves one thread.
#pragma once

#include <string>

#include "message/messages/OXInstallManagerMessages.h"
#include "platform/log/OXSimLog.h"
#include "platform/sys/OxExport.h"

class OX_API OXInstallClient {
 public:
  // A new empty install-request message.
  OXInstallClient();
  // Adopts message (a new empty one when null).
  explicit OXInstallClient(OXInstallManager::ClientSetup* message);
  // Destroys the log only: the message stays allocated.
  ~OXInstallClient();

  OXInstallClient(const OXInstallClient&) = delete;
  OXInstallClient& operator=(const OXInstallClient&) = delete;

  // Resets the object's state (not its message): status 0, skeleton not yet
  // written, first composition, log file name, no restart required.
  void Init();

  OXInstallManager::ClientSetup*& GetClientSetup() { return clientSetup; }
  bool getIsRestartReqFlag() { return restartRequired; }

  // Writes the request skeleton once per object. False only when the message
  // library cannot be initialised (lastResult holds its code).
  bool InitializeXML();

  // Describes one client (clientName, or the physical node when null) from
  // the local registry into the current composition. False only when
  // InitializeXML fails.
  bool RetrieveClientConfigFromLocalRegistry(const char* clientName, bool withVersion);

  // The client's network password in V3 form (as stored when it cannot be
  // converted). Always true.
  bool GetClientPasswordFromRegistry(std::string& password);

  // The numeric id of this machine's physical client; 0 on failure.
  unsigned long getClientId();

  // Nothing to do on this platform; true.
  bool RetrieveClientOSInfo();

  // Moves this client to the Velmor that request names (operation 39): the
  // physical client's packages and updates go into the request's first
  // composition, which is saved as the pre-image request and sent as a
  // re-registration. The reply (clientSetup) carries the outcome in
  // SimError.ErrorCode (0 sent, 1 no other Velmor named, -1 failed) with the
  // reason in ErrorString; a failed move restores the Velmor names found
  // before. True when the request went out.
  bool RegisterClientToNewHV(OXInstallManager::ClientSetup* request);

  // Methods of the description, the registration launcher and the answer
  // application that the auto-registration driver, the server switch and the
  // synchronisation call.
  bool RetrieveClientConfigWithSPInfo(bool withLaptopRole);
  bool RetrievePhysicalClientAndPackagesFromLocalRegistry(bool withVersion, bool withUpdates);
  bool getPreimageModeFile();
  bool ProcessClientInstallResponse(OXInstallManager::ClientSetup* answer, bool pushed,
                                    bool namesGiven, bool& restart);

 protected:
  // The composition that the description methods fill (made when missing).
  OXInstallManager::ClientsComposition* CurrentComposition();

  OXInstallManager::ClientSetup* clientSetup;
  OXSimLog simLog;
  bool restartRequired = false;
  int lastResult = 0;
  int compositionIndex = 0;
  bool xmlInitialized = false;
};
