// The tabled client-composition readers: a lookup, then one walk each.
#include "message/xmlutils/CompositionReaders.h"

#include "message/xmlutils/FieldPath.h"

namespace XmlUtils {

using namespace path;
using App::Client;
using App::ClientInfo;
using OxEntities::ClientEntity;
using OXInstallManager::CommonInfo;
using OXInstallManager::FileSystem;
using OXInstallManager::MetricsReportingInfo;
using OXInstallManager::PatchInformation;
using OXInstallManager::SIMError;
using OXInstallManager::SIMOperationType;
using OXInstallManager::UserActivationInfo;

namespace {

// Converter that ReadInt applies to the stored number. The cast doesn't check the value against
// the enumerators, so a caller can receive a number that has no name in SIMOperationType and needs
// a default branch.
SIMOperationType AsOperationType(long long v) { return static_cast<SIMOperationType>(Low32(v)); }

// Common first half of the GUID and password readers. It stops at the client and not at its
// clientEntity, because the password hangs on the client itself. Null means that a level was
// missing, which the callers turn into -1.
Client* ClientOf(ClientsComposition* composition) {
  return Reach<Client>(composition, {ClientsComposition::clientInfo, ClientInfo::client});
}

}  // namespace

// The readers below that take a message and an index all come through here, directly or through
// another overload, so they share one rule for a bad index. The result points into the message's
// vector: growing or shrinking that list can leave the pointer dangling.
ClientsComposition* GetClientComposition(ClientSetup* message, unsigned long index) {
  std::vector<ClientsComposition>* list =
      ReachList<ClientsComposition>(message, {ClientSetup::clientComposition});
  // The null test has to come first, since the size is read through the pointer. With three
  // elements, index 2 is the last one accepted and 3 gives null. The index is unsigned, so a
  // negative number passed by a caller turns into a huge one and also ends here.
  if (list == nullptr || index >= list->size()) return nullptr;
  return &(*list)[index];
}

// Null when the composition has no components. The storage policy, subclient policy and plan
// readers pass this result straight on and leave it to the Components overload to answer -1.
Components* GetComponents(ClientsComposition* composition) {
  return Reach<Components>(composition, {ClientsComposition::components});
}

// Walks three levels down and gives null if one of them is absent, so a caller can't tell which
// level was missing.
ClientEntity* GetClientEntity(ClientsComposition* composition) {
  return Reach<ClientEntity>(
      composition, {ClientsComposition::clientInfo, ClientInfo::client, Client::clientEntity});
}

int GetPackageList(ClientSetup* message, unsigned long index,
                   std::vector<PackageInformation>*& packages) {
  // The lookup result is passed on untested: for a null composition the walk in the other overload
  // finds no list, and the answer is -1.
  return GetPackageList(GetClientComposition(message, index), packages);
}

// The declared type of the second argument picks this overload over the one that collects ids into
// a vector of int, so a caller needs a variable of exactly this pointer type.
int GetPackageList(ClientsComposition* composition, std::vector<PackageInformation>*& packages) {
  std::vector<PackageInformation>* list = ReachList<PackageInformation>(
      composition, {ClientsComposition::components, Components::packageInfo});
  if (list == nullptr) return -1;
  // Assigned only after the null test, so on -1 the caller's pointer keeps its earlier value and
  // must not be taken for a result.
  packages = list;
  return 0;
}

// Hands out the message's own object, so a change made through the pointer changes the message.
// Use this to reach fields such as packagePatches, which the two version readers don't return.
int GetPatchInformation(ClientsComposition* composition, PatchInformation*& patch) {
  PatchInformation* found =
      Reach<PatchInformation>(composition, {ClientsComposition::patchInformation});
  if (found == nullptr) return -1;
  patch = found;
  return 0;
}

// Walks from the composition through userActivationInfo and not through clientInfo, so the entity
// found is a different one from that of GetClientEntity.
int GetReassociateLaptop(ClientSetup* message, unsigned long index, ClientEntity*& laptop) {
  ClientEntity* found = Reach<ClientEntity>(
      GetClientComposition(message, index),
      {ClientsComposition::userActivationInfo, UserActivationInfo::reassociateLaptop});
  if (found == nullptr) return -1;
  laptop = found;
  return 0;
}

int GetClientID(ClientSetup* message, unsigned long index, unsigned long& id) {
  ClientsComposition* composition = GetClientComposition(message, index);
  // A failed lookup must answer before the inner overload is called; otherwise the inner result, 0
  // or -1, is returned unchanged. The other index overloads written this way follow the same
  // pattern.
  return composition == nullptr ? -1 : GetClientID(composition, id);
}

// Needs the id itself to be present, not just the entity, so a missing id gives -1 and not 0. The
// conversion drops the upper half of the stored number: 0x100000005 is read as 5.
int GetClientID(ClientsComposition* composition, unsigned long& id) {
  return ReadInt(composition,
                 {ClientsComposition::clientInfo, ClientInfo::client, Client::clientEntity,
                  ClientEntity::clientId},
                 SignWidened, id);
}

int GetClientName(ClientSetup* message, unsigned long index, std::string& name) {
  ClientsComposition* composition = GetClientComposition(message, index);
  return composition == nullptr ? -1 : GetClientName(composition, name);
}

// The TextKind argument is part of each reader's behaviour and differs between fields of the same
// entity: the name and host name use TestedFirst, the GUID uses AssignedFirst. Check it when
// copying a reader for another field.
int GetClientName(ClientsComposition* composition, std::string& name) {
  return ReadText(composition,
                  {ClientsComposition::clientInfo, ClientInfo::client, Client::clientEntity,
                   ClientEntity::clientName},
                  TextKind::TestedFirst, name);
}

int GetClientHostName(ClientSetup* message, unsigned long index, std::string& hostName) {
  ClientsComposition* composition = GetClientComposition(message, index);
  return composition == nullptr ? -1 : GetClientHostName(composition, hostName);
}

int GetClientHostName(ClientsComposition* composition, std::string& hostName) {
  return ReadText(composition,
                  {ClientsComposition::clientInfo, ClientInfo::client, Client::clientEntity,
                   ClientEntity::hostName},
                  TextKind::TestedFirst, hostName);
}

// The text comes from newName of the client's entity, not from clientName. Neither nested lookup
// is tested here; a null from either one passes along to ReadText, which then has nothing to read.
int GetSourceClientForClient(ClientSetup* message, unsigned long index, std::string& sourceClient) {
  return ReadText(GetClientEntity(GetClientComposition(message, index)), {ClientEntity::newName},
                  TextKind::TestedFirst, sourceClient);
}

int GetClientGUID(ClientSetup* message, unsigned long index, std::string& guid) {
  Client* client = ClientOf(GetClientComposition(message, index));
  return client == nullptr ? -1 : GetClientGUID(client, guid);
}

// Starts at the client, so two steps are enough where a walk from the composition would take four.
// The message overload makes up the difference with ClientOf.
int GetClientGUID(Client* client, std::string& guid) {
  return ReadText(client, {Client::clientEntity, ClientEntity::GUID}, TextKind::AssignedFirst,
                  guid);
}

int GetClientPassword(ClientSetup* message, unsigned long index, std::string& password) {
  ClientsComposition* composition = GetClientComposition(message, index);
  return composition == nullptr ? -1 : GetClientPassword(composition, password);
}

// Middle link of three overloads: the message one finds the composition, this one finds the
// client, and the last one reads the field. Each link returns -1 by itself when its object is
// missing.
int GetClientPassword(ClientsComposition* composition, std::string& password) {
  Client* client = ClientOf(composition);
  return client == nullptr ? -1 : GetClientPassword(client, password);
}

// The field is read from the client directly, without going through clientEntity. Nothing is
// decrypted on the way, so the caller gets the text in its stored form.
int GetClientPassword(Client* client, std::string& password) {
  return ReadText(client, {Client::clientPassword}, TextKind::AsStored, password);
}

// Five steps in a single walk, with no overload on an inner object. A client with versionInfo but
// no releaseEntity gives -1, the same answer as an index out of range.
int GetClientReleaseString(ClientSetup* message, unsigned long index, std::string& release) {
  return ReadText(GetClientComposition(message, index),
                  {ClientsComposition::clientInfo, ClientInfo::client, Client::versionInfo,
                   App::VersionInfo::releaseEntity, OxEntities::ReleaseEntity::ReleaseString},
                  TextKind::TestedFirst, release);
}

// A failure has two forms here. If the index finds no composition, port keeps the caller's value;
// if the composition exists but has no port, the result is also -1 but port is now 0. Only the
// return value tells whether a port was read.
int GetClientOXDPort(ClientSetup* message, unsigned long index, int& port) {
  ClientsComposition* composition = GetClientComposition(message, index);
  return composition == nullptr ? -1 : GetClientOXDPort(composition, port);
}

int GetClientOXDPort(ClientsComposition* composition, int& port) {
  // A null composition writes nothing, like every composition reader; a real
  // one without a port leaves 0.
  if (composition == nullptr) return -1;
  // Has to stay after the null test and before the read: moved up, it would overwrite the caller's
  // value for a null composition, and moved below the read it would wipe the port just found.
  port = 0;
  return ReadInt(composition, {ClientsComposition::clientInfo, ClientInfo::client, Client::oxdPort},
                 Low32, port);
}

int GetClientOperationType(ClientSetup* message, unsigned long index, SIMOperationType& type) {
  ClientsComposition* composition = GetClientComposition(message, index);
  return composition == nullptr ? -1 : GetClientOperationType(composition, type);
}

// The field lies directly on the composition, so only its own presence matters. When it is absent,
// type isn't set to a default and keeps what the caller put there.
int GetClientOperationType(ClientsComposition* composition, SIMOperationType& type) {
  return ReadInt(composition, {ClientsComposition::clientOperationType}, AsOperationType, type);
}

// There are three outcomes: a stored 0 gives false with 0, another number gives true with 0, and
// an absent field gives -1 with the output untouched. A caller that wants absent to mean false
// must set that beforehand.
int GetApplianceClient(ClientsComposition* composition, bool& appliance) {
  return ReadInt(composition, {ClientsComposition::applianceClient}, NonZero, appliance);
}

int GetClientSPVersion(ClientSetup* message, unsigned long index, std::string& spVersion) {
  ClientsComposition* composition = GetClientComposition(message, index);
  return composition == nullptr ? -1 : GetClientSPVersion(composition, spVersion);
}

// Returns -1 when spVersion is absent even if patchInformation is there. GetClientSPFullVersion
// returns 0 with an empty text in that case, so the two can't be swapped without checking how the
// caller uses the result.
int GetClientSPVersion(ClientsComposition* composition, std::string& spVersion) {
  return ReadText(composition, {ClientsComposition::patchInformation, PatchInformation::spVersion},
                  TextKind::AsStored, spVersion);
}

int GetClientGroup(ClientSetup* message, unsigned long index, std::string& group) {
  ClientsComposition* composition = GetClientComposition(message, index);
  return composition == nullptr ? -1 : GetClientGroup(composition, group);
}

int GetClientGroup(ClientsComposition* composition, std::string& group) {
  using OxEntities::ClientGroupEntity;
  // FirstOf makes the list a single step of the path by taking its first element. If that group
  // has no name the result is -1, and later groups aren't tried.
  return ReadText(
      composition,
      {ClientsComposition::clientInfo, FirstOf<ClientGroupEntity>(ClientInfo::clientGroups),
       ClientGroupEntity::clientGroupName},
      TextKind::AsStored, group);
}

int GetStoragePolicy(ClientSetup* message, unsigned long index, std::string& policy) {
  ClientsComposition* composition = GetClientComposition(message, index);
  return composition == nullptr ? -1 : GetStoragePolicy(composition, policy);
}

// Bridges to the Components overload, for callers that already hold a composition. A composition
// without components sends null on, and the inner walk turns it into -1.
int GetStoragePolicy(ClientsComposition* composition, std::string& policy) {
  return GetStoragePolicy(GetComponents(composition), policy);
}

int GetStoragePolicy(Components* components, std::string& policy) {
  return ReadText(components,
                  {Components::commonInfo, CommonInfo::storagePolicy,
                   OxEntities::StoragePolicyEntity::storagePolicyName},
                  TextKind::AsStored, policy);
}

int GetSubclientPolicy(ClientSetup* message, unsigned long index, std::string& policy) {
  ClientsComposition* composition = GetClientComposition(message, index);
  return composition == nullptr ? -1 : GetSubclientPolicy(composition, policy);
}

int GetSubclientPolicy(ClientsComposition* composition, std::string& policy) {
  return GetSubclientPolicy(GetComponents(composition), policy);
}

// Goes through fileSystem, while the storage policy goes through commonInfo. One of the two can
// therefore be present without the other, and each needs its own test of the result.
int GetSubclientPolicy(Components* components, std::string& policy) {
  return ReadText(components,
                  {Components::fileSystem, FileSystem::subclientPolicy,
                   OxEntities::SubclientPolicyEntity::subclientPolicyName},
                  TextKind::AsStored, policy);
}

// Takes a components object only; a caller with a composition gets one from GetComponents first. A
// stored 0 is a successful read of false, unlike an absent flag, which gives -1.
int GetVelmorMetricsReportingFlag(Components* components, bool& enabled) {
  return ReadInt(components,
                 {Components::metricsReportingInfo, MetricsReportingInfo::metricsReportingEnabled},
                 NonZero, enabled);
}

int GetUserCentricClient(ClientSetup* message, unsigned long index, unsigned long& clientId) {
  ClientEntity* laptop = nullptr;
  // The pointer is filled only when the result is 0, so this test must come before laptop is
  // dereferenced below.
  if (GetReassociateLaptop(message, index, laptop) != 0) return -1;
  // GetInt reads the field without asking whether it is set, so this reader can return 0 together
  // with clientId 0. GetClientID answers -1 for an entity without an id; callers here have to
  // check for 0 themselves.
  clientId = SignWidened(oxmsg::GetInt(*laptop, ClientEntity::clientId));
  return 0;
}

int GetClientStatus(ClientSetup* message, unsigned long index, unsigned long& code,
                    std::string& text) {
  ClientsComposition* composition = GetClientComposition(message, index);
  return composition == nullptr ? -1 : GetClientStatus(composition, code, text);
}

int GetClientStatus(ClientsComposition* composition, unsigned long& code, std::string& text) {
  // The code alone decides the result: without it the function returns before text is touched,
  // even if an ErrorString is set. Whole64 keeps the full number, where the id readers cut theirs
  // to 32 bits.
  if (ReadInt(composition, {ClientsComposition::clientError, SIMError::ErrorCode}, Whole64, code) !=
      0)
    return -1;
  // The result is dropped on purpose of the contract: a code without a text is still a success.
  // The text then keeps its old content, so a caller that reuses one string for several clients
  // should clear it before each call, or a client may seem to carry the previous one's message.
  ReadText(composition, {ClientsComposition::clientError, SIMError::ErrorString},
           TextKind::AsStored, text);
  return 0;
}

int GetPushJobStatus(ClientSetup* message, unsigned long index, unsigned long& code,
                     std::string& text) {
  return GetClientStatus(message, index, code, text);
}

// Pure forwarding, so a change to GetClientStatus also changes what the push job callers receive.
int GetPushJobStatus(ClientsComposition* composition, unsigned long& code, std::string& text) {
  return GetClientStatus(composition, code, text);
}

int GetClientOS(ClientSetup* message, unsigned long index, std::string& type,
                std::string& subType) {
  using App::OperatingSystem;
  OperatingSystem* os =
      Reach<OperatingSystem>(GetClientComposition(message, index),
                             {ClientsComposition::clientInfo, ClientInfo::client, Client::osInfo});
  // Only the osInfo object is required. Once past this test both outputs are overwritten, so a
  // result of 0 may come with two empty strings.
  if (os == nullptr) return -1;
  type = TextOr(os, {OperatingSystem::Type}, std::string());
  subType = TextOr(os, {OperatingSystem::SubType}, std::string());
  return 0;
}

int GetSubclientPlan(ClientsComposition* composition, int& planId, std::string& planName) {
  return GetSubclientPlan(GetComponents(composition), planId, planName);
}

// Requires the plan object but neither of its fields. A plan that has only a name gives 0 with
// planId 0, which looks the same as a stored id of 0.
int GetSubclientPlan(Components* components, int& planId, std::string& planName) {
  using OxEntities::PlanEntity;
  PlanEntity* plan =
      Reach<PlanEntity>(components, {Components::commonInfo, CommonInfo::subclientPlan});
  if (plan == nullptr) return -1;
  planId = Low32(ValueOr(plan, {PlanEntity::planId}, 0));
  planName = TextOr(plan, {PlanEntity::planName}, std::string());
  return 0;
}

int GetClientSPFullVersion(ClientSetup* message, unsigned long index, std::string& spVersion,
                           int& transactionID, std::string& versionField7, int& versionField8,
                           int& versionField9, int& revisionID) {
  ClientsComposition* composition = GetClientComposition(message, index);
  if (composition == nullptr) return -1;
  // Four of the outputs are int references and two are strings, so two swapped int arguments still
  // compile. Keep the order the same in both overloads and at the callers.
  return GetClientSPFullVersion(composition, spVersion, transactionID, versionField7, versionField8,
                                versionField9, revisionID);
}

int GetClientSPFullVersion(ClientsComposition* composition, std::string& spVersion,
                           int& transactionID, std::string& versionField7, int& versionField8,
                           int& versionField9, int& revisionID) {
  using P = PatchInformation;
  P* patch = Reach<P>(composition, {ClientsComposition::patchInformation});
  // Up to this point nothing has been written, so the six outputs are either all left alone or all
  // replaced.
  if (patch == nullptr) return -1;
  spVersion = TextOr(patch, {P::spVersion}, std::string());
  // The fallback 0 stands in for an absent field, and a stored number is cut to its low 32 bits to
  // fit the int. With only spVersion and revisionID set, the other three numbers and fields come
  // out as 0 or empty and the call still returns 0.
  transactionID = Low32(ValueOr(patch, {P::transactionID}, 0));
  versionField7 = TextOr(patch, {P::versionField7}, std::string());
  versionField8 = Low32(ValueOr(patch, {P::versionField8}, 0));
  versionField9 = Low32(ValueOr(patch, {P::versionField9}, 0));
  revisionID = Low32(ValueOr(patch, {P::revisionID}, 0));
  return 0;
}

// Index 0 is fixed, so in a message with several clients the others are ignored. An empty client
// list makes the lookup return null, and the result is -1.
int GetActivateClientDetails(ClientSetup* message, std::string& details) {
  return ReadText(GetClientComposition(message, 0),
                  {ClientsComposition::userActivationInfo, UserActivationInfo::activationDetails},
                  TextKind::AsStored, details);
}

int GetCustomRolesProp(ClientSetup* message, std::string& roles) {
  return ReadText(GetClientComposition(message, 0),
                  {ClientsComposition::clientRoles, OXInstallManager::ClientRoles::customRolesProp},
                  TextKind::TestedFirst, roles);
}

// The path runs through clientProps, a branch beside client under clientInfo, so it doesn't need a
// client object. The output is unsigned, so an id with its top bit set doesn't come out negative.
int GetVMInstanceID(ClientSetup* message, unsigned int& instanceId) {
  return ReadInt(
      GetClientComposition(message, 0),
      {ClientsComposition::clientInfo, ClientInfo::clientProps, App::ClientProps::vmInstanceId},
      Low32Unsigned, instanceId);
}

int GetComponentCount(ClientSetup* message, int& count) {
  std::vector<PackageInformation>* packages = nullptr;
  // A first client without a package list gives -1 and leaves count alone; it isn't reported as 0
  // packages. The test also keeps the null pointer from being dereferenced below.
  if (GetPackageList(message, 0, packages) != 0) return -1;
  // Counts the elements as they stand, without looking at packageIdentifier or removePackage, so
  // entries marked for removal and repeated ids count too.
  count = static_cast<int>(packages->size());
  return 0;
}

}  // namespace XmlUtils
