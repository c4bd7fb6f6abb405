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

#include "message/messages/AppMessages.h"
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

  // ---- Applying what the management server says about this client
  // (docs/answer-application.md).
  // Applies a registration answer (null: none could be loaded) to this
  // machine and records the outcome in the registration state values.
  // pushed: the server pushed it; namesGiven: the registration was asked
  // for under given names. restart becomes true when the local services
  // must be restarted (never false). True when the answer was processed.
  bool ProcessClientInstallResponse(OXInstallManager::ClientSetup* answer, bool pushed,
                                    bool namesGiven, bool& restart);
  // Renames the local client in the registry and in the firewall files
  // ("FwConfig.txt", "FwConfigInstall.txt": lines that begin with the old
  // name and a blank). True when renamed or when the names are equal
  // ignoring case.
  bool renameClientName(const char* oldName, const char* newName);
  // Stores the identities a dock request assigns (the server's names and
  // GUID, this client's names, GUID and password). True when stored.
  bool DockClient(OXInstallManager::ClientSetup* request);
  // Takes the version and client properties of the server's description
  // into the own one (read first). 0 merged, -1 a required part is missing
  // (nothing changed).
  int MergeClientConfigs(OXInstallManager::ClientSetup* description);
  // True when the two describe the same operating system (type, subtype,
  // platform type and version, ignoring case).
  bool CompareOsInformation(App::OperatingSystem first, App::OperatingSystem second);
  // Applies the renames of the server and of this client that request
  // carries, then its password and job results directory. True when all
  // succeeded (reply ErrorCode 0); after a failure the reply carries
  // ErrorCode 0x0400015B.
  bool setClientInfo(OXInstallManager::ClientSetup* request);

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
