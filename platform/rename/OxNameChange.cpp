/*
 * Collects changes as bits in pending, with their values in members, and writes them to the
 * registry in one go. A setter that accepts a value sets its bit; one that refuses leaves earlier
 * registrations alone. doNameChange picks changeVelmor or changeClient by role, and these test the
 * bits in a fixed order, so the order of the setter calls matters only for
 * setOptWebServerNameChange, which decides where later names go. The fault settings are shared by
 * the whole process under one mutex.
 */
#include "platform/rename/OxNameChange.h"

#include <mutex>

#include "platform/firewall/OxFwClient.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/rename/OxNameChangeTestHooks.h"

using namespace oxnamechange::testing;  // NOLINT: the option bits

namespace {

const char kVelmorKey[] = "Velmor";
const char kWebServerKey[] = "WebServer";
// The management server's names before one is assigned.
const char kUnassigned[] = "@@VELMOR@@";

std::mutex& FaultLock() {
  static std::mutex lock;
  return lock;
}
Faults& CurrentFaults() {
  static Faults faults;
  return faults;
}
// Hands out a copy made under the lock, so a caller works with one consistent set even while
// SetFaults runs. CurrentFaults does not lock by itself; its callers must hold FaultLock.
Faults ReadFaults() {
  std::lock_guard<std::mutex> hold(FaultLock());
  return CurrentFaults();
}

bool UsableName(const char* name, std::string* why) {
  if (name == nullptr || *name == '\0') {
    *why = "the name is empty";
    return false;
  }
  // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, pass. As signed chars they
  // would be negative and count as blanks. "a b" is refused at its 0x20.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    if (*p <= ' ' || *p == 0x7F) {
      *why = std::string("the name [") + name + "] holds a blank or a control character";
      return false;
    }
  }
  return true;
}

const char* OptionName(unsigned option) {
  switch (option) {
    case kHostName:
      return "host name";
    case kDisplayName:
      return "display name";
    case kGUID:
      return "GUID";
    case kWebServerNameChange:
      return "web server name change";
    case kWebServerDisplayName:
      return "web server display name";
    case kWebServerHostName:
      return "web server host name";
    case kJvmMax:
      return "maximum heap size";
    case kJvmMin:
      return "minimum heap size";
    default:
      return "change";
  }
}

}  // namespace

void oxnamechange::testing::SetFaults(const Faults& faults) {
  std::lock_guard<std::mutex> hold(FaultLock());
  CurrentFaults() = faults;
}

bool OxNameChange::consoleFailureSet() { return ReadFaults().failConsole; }

OxNameChange::OxNameChange(bool velmorRole, const char* clientName)
    : forVelmor(velmorRole), client(clientName != nullptr ? clientName : "") {}

OxNameChange::~OxNameChange() = default;

// Returns 0 so that a setter can return the call directly. pending is not touched, so changes
// registered before still go ahead.
int OxNameChange::refuse(unsigned option, const std::string& why) {
  errorMsg = std::string("Refused the ") + OptionName(option) + ": " + why;
  return 0;
}

// Unlike refuse, this also drops what is registered: after a failed run the caller has to set the
// changes again.
bool OxNameChange::fail(const std::string& why) {
  errorMsg = why;
  pending = 0;
  return false;
}

// Registers a named change after the checks every change has.
int OxNameChange::accept(unsigned option, const char* value, std::string& slot) {
  const Faults faults = ReadFaults();
  if (((forVelmor ? faults.refuseVelmor : faults.refuseClient) & option) != 0) {
    return refuse(option, "refused by the service");
  }
  std::string why;
  if (!UsableName(value, &why)) return refuse(option, why);
  // The text is copied, so the caller's buffer is not needed after the setter. A second call for
  // the same option overwrites the first, and the last accepted value is the one written.
  slot = value;
  pending |= option;
  return 1;
}

int OxNameChange::setOptHostName(const char* newHostName, const char*) {
  if (!forVelmor && webServerMode) return accept(kWebServerHostName, newHostName, webHostName);
  return accept(kHostName, newHostName, hostName);
}

int OxNameChange::setOptDisplayName(const char* newName, const char* currentName) {
  if (!forVelmor && webServerMode) return accept(kWebServerDisplayName, newName, webDisplayName);
  // A client left empty at construction is settled only in changeClient, so until then there is
  // nothing to compare and any current name passes. The comparison is exact, case included.
  if (!forVelmor && currentName != nullptr && !client.empty() && client != currentName) {
    return refuse(kDisplayName, std::string("the current name [") + currentName +
                                    "] is not the client [" + client + "]");
  }
  return accept(kDisplayName, newName, displayName);
}

int OxNameChange::setVLGUID(const char* newGuid, const char*) {
  if (!forVelmor) return refuse(kGUID, "a client's GUID is not renamed");
  return accept(kGUID, newGuid, guid);
}

int OxNameChange::setOptWebServerNameChange(bool on) {
  if (forVelmor) return refuse(kWebServerNameChange, "the management server has no web server");
  if ((ReadFaults().refuseClient & kWebServerNameChange) != 0) {
    return refuse(kWebServerNameChange, "refused by the service");
  }
  // Only switches the mode and sets no bit, so doNameChange with nothing else registered writes
  // nothing. Names registered earlier keep their slot, and the mode stays on after doNameChange
  // until it is switched off.
  webServerMode = on;
  return 1;
}

int OxNameChange::setOptJvmMax(int megabytes, int) {
  if (forVelmor) return refuse(kJvmMax, "the management server has no web server");
  if ((ReadFaults().refuseClient & kJvmMax) != 0) return refuse(kJvmMax, "refused by the service");
  if (megabytes < 1) return refuse(kJvmMax, "a heap size must be at least 1");
  jvmMax = megabytes;
  pending |= kJvmMax;
  return 1;
}

int OxNameChange::setOptJvmMin(int megabytes, int) {
  if (forVelmor) return refuse(kJvmMin, "the management server has no web server");
  if ((ReadFaults().refuseClient & kJvmMin) != 0) return refuse(kJvmMin, "refused by the service");
  if (megabytes < 1) return refuse(kJvmMin, "a heap size must be at least 1");
  jvmMin = megabytes;
  pending |= kJvmMin;
  return 1;
}

bool OxNameChange::doNameChange(bool) {
  if (pending == 0) return true;
  const Faults faults = ReadFaults();
  // Tested before any write, so a set fault leaves the registry and files as they were. It strikes
  // only when the mask shares a bit with pending.
  if (((forVelmor ? faults.failVelmor : faults.failClient) & pending) != 0) {
    return fail("The name change failed (fault set for testing)");
  }
  const bool done = forVelmor ? changeVelmor() : changeClient();
  pending = 0;
  return done;
}

bool OxNameChange::changeVelmor() {
  OXPlatformInfo registry;
  struct Change {
    unsigned option;
    const char* value;
    const std::string* text;
    bool inFirewallFiles;
  };
  const Change changes[] = {{kHostName, "sVLHOSTNAME", &hostName, true},
                            {kGUID, "sVLGUID", &guid, false},
                            {kDisplayName, "sVLCLIENTNAME", &displayName, true}};
  // The files follow first and the stored name comes last: a process killed
  // in between leaves the old name stored, so the next rename to the same
  // name does it again, and the files, whose words already read the new name,
  // stay as they are. Stored first, the next rename would find nothing to do
  // and the files would keep the old name.
  for (const Change& change : changes) {
    if ((pending & change.option) == 0) continue;
    std::string old;
    registry.getString(kVelmorKey, change.value, &old);
    // The files are touched only when there is a real old name to look for. With "srv1" stored and
    // "srv2" wanted they are changed; with nothing, the placeholder or "srv2" itself stored, only
    // the registry is written.
    const bool inFiles =
        change.inFirewallFiles && !old.empty() && old != kUnassigned && old != *change.text;
    if (inFiles) OxFwClient::changeClientNameInFiles(old.c_str(), change.text->c_str());
    if (registry.setString(kVelmorKey, change.value, change.text->data(), change.text->size()) ==
        0) {
      const std::string why = registry.getLastErrorMsg();
      // Turns the files back so that they agree with the name still stored. Only this change is
      // undone; those from earlier turns of the loop stay made.
      if (inFiles) OxFwClient::changeClientNameInFiles(change.text->c_str(), old.c_str());
      return fail(std::string("Failed to store the management server's ") +
                  OptionName(change.option) + ": " + why);
    }
  }
  return true;
}

bool OxNameChange::changeClient() {
  OXPlatformInfo registry;
  if (client.empty()) {
    const char* physical = registry.getPhysicalMachine();
    if (physical == nullptr) return fail("No client to rename: the physical machine is not set");
    // Kept in the member, so later calls on this object, including the current name check in
    // setOptDisplayName, use this name.
    client = physical;
  }
  if ((pending & kDisplayName) != 0 && displayName != client) {
    // A rename done already (the same request sent again after a kill)
    // succeeds, so the changes registered after it are made.
    if (registry.renameClientName(client.c_str(), displayName.c_str()) == 0) {
      return fail("Failed to rename client [" + client + "] to [" + displayName +
                  "]: " + registry.getLastErrorMsg());
    }
    // From here on the client goes by its new name: after "a" is renamed to "b", the host name
    // below is stored for "b". This is why the rename comes first.
    client = displayName;
  }
  if ((pending & kHostName) != 0 &&
      registry.setClientHostName(client.c_str(), hostName.c_str()) == 0) {
    return fail("Failed to store host name [" + hostName + "] of client [" + client +
                "]: " + registry.getLastErrorMsg());
  }
  struct Text {
    unsigned option;
    const char* value;
    const std::string* text;
  };
  for (const Text& item : {Text{kWebServerDisplayName, "sCLIENTNAME", &webDisplayName},
                           Text{kWebServerHostName, "sHOSTNAME", &webHostName}}) {
    if ((pending & item.option) != 0 &&
        registry.setString(kWebServerKey, item.value, item.text->data(), item.text->size()) == 0) {
      return fail(std::string("Failed to store the ") + OptionName(item.option) + ": " +
                  registry.getLastErrorMsg());
    }
  }
  struct Number {
    unsigned option;
    const char* value;
    int number;
  };
  for (const Number& item :
       {Number{kJvmMax, "nJVMMAX", jvmMax}, Number{kJvmMin, "nJVMMIN", jvmMin}}) {
    // The setters let in nothing below 1, so the cast to unsigned long keeps the value. A limit
    // that was never set is 0, but its clear bit keeps it from being written.
    if ((pending & item.option) != 0 &&
        registry.setNumber(kWebServerKey, item.value, static_cast<unsigned long>(item.number)) ==
            0) {
      return fail(std::string("Failed to store the ") + OptionName(item.option) + ": " +
                  registry.getLastErrorMsg());
    }
  }
  return true;
}
