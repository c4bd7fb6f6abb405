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

  // ---- Installed packages, updates and the description drivers
  // (InstalledPackages.cpp, InstalledUpdates.cpp, DescriptionDrivers.cpp;
  // registry values in docs/installed-packages.md).

  // Appends the installed packages of the local instance (ids above 0,
  // ascending) to the current composition, whatever clientName says. False
  // when InitializeXML fails or the package list cannot be read.
  bool RetrievePackageInfoFromLocalRegistry(const char* clientName);
  // Writes the installed full version and one PackagePatchInfo per recorded
  // update entry into the current composition's patchInformation. False
  // when the full version cannot be read.
  bool RetrieveUpdateInfoFromLocalRegistry();
  // Nothing to do on this platform; true.
  bool RetrieveFailoverVLSPInfo();
  // The full description with update information (every listed client on
  // the management server, else the physical client), and with
  // withLaptopRole the laptop-backup role. The result of the last
  // description step that ran.
  bool RetrieveClientConfigWithSPInfo(bool withLaptopRole);
  // Sets clientRoles.laptopBackupRole when package 1 is in the current
  // composition and "FileSystemAgent"/"nLaptopAgent" is not 0. Always true.
  bool RetrieveAgentConfigFromRegistry();
  // The physical client and its packages, optionally its update information.
  bool RetrievePhysicalClientAndPackagesFromLocalRegistry(bool withVersion, bool withUpdates);
  // Every client of the registry's client list with its packages, all into
  // the current composition. False when the list is empty or a step fails.
  bool RetrieveAllClientsAndPackagesFromLocalRegistry();
  // Whether packageId is installed on the local instance, or on the named
  // client. False also when the package list cannot be read.
  bool IsPackageInstalled(int packageId);
  bool IsPackageInstalledOnVM(const char* clientName, int packageId);
  // Appends the package to the current composition when it is installed;
  // true (nothing added) when it is not. False when there is no message.
  bool AddPackageToTheRequestMessage(int packageId);

  // ---- Registration launcher and client-information operations
  // (RegistrationLauncher.cpp, ClientInformationOperations.cpp). Each writes
  // its result into clientSetup, the reply.

  // Starts the registration helper "<home>/SIMCallWrapper" for the request
  // (operation 1: configuration check, else registration) without waiting
  // for it. True when it was started.
  bool DoLocalClientRegistration(OXInstallManager::ClientSetup* request);
  // Reply ErrorCode 0; always true.
  bool getClientTimeZoneInfo();
  // Appends a composition whose client IPList holds this machine's
  // addresses (the interface lister's, else the local host name's IPv4
  // addresses). True unless memory ran out.
  bool getRemoteIpList();
  // Loads the saved pre-image request into clientSetup (lastResult = the
  // loader's result). True when it was loaded.
  bool getPreimageModeFile();

  // Moves this client to the Velmor that request names (operation 39): the
  // physical client's packages and updates go into the request's first
  // composition, which is saved as the pre-image request and sent as a
  // re-registration. The reply (clientSetup) carries the outcome in
  // SimError.ErrorCode (0 sent, 1 no other Velmor named, -1 failed) with the
  // reason in ErrorString; a failed move restores the Velmor names, the
  // pre-image request and the firewall files found before, and a move that
  // a killed process left is undone first (registration/switch/ServerSwitchUndo.h).
  // True when the request went out.
  bool RegisterClientToNewHV(OXInstallManager::ClientSetup* request);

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
  // ignoring case. A rename that a killed process left is finished first
  // (registration/answer/ClientRenameIntent.h).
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
