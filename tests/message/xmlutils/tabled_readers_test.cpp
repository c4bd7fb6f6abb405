// Every tabled reader over the same cases: the value present, each level of
// its path absent, an empty stored text, and a null message. A failing read
// leaves the output and the message as they were.
#include <gtest/gtest.h>

#include <functional>

#include "message/xmlutils/XmlUtils.h"
#include "tests/message/xmlutils/MessageDocs.h"

namespace {

using namespace XmlUtils;
using OXInstallManager::SIMOperationType;
using xmltest::Load;
using xmltest::MissingLevels;
using xmltest::WithLeaf;
using xmltest::Xml;

// Says what a reader does with a text that is stored but empty. TestedFirst checks before writing,
// so it fails and keeps the output; AssignedFirst writes the empty text and then fails; AsStored
// takes the empty text as a valid value and succeeds.
enum class Kind { TestedFirst, AssignedFirst, AsStored };

using TextReader = std::function<int(ClientSetup*, std::string&)>;
// Reads into an output of the reader's own type, passed in and out as a long long.
using IntReader = std::function<int(ClientSetup*, long long&)>;
using ValueReader = std::function<long long(ClientSetup*)>;

// Turns a call into a lambda of the TextReader shape. The call must use the names m and out, which
// are the lambda's parameters.
#define TEXT(CALL) [](ClientSetup* m, std::string& out) { return CALL; }
// The readers take a reference to their own type, which a long long cannot bind to, so the value
// travels through a local v of type T. The local is copied back after a failure as well, so an
// unchanged output is seen as unchanged only if the starting value fits T. The call must use the
// names m and v.
#define INT(T, CALL)                  \
  [](ClientSetup* m, long long& io) { \
    T v = static_cast<T>(io);         \
    int r = CALL;                     \
    io = static_cast<long long>(v);   \
    return r;                         \
  }

// Passes the result on unchecked, so a null goes straight to the overloads that take a composition
// or components, and they are expected to answer with -1 or null.
ClientsComposition* First(ClientSetup* m) { return GetClientComposition(m, 0); }

// The first client's App::Client, walked by hand.
App::Client* ClientOf(ClientSetup* m) {
  // Each level is tested with IsSet before Object takes a reference to it, so the first absent
  // level ends the walk with null, and the client overloads get that null to deal with.
  ClientsComposition* c = First(m);
  if (c == nullptr || !oxmsg::IsSet(*c, ClientsComposition::clientInfo)) return nullptr;
  auto& info = oxmsg::Object<App::ClientInfo>(*c, ClientsComposition::clientInfo, false);
  if (!oxmsg::IsSet(info, App::ClientInfo::client)) return nullptr;
  // The pointer refers to an object inside the message and must not be used after the message is
  // gone.
  return &oxmsg::Object<App::Client>(info, App::ClientInfo::client, false);
}

// One reader and the place its value is stored. Where a function has several overloads, the name
// says in brackets which argument the row uses, and it is what a failing check prints.
struct TextRow {
  const char* name;
  TextReader read;
  // Element names below the root, separated by slashes. MissingLevels takes this path to build the
  // documents in which the read must fail.
  const char* path;
  const char* leaf;
  Kind kind;
};

// Shared by the name, host name, GUID and id rows, and by the object test, where the last element
// is itself the object expected back.
constexpr const char* kEntity = "clientComposition/clientInfo/client/clientEntity";

// Overloads of one reader repeat the same path, leaf and kind, so they are held to the same
// behaviour. The kind belongs to the reader, not to the element: GUID and hostName sit in the same
// VelmorHostInfo, yet one is AssignedFirst and the other TestedFirst. A new text reader needs only
// a row here.
const TextRow kTextRows[] = {
    {"GetVLGUID", TEXT(GetVLGUID(m, out)), "VelmorInfo/VelmorHostInfo", "GUID",
     Kind::AssignedFirst},
    {"GetVLHostName", TEXT(GetVLHostName(m, out)), "VelmorInfo/VelmorHostInfo", "hostName",
     Kind::TestedFirst},
    {"GetVLClientName", TEXT(GetVLClientName(m, out)), "VelmorInfo/VelmorHostInfo", "clientName",
     Kind::TestedFirst},
    {"GetConnectionUrl", TEXT(GetConnectionUrl(m, out)), "VelmorInfo", "connectionURL",
     Kind::AssignedFirst},
    {"GetiNetworkGateway", TEXT(GetiNetworkGateway(m, out)), "VelmorInfo", "networkGateway",
     Kind::AssignedFirst},
    {"GetRolesManagerProperties", TEXT(GetRolesManagerProperties(m, out)), "installFlags",
     "rolesManagerProperties", Kind::AssignedFirst},
    {"GetiFirewallConfigBlock", TEXT(GetiFirewallConfigBlock(m, out)),
     "installFlags/firewallInstall", "firewallConfigBlock", Kind::AssignedFirst},
    {"GetClientName(message)", TEXT(GetClientName(m, 0, out)), kEntity, "clientName",
     Kind::TestedFirst},
    {"GetClientName(composition)", TEXT(GetClientName(First(m), out)), kEntity, "clientName",
     Kind::TestedFirst},
    {"GetClientHostName(message)", TEXT(GetClientHostName(m, 0, out)), kEntity, "hostName",
     Kind::TestedFirst},
    {"GetClientHostName(composition)", TEXT(GetClientHostName(First(m), out)), kEntity, "hostName",
     Kind::TestedFirst},
    {"GetSourceClientForClient", TEXT(GetSourceClientForClient(m, 0, out)), kEntity, "newName",
     Kind::TestedFirst},
    {"GetClientGUID(message)", TEXT(GetClientGUID(m, 0, out)), kEntity, "GUID",
     Kind::AssignedFirst},
    {"GetClientGUID(client)", TEXT(GetClientGUID(ClientOf(m), out)), kEntity, "GUID",
     Kind::AssignedFirst},
    {"GetClientPassword(message)", TEXT(GetClientPassword(m, 0, out)),
     "clientComposition/clientInfo/client", "clientPassword", Kind::AsStored},
    {"GetClientPassword(composition)", TEXT(GetClientPassword(First(m), out)),
     "clientComposition/clientInfo/client", "clientPassword", Kind::AsStored},
    {"GetClientPassword(client)", TEXT(GetClientPassword(ClientOf(m), out)),
     "clientComposition/clientInfo/client", "clientPassword", Kind::AsStored},
    {"GetClientReleaseString", TEXT(GetClientReleaseString(m, 0, out)),
     "clientComposition/clientInfo/client/versionInfo/releaseEntity", "ReleaseString",
     Kind::TestedFirst},
    {"GetClientSPVersion(message)", TEXT(GetClientSPVersion(m, 0, out)),
     "clientComposition/patchInformation", "spVersion", Kind::AsStored},
    {"GetClientSPVersion(composition)", TEXT(GetClientSPVersion(First(m), out)),
     "clientComposition/patchInformation", "spVersion", Kind::AsStored},
    {"GetClientGroup(message)", TEXT(GetClientGroup(m, 0, out)),
     "clientComposition/clientInfo/clientGroups", "clientGroupName", Kind::AsStored},
    {"GetClientGroup(composition)", TEXT(GetClientGroup(First(m), out)),
     "clientComposition/clientInfo/clientGroups", "clientGroupName", Kind::AsStored},
    {"GetStoragePolicy(message)", TEXT(GetStoragePolicy(m, 0, out)),
     "clientComposition/components/commonInfo/storagePolicy", "storagePolicyName", Kind::AsStored},
    {"GetStoragePolicy(composition)", TEXT(GetStoragePolicy(First(m), out)),
     "clientComposition/components/commonInfo/storagePolicy", "storagePolicyName", Kind::AsStored},
    {"GetStoragePolicy(components)", TEXT(GetStoragePolicy(GetComponents(First(m)), out)),
     "clientComposition/components/commonInfo/storagePolicy", "storagePolicyName", Kind::AsStored},
    {"GetSubclientPolicy(message)", TEXT(GetSubclientPolicy(m, 0, out)),
     "clientComposition/components/fileSystem/subclientPolicy", "subclientPolicyName",
     Kind::AsStored},
    {"GetSubclientPolicy(composition)", TEXT(GetSubclientPolicy(First(m), out)),
     "clientComposition/components/fileSystem/subclientPolicy", "subclientPolicyName",
     Kind::AsStored},
    {"GetSubclientPolicy(components)", TEXT(GetSubclientPolicy(GetComponents(First(m)), out)),
     "clientComposition/components/fileSystem/subclientPolicy", "subclientPolicyName",
     Kind::AsStored},
    {"GetActivateClientDetails", TEXT(GetActivateClientDetails(m, out)),
     "clientComposition/userActivationInfo", "activationDetails", Kind::AsStored},
    {"GetCustomRolesProp", TEXT(GetCustomRolesProp(m, out)), "clientComposition/clientRoles",
     "customRolesProp", Kind::TestedFirst},
};

TEST(TabledTextReaders, ValueEachMissingLevelEmptyTextAndNullMessage) {
  for (const TextRow& row : kTextRows) {
    SCOPED_TRACE(row.name);
    // The value is stored with an escaped ampersand and expected back as a plain one, so the
    // reader must hand out the decoded text.
    auto full = Load(WithLeaf(row.path, row.leaf, "v&amp;1"));
    std::string out = "before";
    EXPECT_EQ(row.read(full.get(), out), 0);
    EXPECT_EQ(out, "v&1");

    for (const std::string& doc : MissingLevels(row.path)) {
      SCOPED_TRACE(doc);
      auto message = Load(doc);
      // Reset before every read, because an earlier read may have written to the string and would
      // hide or fake a change.
      out = "before";
      EXPECT_EQ(row.read(message.get(), out), -1);
      EXPECT_EQ(out, "before");
      // The reference is a second load of the same document, not the document text, so both sides
      // pass through the same serializer and differences in formatting do not count.
      EXPECT_EQ(Xml(*message), Xml(*Load(doc))) << "a failed read changed the message";
    }

    // Here the whole path and the leaf exist and only the text is empty, unlike the documents
    // above, where part of the path is absent.
    auto empty = Load(WithLeaf(row.path, row.leaf, ""));
    out = "before";
    int result = row.read(empty.get(), out);
    // A new Kind needs its own case, since a value that matches none would go through without a
    // check.
    switch (row.kind) {
      case Kind::TestedFirst:
        EXPECT_EQ(result, -1);
        EXPECT_EQ(out, "before");
        break;
      case Kind::AssignedFirst:
        // These readers report failure after already overwriting the output, so a caller that
        // wants to keep a default must restore it after -1.
        EXPECT_EQ(result, -1);
        EXPECT_EQ(out, "");
        break;
      case Kind::AsStored:
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, "");
        break;
    }

    out = "before";
    EXPECT_EQ(row.read(nullptr, out), -1);
    EXPECT_EQ(out, "before");
  }
}

// Like TextRow, but the stored number is chosen to show how the reader narrows it to its output
// type.
struct IntRow {
  const char* name;
  IntReader read;
  const char* path;
  // With an empty path the leaf sits on the root element itself, as operationType does.
  const char* leaf;
  // Decimal text exactly as written into the document, which lets a row store more than 32 bits.
  const char* stored;
  // The output after conversion to the reader's type and back to long long. An unsigned long with
  // all bits set therefore appears as -1, while an unsigned int with all bits set appears as
  // 4294967295.
  long long expected;
};

// 0x1FFFFFFFF: the low 32 bits are -1 as a signed number; 0x100000024: 36.
constexpr const char* kWide = "8589934591";
// For the bool readers this is true, and it passes through the cast to bool and back unchanged.
// Their rows store 0, so a successful read has to turn the output to false.
constexpr long long kUntouched = 1;  // fits every output type, never an expected value

// Most numeric rows store more than 32 bits to pin down the narrowing. 4294967298 is 0x100000002,
// so GetClientID must give 2. GetVMInstanceID has the same stored text as the rows expecting -1
// but is unsigned and 32 bits wide, so it expects 0xFFFFFFFF.
const IntRow kIntRows[] = {
    {"GetVLID", INT(int, GetVLID(m, v)), "VelmorInfo/VelmorHostInfo", "halvornId", kWide, -1},
    {"GetVLType", INT(int, GetVLType(m, v)), "VelmorInfo/VelmorHostInfo", "type", kWide, -1},
    {"GetOperationType", INT(SIMOperationType, GetOperationType(m, v)), "", "operationType",
     "4294967332", 36},
    // Ids: the low 32 bits sign-widened to all ones.
    {"GetlocaleID", INT(unsigned long, GetlocaleID(m, v)), "", "LocaleID", kWide, -1},
    {"GetUserID", INT(unsigned long, GetUserID(m, v)), "User", "userId", kWide, -1},
    {"GetRemoteClient", INT(bool, GetRemoteClient(m, v)), "", "RemoteClient", "0", 0},
    {"GetXMLRequestID", INT(int, GetXMLRequestID(m, v)), "", "XMLRequestID", kWide, -1},
    {"GetUpgradeMode", INT(bool, GetUpgradeMode(m, v)), "installFlags", "upgradeMode", "0", 0},
    {"IsUserAuthenticationRequested", INT(bool, IsUserAuthenticationRequested(m, v)),
     "installFlags", "userAuthenticationRequested", "0", 0},
    {"GetRestoreOnlyAgentsMode", INT(bool, GetRestoreOnlyAgentsMode(m, v)), "installFlags",
     "restoreOnlyAgents", "0", 0},
    {"GetClientID(message)", INT(unsigned long, GetClientID(m, 0, v)), kEntity, "clientId", kWide,
     -1},
    {"GetClientID(composition)", INT(unsigned long, GetClientID(First(m), v)), kEntity, "clientId",
     "4294967298", 2},
    {"GetClientOperationType(message)", INT(SIMOperationType, GetClientOperationType(m, 0, v)),
     "clientComposition", "clientOperationType", "4294967332", 36},
    {"GetClientOperationType(composition)",
     INT(SIMOperationType, GetClientOperationType(First(m), v)), "clientComposition",
     "clientOperationType", "4294967332", 36},
    {"GetApplianceClient", INT(bool, GetApplianceClient(First(m), v)), "clientComposition",
     "applianceClient", "0", 0},
    {"GetVelmorMetricsReportingFlag",
     INT(bool, GetVelmorMetricsReportingFlag(GetComponents(First(m)), v)),
     "clientComposition/components/metricsReportingInfo", "metricsReportingEnabled", "0", 0},
    {"GetVMInstanceID", INT(unsigned int, GetVMInstanceID(m, v)),
     "clientComposition/clientInfo/clientProps", "vmInstanceId", kWide, 0xFFFFFFFFLL},
};

// A failed read must leave the output at its starting value at every missing level and for a null
// message. There is no empty-text case, since how an empty text is treated is specific to the text
// readers.
TEST(TabledIntegerReaders, ConversionEachMissingLevelAndNullMessage) {
  for (const IntRow& row : kIntRows) {
    SCOPED_TRACE(row.name);
    auto full = Load(WithLeaf(row.path, row.leaf, row.stored));
    long long io = kUntouched;
    EXPECT_EQ(row.read(full.get(), io), 0);
    EXPECT_EQ(io, row.expected);

    for (const std::string& doc : MissingLevels(row.path)) {
      SCOPED_TRACE(doc);
      auto message = Load(doc);
      // Set again for each document, so that a write in one pass cannot affect the next.
      io = kUntouched;
      EXPECT_EQ(row.read(message.get(), io), -1);
      EXPECT_EQ(io, kUntouched);
    }
    io = kUntouched;
    EXPECT_EQ(row.read(nullptr, io), -1);
    EXPECT_EQ(io, kUntouched);
  }
}

// 4294967296 is 0x100000000. A reader that narrowed to 32 bits before testing would see 0 and
// answer false, so the test against zero has to use the full stored value.
TEST(TabledIntegerReaders, BoolIsTrueForAnyNonZeroValue) {
  // Low 32 bits zero, the value itself not.
  auto message = Load(WithLeaf("", "RemoteClient", "4294967296"));
  // Starts as false, so the true below can only come from the read.
  bool remote = false;
  EXPECT_EQ(GetRemoteClient(message.get(), remote), 0);
  EXPECT_TRUE(remote);
}

// For readers that return the value itself and so have no separate way to report failure.
struct ValueRow {
  const char* name;
  ValueReader read;
  const char* leaf;
  // The result for the stored text kWide, which all of these rows share.
  long long expected;
};

// The 32-bit readers turn 0x1FFFFFFFF into -1, while GetJobId keeps all 64 bits and returns
// 8589934591. Narrowing the job id would show up here.
const ValueRow kValueRows[] = {
    {"GetRequestFlags", [](ClientSetup* m) -> long long { return GetRequestFlags(m); },
     "requestFlags", -1},
    {"GetRequestType", [](ClientSetup* m) -> long long { return GetRequestType(m); }, "requestType",
     -1},
    {"GetJobId", [](ClientSetup* m) -> long long { return GetJobId(m); }, "JobID", 8589934591LL},
    {"GetSubcriptionID", [](ClientSetup* m) -> long long { return GetSubcriptionID(m); },
     "subscriptionID", -1},
};

// An absent value and a null message both give 0, so a caller cannot tell either from a stored
// zero.
TEST(ValueReturningReaders, ValueOrZero) {
  for (const ValueRow& row : kValueRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.read(Load(WithLeaf("", row.leaf, kWide)).get()), row.expected);
    EXPECT_EQ(row.read(Load("<OXInstallManager_ClientSetup/>").get()), 0);
    EXPECT_EQ(row.read(nullptr), 0);
  }
}

TEST(ValueReturningReaders, RequestFlagPredicatesTestTheirOwnBit) {
  const struct {
    const char* name;
    // A plain function pointer is enough, as the predicates are listed directly without a wrapping
    // lambda.
    bool (*test)(ClientSetup*);
    unsigned bit;
  } rows[] = {
      {"IsBuiltinCertUsed", IsBuiltinCertUsed, 0x1000},
      {"IsAutoRegisteredClient", IsAutoRegisteredClient, 0x20000},
      {"IsAsyncRequest", IsAsyncRequest, 0x80000},
      {"IsClientInstallRequest", IsClientInstallRequest, 0x1000000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The flag alone must be enough, which rules out a predicate that needs other bits as well.
    EXPECT_TRUE(row.test(Load(WithLeaf("", "requestFlags", std::to_string(row.bit))).get()));
    // Every one of the 32 bits except the predicate's own. For 0x1000 that is 0xFFFFEFFF, stored
    // as 4294963199. A predicate that tested the wrong bit, or just for non-zero flags, would
    // answer true here.
    EXPECT_FALSE(
        row.test(Load(WithLeaf("", "requestFlags", std::to_string(0xFFFFFFFFu & ~row.bit))).get()));
    EXPECT_FALSE(row.test(Load("<OXInstallManager_ClientSetup/>").get()));
    EXPECT_FALSE(row.test(nullptr));
  }
}

// The readers return different types, so each is wrapped to give the common base pointer, and one
// loop can compare and serialize them all.
TEST(ObjectReaders, GiveTheMessagesOwnObjectsOrNull) {
  using ObjectReader = std::function<CNMessageBase*(ClientSetup*)>;
  const struct {
    const char* name;
    ObjectReader read;
    const char* path;  // the last element is the object handed out
  } rows[] = {
      {"GetClientAuthentication",
       [](ClientSetup* m) -> CNMessageBase* { return GetClientAuthentication(m); },
       "ClientAuthentication"},
      {"GetComponents", [](ClientSetup* m) -> CNMessageBase* { return GetComponents(First(m)); },
       "clientComposition/components"},
      {"GetClientEntity",
       [](ClientSetup* m) -> CNMessageBase* { return GetClientEntity(First(m)); }, kEntity},
      {"GetPatchInformation",
       [](ClientSetup* m) -> CNMessageBase* {
         // This reader reports through a status and an output pointer. The wrapper folds both into
         // one pointer, null on failure, so the row fits the same checks as the readers that
         // return their object directly.
         OXInstallManager::PatchInformation* p = nullptr;
         return GetPatchInformation(First(m), p) == 0 ? p : nullptr;
       },
       "clientComposition/patchInformation"},
      {"GetReassociateLaptop",
       [](ClientSetup* m) -> CNMessageBase* {
         // Same folding as for the patch information, with client index 0 passed to the reader.
         OxEntities::ClientEntity* e = nullptr;
         return GetReassociateLaptop(m, 0, e) == 0 ? e : nullptr;
       },
       "clientComposition/userActivationInfo/reassociateLaptop"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> parts = xmltest::SplitPath(row.path);
    // Nesting to the full length of the path puts the marker on the last element, the one the
    // reader should hand out.
    auto message = Load(xmltest::Nest(parts, parts.size(), "marker=\"m\""));
    CNMessageBase* object = row.read(message.get());
    // Has to stop the test on null, because the object is dereferenced just below.
    ASSERT_NE(object, nullptr);
    // The object is the message's own: what it holds is the message's.
    std::string xml;
    ASSERT_EQ(object->serialize(xml, false), 0);
    // Finding the marker in the object's own output shows that it was filled from this document
    // and is not a fresh, empty object.
    EXPECT_NE(xml.find("marker=\"m\""), std::string::npos) << xml;
    // Builds the path one level short, two short and so on down to the bare root. For
    // clientComposition/components, depth 0 has no client and depth 1 has a client without
    // components; both must give null.
    for (size_t depth = 0; depth < parts.size(); ++depth) {
      auto cut = Load(xmltest::Nest(parts, depth, ""));
      EXPECT_EQ(row.read(cut.get()), nullptr) << depth;
    }
    EXPECT_EQ(row.read(nullptr), nullptr);
  }
}

}  // namespace
