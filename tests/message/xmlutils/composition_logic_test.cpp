// Client-composition readers with logic of their own, the lookup by index
// and the package-list search.
#include <gtest/gtest.h>

#include "message/xmlutils/XmlUtils.h"
#include "tests/message/xmlutils/MessageDocs.h"

namespace {

using namespace XmlUtils;
using xmltest::Load;

// A request with the given clients, each the inside of one <clientComposition>.
std::string Clients(std::initializer_list<std::string> clients) {
  // The pieces are inserted as raw XML. An empty string still yields a <clientComposition>
  // element, so Clients({""}) is a request with one client that has no members, which differs from
  // a request without clients.
  std::string xml = "<OXInstallManager_ClientSetup>";
  for (const std::string& c : clients) xml += "<clientComposition>" + c + "</clientComposition>";
  return xml + "</OXInstallManager_ClientSetup>";
}

// Each string is the attribute text of one <packageInfo>, so a package can be given without an
// identifier. The result is the inside of one client, ready to be passed to Clients().
std::string Packages(std::initializer_list<std::string> packageAttrs) {
  std::string xml = "<components>";
  for (const std::string& p : packageAttrs) xml += "<packageInfo " + p + "/>";
  return xml + "</components>";
}

std::string PackageIds(std::initializer_list<int> ids) {
  std::string xml = "<components>";
  for (int id : ids) xml += "<packageInfo packageIdentifier=\"" + std::to_string(id) + "\"/>";
  return xml + "</components>";
}

// A client whose package list exists and is empty.
std::unique_ptr<ClientSetup> ClientWithEmptyPackageList() {
  // A document without <packageInfo> loads with the list absent, not empty, so the empty list has
  // to be made on the loaded message by asking for it with true.
  auto message = Load(Clients({"<components uninstallEntireClient=\"0\"/>"}));
  Components* components = GetComponents(GetClientComposition(message.get(), 0));
  oxmsg::List<PackageInformation>(*components, Components::packageInfo, true);
  return message;
}

// The index counts from 0, so with two clients 1 is the last valid one and 2 gives null. A null
// message, an absent list and an empty list give null as well, which lets the other readers treat
// these cases alike.
TEST(GetClientComposition, IndexMustBeBelowTheListSize) {
  auto message = Load(Clients({"", "<clientRoles customRolesProp=\"second\"/>"}));
  ASSERT_NE(GetClientComposition(message.get(), 1), nullptr);
  EXPECT_EQ(GetClientComposition(message.get(), 2), nullptr);
  EXPECT_EQ(GetClientComposition(nullptr, 0), nullptr);
  // The temporary message lives until the end of the full expression, so the raw pointer is valid
  // during the call. A pointer returned from such a call must not be kept beyond the statement.
  EXPECT_EQ(GetClientComposition(Load("<OXInstallManager_ClientSetup/>").get(), 0), nullptr);

  ClientSetup empty;
  oxmsg::List<ClientsComposition>(empty, ClientSetup::clientComposition, true);
  EXPECT_EQ(GetClientComposition(&empty, 0), nullptr);
}

TEST(CompositionReaders, TheIndexSelectsTheClient) {
  auto message = Load(
      Clients({"<clientInfo><client><clientEntity clientName=\"first\"/></client></clientInfo>",
               "<clientInfo><client><clientEntity clientName=\"second\"/></client></clientInfo>"}));
  std::string name;
  EXPECT_EQ(GetClientName(message.get(), 1, name), 0);
  EXPECT_EQ(name, "second");
  // Set again to a marker, because the call before has overwritten it; the check below then shows
  // that a failed lookup writes nothing.
  name = "kept";
  EXPECT_EQ(GetClientName(message.get(), 2, name), -1);
  EXPECT_EQ(name, "kept");
}

// There are two forms: one looks the client up by index and passes it on, the other takes the
// composition. What a failure leaves in port depends on how far the call came: 0 if the
// composition exists but has no port, the old value if there was no composition. Callers should go
// by the result, not by the port.
TEST(GetClientOXDPort, TheCompositionFormZeroesThePortFirst) {
  auto withPort = Load(Clients({"<clientInfo><client oxdPort=\"8400\"/></clientInfo>"}));
  auto withoutPort = Load(Clients({"<clientInfo><client/></clientInfo>"}));
  int port = 7;
  EXPECT_EQ(GetClientOXDPort(withPort.get(), 0, port), 0);
  EXPECT_EQ(port, 8400);
  port = 7;
  EXPECT_EQ(GetClientOXDPort(GetClientComposition(withoutPort.get(), 0), port), -1);
  EXPECT_EQ(port, 0);
  port = 7;
  EXPECT_EQ(GetClientOXDPort(withoutPort.get(), 0, port), -1);
  EXPECT_EQ(port, 0);
  port = 7;
  EXPECT_EQ(GetClientOXDPort(static_cast<ClientsComposition*>(nullptr), port), -1);
  EXPECT_EQ(port, 7);  // a null composition writes nothing
  // A failed lookup never reaches the composition form.
  port = 7;
  EXPECT_EQ(GetClientOXDPort(withPort.get(), 1, port), -1);
  EXPECT_EQ(port, 7);
}

TEST(GetClientGroup, AnEmptyGroupListFails) {
  auto message = Load(Clients({"<clientInfo><clientProps/></clientInfo>"}));
  auto& info = oxmsg::Object<App::ClientInfo>(*GetClientComposition(message.get(), 0),
                                              ClientsComposition::clientInfo, false);
  // Puts a present but empty group list into the message. The reader has to check the size as well
  // as the presence, since taking the first element of an empty vector is undefined.
  oxmsg::List<OxEntities::ClientGroupEntity>(info, App::ClientInfo::clientGroups, true);
  std::string group = "kept";
  EXPECT_EQ(GetClientGroup(message.get(), 0, group), -1);
  EXPECT_EQ(group, "kept");
}

TEST(GetUserCentricClient, TheIdIsReadWithoutAPresenceTest) {
  const std::string path = "<userActivationInfo><reassociateLaptop %s/></userActivationInfo>";
  // Puts the attributes in place of the %s by a plain string replacement; no printf formatting
  // takes place. The replacement works on a copy because path is const and serves several
  // documents.
  auto doc = [&](const std::string& attrs) {
    std::string inner = path;
    return Clients({inner.replace(inner.find("%s"), 2, attrs)});
  };
  unsigned long id = 5;
  // The low 32 bits are all ones, which is -1 as a signed int, and widening -1 to unsigned long
  // sets the upper bits too.
  EXPECT_EQ(GetUserCentricClient(Load(doc("clientId=\"4294967295\"")).get(), 0, id), 0);
  EXPECT_EQ(id, ~0UL);  // sign-widened
  // The element exists but has no clientId, and the call still succeeds with 0. A caller that
  // needs a real id must therefore test for 0 in addition to the result.
  EXPECT_EQ(GetUserCentricClient(Load(doc("clientName=\"laptop\"")).get(), 0, id), 0);
  EXPECT_EQ(id, 0u);
  id = 5;
  // Without the <reassociateLaptop> element there is nothing to read, so the call fails and the id
  // keeps its value.
  EXPECT_EQ(GetUserCentricClient(Load(Clients({"<userActivationInfo/>"})).get(), 0, id), -1);
  EXPECT_EQ(GetUserCentricClient(nullptr, 0, id), -1);
  EXPECT_EQ(id, 5u);
}

// The code decides the outcome. Without it the call fails and even an error text that is present
// is not handed over; with it the call succeeds and the text is written only if set. 8589934593 is
// 2^33 + 1, so a code cut to 32 bits would come out as 1.
TEST(GetClientStatus, CodeOfAllBitsAndTextOnlyWhenSet) {
  const struct {
    const char* record;
    int result;
    unsigned long code;
    const char* text;
  } rows[] = {
      {"<clientError ErrorCode=\"8589934593\" ErrorString=\"failed\"/>", 0, 8589934593UL, "failed"},
      {"<clientError ErrorCode=\"3\"/>", 0, 3, "kept"},
      {"<clientError ErrorString=\"failed\"/>", -1, 9, "kept"},
      {"", -1, 9, "kept"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.record);
    auto message = Load(Clients({row.record}));
    // Runs the same row through the two indexed readers and the one that takes a composition,
    // since they must agree in result and outputs.
    for (int form = 0; form < 3; ++form) {
      // Declared inside the loop so that each form starts from the markers; otherwise a value
      // written by one form could hide that the next wrote nothing.
      unsigned long code = 9;
      std::string text = "kept";
      int result = form == 0 ? GetClientStatus(message.get(), 0, code, text)
                   : form == 1
                       ? GetPushJobStatus(message.get(), 0, code, text)
                       : GetPushJobStatus(GetClientComposition(message.get(), 0), code, text);
      EXPECT_EQ(result, row.result);
      EXPECT_EQ(code, row.code);
      EXPECT_EQ(text, row.text);
    }
  }
}

// Once the object itself is found, these readers succeed and overwrite their outputs, with "" or 0
// for members that are absent. The outputs stay as they were only if the object is absent. A
// result of 0 thus promises the object, not its members.
TEST(PresentObjectReaders, AbsentMembersGiveEmptyTextsAndZeros) {
  // GetClientOS
  std::string type = "t", subType = "s";
  auto os = Load(Clients({"<clientInfo><client><osInfo Type=\"Unix\"/></client></clientInfo>"}));
  EXPECT_EQ(GetClientOS(os.get(), 0, type, subType), 0);
  EXPECT_EQ(type, "Unix");
  EXPECT_EQ(subType, "");
  type = "t";
  EXPECT_EQ(
      GetClientOS(Load(Clients({"<clientInfo><client/></clientInfo>"})).get(), 0, type, subType),
      -1);
  EXPECT_EQ(type, "t");

  // GetSubclientPlan
  int planId = 7;
  std::string planName = "n";
  auto plan =
      Load(Clients({"<components><commonInfo><subclientPlan planName=\"Gold\"/>"
                    "</commonInfo></components>"}));
  EXPECT_EQ(GetSubclientPlan(GetClientComposition(plan.get(), 0), planId, planName), 0);
  // The plan has a name but no id, so the 7 is replaced by 0 rather than left in place.
  EXPECT_EQ(planId, 0);
  EXPECT_EQ(planName, "Gold");
  planId = 7;
  auto noPlan = Load(Clients({"<components><commonInfo/></components>"}));
  EXPECT_EQ(GetSubclientPlan(GetClientComposition(noPlan.get(), 0), planId, planName), -1);
  EXPECT_EQ(GetSubclientPlan(static_cast<Components*>(nullptr), planId, planName), -1);
  EXPECT_EQ(planId, 7);

  // GetClientSPFullVersion
  std::string sp = "x", field7 = "x";
  int transaction = 7, field8 = 7, field9 = 7, revision = 7;
  auto patch =
      Load(Clients({"<patchInformation spVersion=\"SP32\" transactionID=\"4294967297\" "
                    "versionField9=\"9\"/>"}));
  EXPECT_EQ(
      GetClientSPFullVersion(patch.get(), 0, sp, transaction, field7, field8, field9, revision), 0);
  EXPECT_EQ(sp, "SP32");
  // transactionID is 4294967297, which is 2^32 + 1; only the low 32 bits are kept.
  EXPECT_EQ(transaction, 1);
  EXPECT_EQ(field7, "");
  EXPECT_EQ(field8, 0);
  EXPECT_EQ(field9, 9);
  EXPECT_EQ(revision, 0);
  // Only sp gets its marker back, and only sp is checked after the failing call.
  sp = "x";
  EXPECT_EQ(GetClientSPFullVersion(Load(Clients({""})).get(), 0, sp, transaction, field7, field8,
                                   field9, revision),
            -1);
  EXPECT_EQ(sp, "x");
}

// A role of 0 is reported as -1, just like an absent role, so the result alone does not say
// whether the role was given. This reader takes no client index.
TEST(GetNetworkProxyRole, WritesOnlyTrue) {
  const struct {
    const char* client;
    int result;
    bool proxy;
  } rows[] = {
      {"<clientRoles networkProxyRole=\"1\"/>", 0, true},
      {"<clientRoles networkProxyRole=\"0\"/>", -1, false},
      {"<clientRoles/>", -1, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.client);
    bool proxy = false;
    EXPECT_EQ(GetNetworkProxyRole(Load(Clients({row.client})).get(), proxy), row.result);
    EXPECT_EQ(proxy, row.proxy);
  }
  bool proxy = false;
  EXPECT_EQ(GetNetworkProxyRole(nullptr, proxy), -1);
}

// Two sources can set the role, and either is enough. The second row shows that a role of 0 does
// not overrule the file system flag; only when both are 0 or absent does the call return -1.
TEST(GetLaptopBackupRole, RoleOrFileSystemFlagWritesTrue) {
  const struct {
    const char* client;
    int result;
  } rows[] = {
      {"<clientRoles laptopBackupRole=\"1\"/>", 0},
      {"<components><fileSystem laptopBackup=\"1\"/></components>"
       "<clientRoles laptopBackupRole=\"0\"/>",
       0},
      {"<components><fileSystem laptopBackup=\"0\"/></components>"
       "<clientRoles laptopBackupRole=\"0\"/>",
       -1},
      {"", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.client);
    auto message = Load(Clients({row.client}));
    bool laptop = false;
    EXPECT_EQ(GetLaptopBackupRole(message.get(), 0, laptop), row.result);
    // The output follows the result: true on success, otherwise still the false it started with.
    EXPECT_EQ(laptop, row.result == 0);
  }
  bool laptop = false;
  EXPECT_EQ(GetLaptopBackupRole(static_cast<ClientSetup*>(nullptr), 0, laptop), -1);
  EXPECT_FALSE(laptop);
}

// The answer is a plain bool, so a flag of 0, an index beyond the list and a null composition all
// read as false and cannot be told apart.
TEST(IsVirtualDiscoveredClient, FlagPresentAndNotZero) {
  auto on =
      Load(Clients({"<clientInfo><clientProps virtualDiscoveredClient=\"1\"/></clientInfo>"}));
  auto off =
      Load(Clients({"<clientInfo><clientProps virtualDiscoveredClient=\"0\"/></clientInfo>"}));
  EXPECT_TRUE(IsVirtualDiscoveredClient(on.get(), 0));
  EXPECT_TRUE(IsVirtualDiscoveredClient(GetClientComposition(on.get(), 0)));
  EXPECT_FALSE(IsVirtualDiscoveredClient(off.get(), 0));
  EXPECT_FALSE(IsVirtualDiscoveredClient(on.get(), 1));
  EXPECT_FALSE(IsVirtualDiscoveredClient(static_cast<ClientsComposition*>(nullptr)));
}

TEST(PackageLists, ComponentCountAndTheMessagesOwnList) {
  auto message = Load(Clients({PackageIds({1, 51, 702})}));
  int count = -5;
  EXPECT_EQ(GetComponentCount(message.get(), count), 0);
  EXPECT_EQ(count, 3);
  std::vector<PackageInformation>* list = nullptr;
  ASSERT_EQ(GetPackageList(message.get(), 0, list), 0);
  EXPECT_EQ(list->size(), 3u);
  // The reader hands out a pointer into the message, not a copy. Removing an element here
  // therefore lowers the count read through the message from 3 to 2, and the pointer must not
  // outlive the message.
  list->pop_back();  // the message's own list
  EXPECT_EQ(GetComponentCount(message.get(), count), 0);
  EXPECT_EQ(count, 2);

  // An absent list is a failure that leaves count alone, while a present, empty list is a success
  // with a count of 0.
  count = -5;
  EXPECT_EQ(GetComponentCount(Load(Clients({"<components/>"})).get(), count), -1);
  EXPECT_EQ(GetComponentCount(Load("<OXInstallManager_ClientSetup/>").get(), count), -1);
  EXPECT_EQ(count, -5);
  EXPECT_EQ(GetComponentCount(ClientWithEmptyPackageList().get(), count), 0);
  EXPECT_EQ(count, 0);
}

// The ids are appended after what the vector already holds. Packages without an identifier are
// skipped, and so are those with 0 or -3; 4294967297 is cut to its low 32 bits and arrives as 1.
// Five packages thus add two ids, and the vector may be shorter than the package list, so
// positions in the two do not correspond.
TEST(PackageLists, IdListAppendsAndSkipsPackagesWithoutId) {
  auto message = Load(Clients(
      {Packages({"packageIdentifier=\"702\"", "removePackage=\"1\"", "packageIdentifier=\"0\"",
                 "packageIdentifier=\"-3\"", "packageIdentifier=\"4294967297\""})}));
  std::vector<int> ids{99};
  EXPECT_EQ(GetPackageList(message.get(), 0, ids), 0);
  EXPECT_EQ(ids, (std::vector<int>{99, 702, 1}));
  EXPECT_EQ(GetPackageList(message.get(), 1, ids), -1);
  EXPECT_EQ(ids.size(), 3u);
}

// One package that consumes a license, or does not say, makes the client not restore-only: the
// third row fails on its second package, which has no consumeLicense at all.
TEST(IsRestoreOnlyClient, EveryPackageMustConsumeNoLicense) {
  const struct {
    std::string client;
    int result;
    bool restoreOnly;
  } rows[] = {
      {Packages({"consumeLicense=\"0\"", "consumeLicense=\"0\""}), 0, true},
      {Packages({"consumeLicense=\"0\"", "consumeLicense=\"1\""}), 0, false},
      {Packages({"consumeLicense=\"0\"", "packageIdentifier=\"1\""}), 0, false},
      {"<components/>", -1, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.client);
    // Starts as true so that the false rows prove a write. In the last row the true is the
    // untouched starting value of a failed call, not an answer.
    bool restoreOnly = true;
    EXPECT_EQ(IsRestoreOnlyClient(Load(Clients({row.client})).get(), 0, restoreOnly), row.result);
    EXPECT_EQ(restoreOnly, row.restoreOnly);
  }
  bool restoreOnly = true;
  // With no packages there is none that consumes a license, yet the answer is false, not true; the
  // call itself still succeeds.
  EXPECT_EQ(IsRestoreOnlyClient(ClientWithEmptyPackageList().get(), 0, restoreOnly), 0);
  EXPECT_FALSE(restoreOnly);
}

// The matching ids run from 802 to 899, so 801 and 900 are just outside. One match among several
// packages is enough, as {1, 850} shows. Id 24 lies outside the range and counts only when the
// last argument is true.
TEST(IsDBPackageSelected, RangeEndsAndId24) {
  const struct {
    std::initializer_list<int> ids;
    bool withId24;
    bool selected;
  } rows[] = {
      {{801, 900}, true, false}, {{802}, false, true}, {{899}, false, true},
      {{1, 850}, false, true},   {{24}, false, false}, {{24}, true, true},
      {{0, 51}, true, false},
  };
  for (const auto& row : rows) {
    auto message = Load(Clients({PackageIds(row.ids)}));
    EXPECT_EQ(IsDBPackageSelected(message.get(), 0, row.withId24), row.selected)
        << *row.ids.begin() << " with 24: " << row.withId24;
  }
  // High bits do not count: 0x100000000 + 802 is 802.
  EXPECT_TRUE(IsDBPackageSelected(
      Load(Clients({Packages({"packageIdentifier=\"4294968098\""})})).get(), 0, false));
  // There is no error result: a client index beyond the list and a null message answer false, like
  // a client without a matching package.
  EXPECT_FALSE(IsDBPackageSelected(Load(Clients({PackageIds({802})})).get(), 1, false));
  EXPECT_FALSE(IsDBPackageSelected(nullptr, 0, true));
}

// The type is read and written first, then the mount name. If only the name is absent, the call
// returns -1 although type has already changed; if the type is absent, it stops before the name
// and writes neither. After a failure, callers must not take type to be the value they passed in.
TEST(GetSharedInstallLocation, TypeIsWrittenEvenWithoutAMountName) {
  using OXInstallManager::SILType;
  SILType type = OXInstallManager::SIL_TYPE_SERVER;
  std::string mount = "kept";
  auto full = Load(Clients({"<sharedInstallLocation silType=\"2\" mountName=\"/mnt/sil\"/>"}));
  EXPECT_EQ(GetSharedInstallLocation(GetClientComposition(full.get(), 0), type, mount), 0);
  EXPECT_EQ(type, OXInstallManager::SIL_TYPE_CLIENT);
  EXPECT_EQ(mount, "/mnt/sil");

  type = OXInstallManager::SIL_TYPE_SERVER;
  mount = "kept";
  auto noMount = Load(Clients({"<sharedInstallLocation silType=\"2\"/>"}));
  EXPECT_EQ(GetSharedInstallLocation(GetClientComposition(noMount.get(), 0), type, mount), -1);
  EXPECT_EQ(type, OXInstallManager::SIL_TYPE_CLIENT);
  EXPECT_EQ(mount, "kept");

  // Put back to the value that differs from the document's, so the checks at the end show that
  // neither failing call wrote to it.
  type = OXInstallManager::SIL_TYPE_SERVER;
  auto noType = Load(Clients({"<sharedInstallLocation mountName=\"/mnt/sil\"/>"}));
  EXPECT_EQ(GetSharedInstallLocation(GetClientComposition(noType.get(), 0), type, mount), -1);
  EXPECT_EQ(GetSharedInstallLocation(nullptr, type, mount), -1);
  EXPECT_EQ(type, OXInstallManager::SIL_TYPE_SERVER);
  EXPECT_EQ(mount, "kept");
}

// Success is judged by whether the output vector holds something after the call, not by whether
// names were added. The same nameless client therefore gives -1 with an empty vector and 0 with
// one that already held an entry. Pass an empty vector if the result is to mean that names were
// found.
TEST(GetPMAssociated, AppendsNamesAndCountsWhatTheOutputHeld) {
  auto named =
      Load(Clients({"<clientInfo><associatedPhysicalMachines clientName=\"node1\"/>"
                    "<associatedPhysicalMachines hostName=\"h\"/>"
                    "<associatedPhysicalMachines clientName=\"node2\"/></clientInfo>"}));
  std::vector<std::string> names{"held"};
  EXPECT_EQ(GetPMAssociated(named.get(), 0, names), 0);
  // The machine with only a hostName is passed over, and the names found follow the held entry in
  // document order.
  EXPECT_EQ(names, (std::vector<std::string>{"held", "node1", "node2"}));

  auto nameless =
      Load(Clients({"<clientInfo><associatedPhysicalMachines clientName=\"\"/></clientInfo>"}));
  std::vector<std::string> empty;
  EXPECT_EQ(GetPMAssociated(GetClientComposition(nameless.get(), 0), empty), -1);
  std::vector<std::string> held{"held"};
  EXPECT_EQ(GetPMAssociated(GetClientComposition(nameless.get(), 0), held), 0);
  EXPECT_EQ(held, std::vector<std::string>{"held"});

  // An absent list and an index beyond the clients fail even though the vector holds an entry, so
  // the rule about the held entry applies only once a list was found.
  EXPECT_EQ(GetPMAssociated(Load(Clients({"<clientInfo/>"})).get(), 0, held), -1);
  EXPECT_EQ(GetPMAssociated(named.get(), 1, held), -1);
  EXPECT_EQ(held.size(), 1u);
}

// The two sites are independent, and one of them is enough for success, so a caller must be ready
// for an output that was not written. Set means present: an empty surveySite succeeds and replaces
// the old text with "".
TEST(GetVelmorSurveyURLs, EachSiteWrittenWhenSet) {
  const struct {
    const char* attrs;
    int result;
    const char* site;
    const char* upload;
  } rows[] = {
      {"surveySite=\"https://s\" surveyUploadSite=\"https://u\"", 0, "https://s", "https://u"},
      {"surveyUploadSite=\"https://u\"", 0, "kept", "https://u"},
      {"surveySite=\"\"", 0, "", "kept"},
      {"metricsReportingEnabled=\"1\"", -1, "kept", "kept"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.attrs);
    auto message = Load(Clients(
        {std::string("<components><metricsReportingInfo ") + row.attrs + "/></components>"}));
    std::string site = "kept", upload = "kept";
    EXPECT_EQ(
        GetVelmorSurveyURLs(GetComponents(GetClientComposition(message.get(), 0)), site, upload),
        row.result);
    EXPECT_EQ(site, row.site);
    EXPECT_EQ(upload, row.upload);
  }
  std::string site, upload;
  EXPECT_EQ(GetVelmorSurveyURLs(nullptr, site, upload), -1);
}

// Success means only that the <failoverVL> element exists. The two names are written if present
// and otherwise keep their old values, but active is always written on success, as false when the
// attribute is absent.
TEST(GetFailoverVL, PresentFieldsWrittenAndActiveFalseWhenAbsent) {
  const struct {
    const char* attrs;
    const char* focus;
    const char* associated;
    bool active;
  } rows[] = {
      {"Focus=\"Instance002\" AssociatedClient=\"peer\" IsActive=\"1\"", "Instance002", "peer",
       true},
      {"AssociatedClient=\"peer\"", "kept", "peer", false},
      {"IsActive=\"0\"", "kept", "kept", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.attrs);
    auto message = Load(Clients({std::string("<failoverVL ") + row.attrs + "/>"}));
    std::string focus = "kept", associated = "kept";
    // Starts as true so that the second row can show the write of false for an absent IsActive.
    bool active = true;
    EXPECT_EQ(GetFailoverVL(message.get(), 0, focus, associated, active), 0);
    EXPECT_EQ(focus, row.focus);
    EXPECT_EQ(associated, row.associated);
    EXPECT_EQ(active, row.active);
  }
  std::string focus = "kept", associated = "kept";
  // Reset to true because a failing call, unlike a successful one, must leave even active alone.
  bool active = true;
  EXPECT_EQ(GetFailoverVL(Load(Clients({""})).get(), 0, focus, associated, active), -1);
  EXPECT_EQ(GetFailoverVL(nullptr, 0, focus, associated, active), -1);
  EXPECT_EQ(GetFailoverVL(static_cast<ClientsComposition*>(nullptr), focus, associated, active),
            -1);
  EXPECT_TRUE(active);
  EXPECT_EQ(focus, "kept");
}

// The search compares the low 32 bits of each identifier. The third package has 4294967998, which
// is 2^32 + 702, so it matches 702 as well as the second one does; the iterator to index 1 proves
// that the first match wins.
TEST(PackageSearch, FirstPackageWithTheIdOrTheEnd) {
  auto message =
      Load(Clients({Packages({"removePackage=\"1\"", "packageIdentifier=\"702\"",
                              "packageIdentifier=\"4294967998\" removePackage=\"1\""})}));
  std::vector<PackageInformation>* list = nullptr;
  ASSERT_EQ(GetPackageList(message.get(), 0, list), 0);
  EXPECT_EQ(GetIterToPackageInVector(list, 702), list->begin() + 1);
  EXPECT_TRUE(FindPackageInVector(list, 702));
  // An absent identifier is no match for 0; the low 32 bits are compared.
  EXPECT_EQ(GetIterToPackageInVector(list, 0), list->end());
  EXPECT_FALSE(FindPackageInVector(list, 51));
  EXPECT_FALSE(FindPackageInVector(nullptr, 702));
  // For a null list there is no end() to return, so the result is a value-initialised iterator. It
  // may be compared only with another such iterator, so callers must check the list before testing
  // the result against end().
  EXPECT_TRUE(GetIterToPackageInVector(nullptr, 702) ==
              std::vector<PackageInformation>::iterator());
}

}  // namespace
