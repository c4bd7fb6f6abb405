// Pull installs against the loopback Velmor's job manager: what is sent,
// when nothing is sent, and the exit codes.
#include <string>
#include <vector>

#include "message/messages/FieldAccess.h"
#include "message/messages/OxEntitiesMessages.h"
#include "requests/pullinstall/OXPullInstallClient.h"
#include "tests/requests/transport/TransportTestInstance.h"

using JobManager::ClientPackageReqList;
using JobManager::ClientPackageReqNode;
using OxEntities::ClientEntity;
using OxEntities::PackageEntity;

namespace oxtest {
namespace {

// Drives OXPullInstallClient through both of its input forms, a client name with package ids and a
// ready ClientPackageReqList, and compares result, exit code, log lines and the XML that reached
// the Velmor. The fixture seeds the registry with client1 and starts the Velmor; the tests then
// adjust registry values, call the client and read the newest request back through LastSent.
// SentPackage is the plain form in which packages go into Request and come out of LastSent.
// Registry, log and the list of received requests last for a whole test, so loops over cases must
// reset them or count from a known start.
struct SentPackage {
  int id;
  bool flagged;
  bool operator==(const SentPackage& o) const { return id == o.id && flagged == o.flagged; }
};

class PullInstallTest : public TransportTestInstance {
 protected:
  void SetUp() override {
    TransportTestInstance::SetUp();
    SetRegistryString("", "sPhysicalNodeName", "client1");
    SetRegistryString("Velmor", "sVLHOSTNAME", "127.0.0.1");
    // The id is found by machine name: requests for client1 go out with 41, those for a name
    // without such a key with 0.
    SetRegistryNumber("Machines/client1", "nCLIENTID", 41);
    Installed({1});
    ASSERT_TRUE(StartVelmor());
  }

  static void Installed(const std::vector<int>& ids) {
    OXPlatformInfo registry;
    (void)registry.delRegKey("Installer/Subsystems");  // absent the first time
    for (int id : ids) {
      std::string key = "Installer/Subsystems/" + std::to_string(id);
      ASSERT_NE(0, registry.setRegInt(key.c_str(), "nINSTALL", 1));
    }
  }

  // The client id and packages of the last request the job manager got.
  void LastSent(long long* clientId, std::vector<SentPackage>* packages) {
    // Requests are kept in order of arrival, so the last one is the newest. A failed ASSERT leaves
    // only this helper, and the caller goes on with the outputs as they are.
    std::vector<std::string> sent = velmor->JobRequests();
    ASSERT_FALSE(sent.empty());
    ClientPackageReqList list;
    std::string xml = sent.back();
    ASSERT_EQ(0, list.unserialize(xml)) << xml;
    // The false asks for an existing list only, so null has to be ruled out before use; Request
    // passes true to have the list created.
    auto* nodes = oxmsg::List<ClientPackageReqNode>(list, ClientPackageReqList::reqList, false);
    ASSERT_NE(nullptr, nodes);
    ASSERT_EQ(1u, nodes->size());
    ClientPackageReqNode& node = nodes->front();
    *clientId =
        oxmsg::GetInt(oxmsg::Object<ClientEntity>(node, ClientPackageReqNode::client, false),
                      ClientEntity::clientId);
    auto* entities = oxmsg::List<PackageEntity>(node, ClientPackageReqNode::packageInfoList, false);
    ASSERT_NE(nullptr, entities);
    // Entries are appended in message order, and the tests compare that order, so the caller
    // passes an empty vector.
    for (PackageEntity& entity : *entities) {
      packages->push_back({static_cast<int>(oxmsg::GetInt(entity, PackageEntity::packageId)),
                           oxmsg::GetInt(entity, PackageEntity::flagged) == 1});
    }
  }

  // Builds a request with one node. A null clientName gives a client entity without a name, and an
  // empty vector leaves packageInfoList out altogether, so each gap can be tested separately.
  static ClientPackageReqList Request(const char* clientName,
                                      const std::vector<SentPackage>& packages) {
    ClientEntity client;
    if (clientName != nullptr) oxmsg::SetText(client, ClientEntity::clientName, clientName);
    ClientPackageReqNode node;
    oxmsg::SetObject(node, ClientPackageReqNode::client, client);
    if (!packages.empty()) {
      auto*& entities =
          oxmsg::List<PackageEntity>(node, ClientPackageReqNode::packageInfoList, true);
      for (const SentPackage& p : packages) {
        PackageEntity entity;
        oxmsg::SetInt(entity, PackageEntity::packageId, p.id);
        if (p.flagged) oxmsg::SetInt(entity, PackageEntity::flagged, 1);
        entities->push_back(entity);
      }
    }
    ClientPackageReqList list;
    // The node is copied into the list, so client and packages must be complete by now.
    oxmsg::List<ClientPackageReqNode>(list, ClientPackageReqList::reqList, true)->push_back(node);
    return list;
  }
};

TEST_F(PullInstallTest, ConditionsDecideWhetherTheRequestGoes) {
  struct Case {
    const char* name;
    std::string client;
    std::vector<int> wanted;
    std::vector<int> installed;
    unsigned long platformType;
    int reboot;  // -1: no value
    bool accepted;
    int exitCode;
    bool result;
    bool sent;
    const char* line;
  } cases[] = {
      {"all installed, on the Velmor, reboot pending",
       "client1",
       {1136, 1301},
       {1, 1136, 1301},
       1,
       1,
       true,
       3,
       true,
       false,
       "Package:[1301] found as installed"},
      {"on the Velmor",
       "client1",
       {1136},
       {1},
       1,
       -1,
       true,
       6,
       false,
       false,
       "Failing auto install of packages on Velmor machine, Please manually install if required."},
      {"reboot pending", "client1", {1136}, {1}, 4, 1, true, 5, false, false, nullptr},
      {"no reboot pending",
       "client1",
       {1136},
       {1},
       4,
       0,
       true,
       4,
       true,
       true,
       "Processed request to install software."},
      {"reboot value missing",
       "client1",
       {1136},
       {1},
       4,
       -1,
       true,
       4,
       true,
       true,
       "Package [1136] added to the package list to install."},
      {"refused",
       "client1",
       {1136},
       {1},
       4,
       -1,
       false,
       1,
       false,
       true,
       "error [not now] in sending package install request"},
      {"no client", "", {1136}, {1}, 4, -1, true, 2, false, false, "Invalid input client name."},
      {"no packages",
       "client1",
       {},
       {1},
       4,
       -1,
       true,
       2,
       false,
       false,
       "Invalid input package list."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((root + "/log/OxInstallClient.log").c_str());
    Installed(c.installed);
    SetPlatformType(c.platformType);
    OXPlatformInfo registry;
    (void)registry.delRegField("~Session", "nRebootRequiredType");  // absent in some cases
    if (c.reboot >= 0) SetRegistryNumber("Session", "nRebootRequiredType", c.reboot);
    velmor->SetJobRequestsAccepted(c.accepted, "not now");
    size_t before = velmor->JobRequests().size();
    OXPullInstallClient client;
    int exitCode = 0;

    EXPECT_EQ(c.result, client.CheckAndInstallPackages(c.client, c.wanted, exitCode));

    EXPECT_EQ(c.exitCode, exitCode);
    EXPECT_EQ(c.sent ? before + 1 : before, velmor->JobRequests().size());
    if (c.line != nullptr) {
      EXPECT_TRUE(Logged(c.line));
    }
    EXPECT_TRUE(Logged("Returning with exit code:[" + std::to_string(c.exitCode) + "]"));
    EXPECT_TRUE(Logged("Recieved a request for [Automatic install task]"));
  }
}

// The caller names only the client; id 41 is added from the registry on the way, and the flag on
// 1301 survives.
TEST_F(PullInstallTest, RequestKeepsItsFlaggedPackagesAndTheClientsId) {
  OXPullInstallClient client;
  ClientPackageReqList request = Request("client1", {{1136, false}, {1301, true}});
  int exitCode = 0;

  ASSERT_TRUE(client.CheckAndInstallPackages(request, exitCode));

  EXPECT_EQ(4, exitCode);
  long long clientId = 0;
  std::vector<SentPackage> sent;
  LastSent(&clientId, &sent);
  EXPECT_EQ(41, clientId);
  EXPECT_EQ((std::vector<SentPackage>{{1136, false}, {1301, true}}), sent);
  EXPECT_TRUE(Logged("Input request: "));
}

// One installed record cancels one mention, not all of them: 1136, 1301, 1136 becomes 1301, 1136.
// Dropping each installed id would leave 1301 alone.
TEST_F(PullInstallTest, APackageListedTwiceAndInstalledOnceIsSentOnce) {
  Installed({1136});
  OXPullInstallClient client;
  int exitCode = 0;
  ASSERT_TRUE(client.CheckAndInstallPackages("client1", {1136, 1301, 1136}, exitCode));
  long long clientId = 0;
  std::vector<SentPackage> sent;
  LastSent(&clientId, &sent);
  EXPECT_EQ((std::vector<SentPackage>{{1301, false}, {1136, false}}), sent);
}

// A failed id lookup is logged but does not stop the install.
TEST_F(PullInstallTest, UnknownClientIsStillSentWithIdZero) {
  OXPullInstallClient client;
  int exitCode = 0;
  ASSERT_TRUE(client.CheckAndInstallPackages("stranger", {1136}, exitCode));
  // Starts at -1 so that the expected 0 must come from the request itself.
  long long clientId = -1;
  std::vector<SentPackage> sent;
  LastSent(&clientId, &sent);
  EXPECT_EQ(0, clientId);
  EXPECT_TRUE(Logged("Failed to Lookup client id for client [stranger], 2"));
}

TEST_F(PullInstallTest, ShortcutsInstallOnThePhysicalClient) {
  OXPullInstallClient client;
  client.SetJobType("Nightly check");
  int exitCode = 0;
  ASSERT_TRUE(client.CheckAndInstallVSA(exitCode));
  ASSERT_TRUE(client.CheckAndInstallMA(exitCode));
  EXPECT_TRUE(Logged("Recieved a request for [Nightly check]"));
  std::vector<std::string> sent = velmor->JobRequests();
  ASSERT_EQ(2u, sent.size());
  EXPECT_NE(std::string::npos, sent[0].find("1136"));
  EXPECT_NE(std::string::npos, sent[1].find("1301"));

  OXPlatformInfo registry;
  ASSERT_NE(0, registry.delRegField("", "sPhysicalNodeName"));
  exitCode = 0;
  EXPECT_FALSE(client.CheckAndInstallVSA(exitCode));
  EXPECT_EQ(2, exitCode);
  EXPECT_TRUE(Logged("Invalid input client name."));
  EXPECT_EQ(2u, velmor->JobRequests().size());
}

TEST_F(PullInstallTest, MalformedRequestsAreBadInput) {
  struct Case {
    const char* name;
    ClientPackageReqList request;
    const char* line;
  } cases[] = {
      {"no node", ClientPackageReqList(), "Input request does not contain ClientPackageReqNode."},
      {"no client name", Request(nullptr, {{1136, false}}),
       "Input request does not contain client name."},
      {"no packages", Request("client1", {}), "Input request does not contain PackageInfoList."},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    OXPullInstallClient client;
    int exitCode = 0;
    EXPECT_FALSE(client.CheckAndInstallPackages(c.request, exitCode));
    EXPECT_EQ(2, exitCode);
    // The log is not cleared between rows; that works because each row looks for a different line.
    EXPECT_TRUE(Logged(c.line));
  }
  EXPECT_TRUE(velmor->JobRequests().empty());
}

// The return value says that the check ran, while the answer comes through the argument. It starts
// as true, so the false for a missing value must have been written. A value of 2 counts as
// pending, just as 1 does.
TEST_F(PullInstallTest, RebootConditionReadsTheSessionValue) {
  OXPullInstallClient client;
  bool reboot = true;
  EXPECT_TRUE(client.CheckRebootConditions(reboot));
  EXPECT_FALSE(reboot);
  SetRegistryNumber("Session", "nRebootRequiredType", 2);
  EXPECT_TRUE(client.CheckRebootConditions(reboot));
  EXPECT_TRUE(reboot);
}

}  // namespace
}  // namespace oxtest
