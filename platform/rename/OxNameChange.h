// OxNameChange: the rename service. One object collects the changes of one
// rename (set* calls), then carries them out together (doNameChange).
//
// An object is made for one of two roles:
//   - the management server (forVelmor true): its host name, GUID and
//     display (client) name, kept in "Velmor"/"sVLHOSTNAME", "sVLGUID" and
//     "sVLCLIENTNAME". A host or display name change also renames the old
//     name in the firewall files (OxFwClient::changeClientNameInFiles).
//   - a client of this machine (forVelmor false; the client named at
//     construction, the physical machine when none is named): its display
//     name (the client is renamed in the registry, OXPlatformInfo::
//     renameClientName), its host name ("Machines/<client>"/"sHOSTNAME"),
//     and the names and heap limits of its web server, kept under key
//     "WebServer" as "sCLIENTNAME", "sHOSTNAME", "nJVMMAX" and "nJVMMIN".
//     After setOptWebServerNameChange(true), setOptHostName and
//     setOptDisplayName name the web server instead of the client.
//
// The set* calls return 1 when the change is registered and 0 when it is
// refused: an empty name, a name with a blank or a control character, a
// heap limit below 1, a change the role does not have (a GUID for a client;
// the web server or heap limits for the management server), or a display
// name change whose current name is not the object's client. getErrorMsg
// says why. The second text of setOptHostName and setVLGUID and the second
// number of the heap limits are accepted for the callers' signature and
// not used.
//
// doNameChange carries out the registered changes in this order: client
// display name (rename), client host name, web server values; for the
// management server host name, GUID, display name. It stops at the first
// failure with false and getErrorMsg set; changes made before stay made.
// With nothing registered it does nothing and returns true. Registered
// changes are dropped after the call, whatever its result.
//
// Tests can make the service refuse options or fail (oxnamechange::testing).
// One object serves one thread.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

class OX_API OxNameChange {
 public:
  OxNameChange(bool forVelmor, const char* client);
  ~OxNameChange();
  OxNameChange(const OxNameChange&) = delete;
  OxNameChange& operator=(const OxNameChange&) = delete;

  int setOptHostName(const char* newHostName, const char* unused);
  // currentName null: the object's client.
  int setOptDisplayName(const char* newName, const char* currentName);
  int setVLGUID(const char* newGuid, const char* unused);
  int setOptWebServerNameChange(bool on);
  int setOptJvmMax(int megabytes, int unused);
  int setOptJvmMin(int megabytes, int unused);

  // The argument is accepted for the callers' signature and not used.
  bool doNameChange(bool unused);

  // The text of the last refusal or failure, "" when none.
  const char* getErrorMsg() const { return errorMsg.c_str(); }

  // Makes the console's "OEM.properties" in consoleDirectory name newHost:
  // the line of the property "ServerName" gets the new value (the line is
  // added at the end when there is none). The file is replaced atomically
  // and keeps its permission bits. Non-zero on success; 0, file unchanged,
  // when the file does not exist or cannot be rewritten, or the host name
  // is not usable (see above, and no backslash).
  int _updateGUIOEMPropertiesFile(const char* consoleDirectory, const char* newHost);

 private:
  int refuse(unsigned option, const std::string& why);
  bool fail(const std::string& why);
  int accept(unsigned option, const char* value, std::string& slot);
  bool changeVelmor();
  bool changeClient();
  static bool consoleFailureSet();

  bool forVelmor;
  std::string client;
  std::string errorMsg;
  bool webServerMode = false;
  unsigned pending = 0;
  std::string hostName;
  std::string displayName;
  std::string guid;
  std::string webDisplayName;
  std::string webHostName;
  int jvmMax = 0;
  int jvmMin = 0;
};
