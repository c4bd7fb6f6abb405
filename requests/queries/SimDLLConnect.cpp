#include "requests/queries/SimDLLConnect.h"

#include <cstring>

#include "message/EntryGuard.h"
#include "platform/log/EvDebug.h"
#include "platform/registry/OXPI_Base.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/session/SessionErrors.h"

namespace {

const char kServerLibrary[] = "sLNSIMSERVER";
const char kClientLibrary[] = "sLNSIM";
const char kEntry[] = "sLPSIMCINST";
// The session's own time-out for the attach: its default.
const int kAttachTimeout = -1;

bool HasText(const char* text) { return text != nullptr && *text != '\0'; }

void CopyBounded(char* target, size_t size, const char* text) {
  std::memset(target, 0, size);
  std::strncpy(target, text, size);
}

// The attach every connect call makes; false with connection.lastError set.
bool Attach(SimDLLConnect& connection, const char* host, const char* library, bool debugLine) {
  if (host == nullptr) {
    connection.lastError = SimDLLConnect::kNoVelmorHost;
    return false;
  }
  oxsExecuteRemoteDllType block;
  std::memset(&block, 0, sizeof block);
  CopyBounded(block.library, sizeof block.library, library);
  CopyBounded(block.entry, sizeof block.entry, kEntry);
  block.jobId = connection.getJobId();
  bool closed = false;
  // Starts as a failure, because an exception inside the guard skips the assignment: without this
  // start value such an attach could count as done.
  CRyError error = oxnet::MakeSessionError(oxnet::kSessionErrIo);
  // Whatever fails unexpectedly is an attach that did not happen.
  oxguard::GuardedVoid("SimDLLConnect", [&] {
    error = connection.Attach_RemoteDLL(host, block, connection.clientName.c_str(), kAttachTimeout,
                                        closed);
  });
  if (!error.IsError()) return true;
  uint32_t code = oxnet::SessionCodeOf(error);
  // Only the plain dllConnect asks for this line; the pre-install calls fail without it.
  if (debugLine) {
    EvDebug debug;
    debug.debug("In sim call COxNetwork::attach failed to system [%s] with error: [%lu] %s", host,
                static_cast<unsigned long>(code), error.AsString());
  }
  // A refused attach keeps a code of its own; every other session error becomes kAttachFailed.
  connection.lastError = code == oxnet::kSessionErrAttachRefused ? SimDLLConnect::kAttachRefused
                                                                 : SimDLLConnect::kAttachFailed;
  return false;
}

// The object overloads: the Velmor that the platform object names.
bool ConnectTo(SimDLLConnect& connection, OXPI_PlatformBase* platform, bool preInstall) {
  if (platform == nullptr) {
    connection.lastError = SimDLLConnect::kNoVelmorHost;
    return false;
  }
  const char* host = platform->getVelmorHostName();
  if (host == nullptr) {
    connection.lastError = platform->getLastError();
    return false;
  }
  // The number 1 picks opposite libraries in the two forms: as the kind given to dllConnect it
  // selects the server library, as the platform type of the two-argument pre-install form the
  // client library.
  return preInstall ? connection.dllConnectPreInstall(host, platform->getClassPIDPlatformType())
                    : connection.dllConnect(host, 1, platform->getClassPIDPlatformType());
}

}  // namespace

SimDLLConnect::SimDLLConnect() {
  // Without a focus the client name is not looked up, and a later attach passes it on as it is.
  if (!HasText(OXPI_Focus::getFocus())) return;
  OXPlatformInfo registry;
  OXPI_Base base;
  // The type is tested as a set of bits, so a machine that is a Velmor among other things also
  // takes this branch. If the Velmor's client name is not found, the physical name is not tried:
  // the else belongs to this outer test.
  if ((base.getPlatformType() & OX_PLATFORM_VELMOR) != 0) {
    char name[256] = {0};
    if (registry.findVelmorClientName(name, sizeof name) != 0) clientName = name;
  } else if (const char* physical = registry.getPhysicalMachine()) {
    clientName = physical;
  }
}

SimDLLConnect::~SimDLLConnect() = default;

unsigned long SimDLLConnect::getJobId() const { return static_cast<unsigned long>(jobId); }

void SimDLLConnect::setRemotePlatformType(unsigned long type) { remotePlatformType = type; }

bool SimDLLConnect::dllConnect(const char* host, unsigned long kind, unsigned long) {
  return Attach(*this, host, kind == 1 ? kServerLibrary : kClientLibrary, true);
}

bool SimDLLConnect::dllConnectPreInstall(const char* host, unsigned long platformType) {
  if (host == nullptr) {
    lastError = kNoVelmorHost;
    return false;
  }
  // Comes after the null check, so a call without a host leaves the method unchanged, and before
  // the attach, which is to run under it.
  SetAuthenticationMethod(AUTH_TYPE_PREINSTALL);
  return Attach(*this, host, platformType == 1 ? kClientLibrary : kServerLibrary, false);
}

// The kind alone picks the library here; the unnamed second argument is ignored.
bool SimDLLConnect::dllConnectPreInstall(const char* host, unsigned long, unsigned long kind) {
  if (host == nullptr) {
    lastError = kNoVelmorHost;
    return false;
  }
  SetAuthenticationMethod(AUTH_TYPE_PREINSTALL);
  return Attach(*this, host, kind == 1 ? kServerLibrary : kClientLibrary, false);
}

bool SimDLLConnect::dllConnectPreInstallNetware(const char* host, unsigned long platformType) {
  return dllConnectPreInstall(host, platformType);
}

bool SimDLLConnect::dllConnect(OXPI_PlatformBase* platform) {
  return ConnectTo(*this, platform, false);
}

bool SimDLLConnect::dllConnect(OXPI_ApplicationAgentBase* platform) {
  return ConnectTo(*this, platform, false);
}

bool SimDLLConnect::dllConnectPreInstall(OXPI_PlatformBase* platform) {
  return ConnectTo(*this, platform, true);
}

bool SimDLLConnect::dllConnectPreInstall(OXPI_ApplicationAgentBase* platform) {
  return ConnectTo(*this, platform, true);
}

bool SimDLLConnect::getVelmorConnection(bool preInstall, unsigned long platform) {
  OXPI_PlatformBase platformObject(platform);
  const char* focus = OXPI_Focus::getFocus();
  platformObject.setFocus(HasText(focus) ? focus : nullptr);
  if (platformObject.invalidOXPlatform() != 0) {
    lastError = kNoVelmorConnection;
    return false;
  }
  setRemotePlatformType(1);
  bool connected = preInstall ? dllConnectPreInstall(&platformObject) : dllConnect(&platformObject);
  if (!connected) {
    // Replaces the finer cause set further down, so callers of this method see one code whether
    // the host name was missing or the attach was refused.
    lastError = kNoVelmorConnection;
    return false;
  }
  return true;
}
