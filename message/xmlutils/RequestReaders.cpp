// The tabled request-level readers: one walk each.
#include "message/xmlutils/RequestReaders.h"

#include "message/xmlutils/FieldPath.h"

namespace XmlUtils {

using namespace path;
using OxEntities::ClientEntity;
using OxEntities::UserEntity;
using OXInstallManager::FirewallInstall;
using OXInstallManager::InstallFlags;
using OXInstallManager::OrganizationProperties;
using OXInstallManager::SIMOperationType;
using OXInstallManager::VLClientInfo;

namespace {

// Narrows to 32 bits before the cast. The value is not checked against the enumerators, so callers
// must expect an unknown one.
SIMOperationType AsOperationType(long long v) { return static_cast<SIMOperationType>(Low32(v)); }

}  // namespace

// On -1 the old guid may be gone: an absent field leaves it alone, but an empty stored text
// empties it.
int GetVLGUID(ClientSetup* message, std::string& guid) {
  return ReadText(message,
                  {ClientSetup::VelmorInfo, VLClientInfo::VelmorHostInfo, ClientEntity::GUID},
                  TextKind::AssignedFirst, guid);
}

// Unlike GetVLGUID, a -1 here leaves hostName untouched in every case, so a default set by the
// caller survives. GetVLClientName behaves the same way.
int GetVLHostName(ClientSetup* message, std::string& hostName) {
  return ReadText(message,
                  {ClientSetup::VelmorInfo, VLClientInfo::VelmorHostInfo, ClientEntity::hostName},
                  TextKind::TestedFirst, hostName);
}

int GetVLClientName(ClientSetup* message, std::string& clientName) {
  return ReadText(message,
                  {ClientSetup::VelmorInfo, VLClientInfo::VelmorHostInfo, ClientEntity::clientName},
                  TextKind::TestedFirst, clientName);
}

// A stored 0 is a successful read; -1 means that some level is absent. Only the low 32 bits are
// kept, so 0x100000005 gives 5.
int GetVLID(ClientSetup* message, int& id) {
  return ReadInt(message,
                 {ClientSetup::VelmorInfo, VLClientInfo::VelmorHostInfo, ClientEntity::halvornId},
                 Low32, id);
}

int GetVLType(ClientSetup* message, int& type) {
  return ReadInt(message,
                 {ClientSetup::VelmorInfo, VLClientInfo::VelmorHostInfo, ClientEntity::type}, Low32,
                 type);
}

// The URL sits on VelmorInfo itself, so it can be read even when VelmorHostInfo is absent. An
// empty stored URL empties the output and fails.
int GetConnectionUrl(ClientSetup* message, std::string& url) {
  return ReadText(message, {ClientSetup::VelmorInfo, VLClientInfo::connectionURL},
                  TextKind::AssignedFirst, url);
}

int GetiNetworkGateway(ClientSetup* message, std::string& gateway) {
  return ReadText(message, {ClientSetup::VelmorInfo, VLClientInfo::networkGateway},
                  TextKind::AssignedFirst, gateway);
}

int GetOperationType(ClientSetup* message, SIMOperationType& type) {
  return ReadInt(message, {ClientSetup::operationType}, AsOperationType, type);
}

// The low 32 bits are taken as signed before widening: 1033 stays 1033, but 0xFFFFFFFF becomes -1
// and so the largest unsigned long. Comparisons with a caller's id must use the same widening.
int GetlocaleID(ClientSetup* message, unsigned long& localeId) {
  return ReadInt(message, {ClientSetup::LocaleID}, SignWidened, localeId);
}

int GetUserID(ClientSetup* message, unsigned long& userId) {
  return ReadInt(message, {ClientSetup::User, UserEntity::userId}, SignWidened, userId);
}

// The return value says only whether the field was present; the answer is in remote. A stored 0
// gives 0 and false. NonZero looks at all 64 bits, so 0x100000000 is true although its low half is
// 0.
int GetRemoteClient(ClientSetup* message, bool& remote) {
  return ReadInt(message, {ClientSetup::RemoteClient}, NonZero, remote);
}

int GetXMLRequestID(ClientSetup* message, int& requestId) {
  return ReadInt(message, {ClientSetup::XMLRequestID}, Low32, requestId);
}

// Absent installFlags and an absent upgradeMode fail alike and leave upgrade unset, so the caller
// needs a default. The two flag readers below follow the same rule.
int GetUpgradeMode(ClientSetup* message, bool& upgrade) {
  return ReadInt(message, {ClientSetup::installFlags, InstallFlags::upgradeMode}, NonZero, upgrade);
}

int IsUserAuthenticationRequested(ClientSetup* message, bool& requested) {
  return ReadInt(message, {ClientSetup::installFlags, InstallFlags::userAuthenticationRequested},
                 NonZero, requested);
}

int GetRestoreOnlyAgentsMode(ClientSetup* message, bool& restoreOnly) {
  return ReadInt(message, {ClientSetup::installFlags, InstallFlags::restoreOnlyAgents}, NonZero,
                 restoreOnly);
}

int GetRolesManagerProperties(ClientSetup* message, std::string& properties) {
  return ReadText(message, {ClientSetup::installFlags, InstallFlags::rolesManagerProperties},
                  TextKind::AssignedFirst, properties);
}

// Three levels must be present: installFlags, firewallInstall and the block itself. An empty block
// fails and empties the output.
int GetiFirewallConfigBlock(ClientSetup* message, std::string& block) {
  return ReadText(message,
                  {ClientSetup::installFlags, InstallFlags::firewallInstall,
                   FirewallInstall::firewallConfigBlock},
                  TextKind::AssignedFirst, block);
}

// -1 is returned for a null message alone, so 0 does not tell whether authCode was written. An
// absent code keeps the caller's text, while an empty stored one replaces it.
int GetOrganizationAuthcode(ClientSetup* message, std::string& authCode) {
  if (message == nullptr) return -1;
  // A request without an organisation code is still a good request.
  ReadText(message, {ClientSetup::organizationProperties, OrganizationProperties::authCode},
           TextKind::AsStored, authCode);
  return 0;
}

// A null message and absent flags both read as 0, meaning no flag is set. The flag tests at the
// end rely on this and need no null check of their own.
int GetRequestFlags(ClientSetup* message) {
  return Low32(ValueOr(message, {ClientSetup::requestFlags}, 0));
}

// 0 stands for an absent type as well as a stored 0, and callers cannot tell them apart.
int GetRequestType(ClientSetup* message) {
  return Low32(ValueOr(message, {ClientSetup::requestType}, 0));
}

// Returned at its full 64 bits, unlike the neighbouring values, which are cut to 32.
long long GetJobId(ClientSetup* message) { return ValueOr(message, {ClientSetup::JobID}, 0); }

int GetSubcriptionID(ClientSetup* message) {
  return Low32(ValueOr(message, {ClientSetup::subscriptionID}, 0));
}

// Null when the message is null or the field absent. The result points at the message's own
// object, so it must not be used after the message is gone.
OXInstallManager::ClientAuthentication* GetClientAuthentication(ClientSetup* message) {
  return Reach<OXInstallManager::ClientAuthentication>(message,
                                                       {ClientSetup::ClientAuthentication});
}

bool IsBuiltinCertUsed(ClientSetup* message) {
  return (GetRequestFlags(message) & OXInstallManager::REQUEST_FLAG_BUILTIN_CERT) != 0;
}

bool IsAutoRegisteredClient(ClientSetup* message) {
  return (GetRequestFlags(message) & OXInstallManager::REQUEST_FLAG_AUTO_REGISTERED) != 0;
}

bool IsAsyncRequest(ClientSetup* message) {
  return (GetRequestFlags(message) & OXInstallManager::REQUEST_FLAG_ASYNC) != 0;
}

// Tests its own bit alone, so one request can answer true here and to the other flag tests as
// well.
bool IsClientInstallRequest(ClientSetup* message) {
  return (GetRequestFlags(message) & OXInstallManager::REQUEST_FLAG_CLIENT_INSTALL) != 0;
}

}  // namespace XmlUtils
