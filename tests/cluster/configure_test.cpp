#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "message/CatalogueCodes.h"
#include "message/ReplyError.h"
#include "tests/cluster/ClusterFixture.h"

namespace {

using OxEntities::ClientEntity;
using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;
using OXInstallManager::Components;
using OXInstallManager::PackageInformation;
using oxtest::ClusterRequest;
using oxtest::MessagePtr;

// Any stat failure counts as "not a directory", so a missing path gives false. As stat follows
// symbolic links, a link to a directory gives true.
bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The helpers walk the answer from its client composition down to the client information, the
// components and the package list, so that the tests can name just the field they check.
class ClusterConfigureTest : public oxtest::ClusterFixture {
 protected:
  static App::ClientInfo& Info(ClientSetup& answer) {
    return oxmsg::Object<App::ClientInfo>(Composition(answer), ClientsComposition::clientInfo,
                                          false);
  }
  static Components& AnswerComponents(ClientSetup& answer) {
    return oxmsg::Object<Components>(Composition(answer), ClientsComposition::components, false);
  }
  static std::vector<PackageInformation> Packages(ClientSetup& answer) {
    auto* list =
        oxmsg::List<PackageInformation>(AnswerComponents(answer), Components::packageInfo, false);
    // A list that is absent from the answer becomes an empty vector, so callers compare sizes
    // without a null check but cannot tell absent from empty.
    return list != nullptr ? *list : std::vector<PackageInformation>{};
  }
};

TEST_F(ClusterConfigureTest, VeritasActiveNodeWritesRegistryDirectoriesResourceAndAnswer) {
  MakeVeritasNode();
  ClusterRequest spec;
  spec.jobResults = workDir + "/jobs/sqlgrp";
  spec.indexCache = workDir + "/index cache";
  MessagePtr answer;
  ASSERT_TRUE(Run(spec, &answer));

  const std::string client = "Machines/sqlgrp";
  EXPECT_EQ(Value(client, "sClusterGroup"), "sg2");
  EXPECT_EQ(Value(client, "sHOSTNAME"), "sqlvip.site.local");
  EXPECT_EQ(Value(client, "dJOBRESULTSDIR"), spec.jobResults);
  EXPECT_EQ(Value(client, "sGUID"), "GUID-1");
  EXPECT_EQ(Value(client, "dFSINDEXCACHE"), spec.indexCache);
  EXPECT_EQ(Value(client, "sVCS_SUPPORT"), "Yes");
  EXPECT_EQ(Value(client, "sVCS_SERVICE_GROUP"), "sg2");
  // The system is this physical node, whose host name is stored under Machines/node1, while
  // sHOSTNAME above holds the virtual host name from the request.
  EXPECT_EQ(Value(client, "sVCS_SYSTEM"), "node1.site.local");
  EXPECT_EQ(Value(client, "sVCS_IP"), "10.0.0.2");
  EXPECT_EQ(Value(client + "/Base", "nINSTALL"), "1");
  EXPECT_EQ(Value(client + "/MediaAgent", "nINSTALL"), "1");

  // Records are keyed by package identifier, except the one for OXPbNull, which is keyed by its
  // name. That record is written although the request does not list it, and it is not reported
  // among the answer's packages.
  const std::string records = "Installer/Machines/sqlgrp/Subsystems/";
  EXPECT_EQ(Value(records + "1002", "sPKGINFO"), installDir + "/Base/pkginfo");
  EXPECT_EQ(Value(records + "1002", "sVERSION"), "11.0");
  EXPECT_EQ(Value(records + "1002", "sBUILD"), "BUILD80");
  EXPECT_EQ(Value(records + "1002", "nBITS"), "64");
  EXPECT_EQ(Value(records + "1002", "sPKGNAME"), "OXPbBase");
  EXPECT_EQ(Value(records + "1301", "sPKGNAME"), "OXPbMA");
  EXPECT_EQ(Value(records + "OXPbNull", "sPKGINFO"), installDir + "/OXPbNull/pkginfo");
  EXPECT_EQ(Value(records + "OXPbNull", "sPKGNAME"), "OXPbNull");

  EXPECT_TRUE(IsDirectory(spec.jobResults));
  EXPECT_TRUE(IsDirectory(spec.indexCache));

  // The whole call log is compared, so an additional or reordered call fails the test. The order
  // follows the data: the address from name2ip is looked up in the group list, and the group found
  // is the argument of the last two calls.
  const std::vector<std::string> expectedCalls = {
      "ox_vcs_util [listSGandIP]",
      "name2ip [sqlvip.site.local]",
      "ox_vcs_util [get_active_node] [sg2]",
      "ox_vcs_util [add] [sg2] [" + installDir + "] [sqlgrp]",
  };
  EXPECT_EQ(Calls(), expectedCalls);

  ClientSetup& reply = *answer;
  EXPECT_EQ(oxmsg::GetInt(reply, ClientSetup::operationType), 0);
  EXPECT_EQ(oxmsg::GetInt(reply, ClientSetup::RemoteClient), 1);
  EXPECT_EQ(oxmsg::GetInt(reply, ClientSetup::requestType), 1);
  EXPECT_EQ(oxmsg::GetText(reply, ClientSetup::Focus), "Instance001");
  EXPECT_EQ(TopErrorCode(reply), 0);
  EXPECT_EQ(ClientErrorCode(reply), 0);
  auto& info = Info(reply);
  auto& answerClient = oxmsg::Object<App::Client>(info, App::ClientInfo::client, false);
  auto& entity = oxmsg::Object<ClientEntity>(answerClient, App::Client::clientEntity, false);
  EXPECT_EQ(oxmsg::GetText(entity, ClientEntity::clientName), "sqlgrp");
  EXPECT_EQ(oxmsg::GetText(entity, ClientEntity::hostName), "sqlvip.site.local");
  auto& props = oxmsg::Object<App::ClientProps>(info, App::ClientInfo::clientProps, false);
  EXPECT_EQ(oxmsg::GetText(props, App::ClientProps::clientHostName), "sqlvip.site.local");
  EXPECT_EQ(oxmsg::GetInt(props, App::ClientProps::IsVirtualClient), 1);
  auto* groups =
      oxmsg::List<OxEntities::ClientGroupEntity>(info, App::ClientInfo::clientGroups, false);
  ASSERT_TRUE(groups != nullptr);
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ(oxmsg::GetText(groups->front(), OxEntities::ClientGroupEntity::clientGroupName), "sg2");
  // This field is present just when the node handling the request is the active one, so its
  // presence is asserted before its contents are read.
  ASSERT_TRUE(oxmsg::IsSet(info, App::ClientInfo::ActivePhysicalNode));
  auto& node = oxmsg::Object<ClientEntity>(info, App::ClientInfo::ActivePhysicalNode, false);
  EXPECT_EQ(oxmsg::GetText(node, ClientEntity::clientName), "node1");
  EXPECT_EQ(oxmsg::GetText(node, ClientEntity::hostName), "node1.site.local");

  const std::vector<PackageInformation> packages = Packages(reply);
  ASSERT_EQ(packages.size(), 2u);
  for (size_t i = 0; i < packages.size(); ++i) {
    EXPECT_EQ(oxmsg::GetInt(packages[i], PackageInformation::packageIdentifier),
              i == 0 ? 1002 : 1301);
    EXPECT_EQ(oxmsg::GetText(packages[i], PackageInformation::osType), "Unix");
    EXPECT_EQ(oxmsg::GetInt(packages[i], PackageInformation::packageInstalled), 1);
    // A configure answer leaves removePackage unset altogether; an explicit 0 in this field
    // belongs to the answer of a partial removal.
    EXPECT_FALSE(oxmsg::IsSet(packages[i], PackageInformation::removePackage));
  }
  auto& components = AnswerComponents(reply);
  ASSERT_TRUE(oxmsg::IsSet(components, Components::mediaAgent));
  auto& agent =
      oxmsg::Object<OXInstallManager::MediaAgent>(components, Components::mediaAgent, false);
  auto& path =
      oxmsg::Object<App::FilePath>(agent, OXInstallManager::MediaAgent::indexCacheDirectory, false);
  EXPECT_EQ(oxmsg::GetText(path, App::FilePath::path), spec.indexCache);
}

// Only the first non-empty line of get_active_node counts, and it has to occur somewhere in this
// node's registered host name. So "node2\nnode1\n" does not match node1.site.local, because node2
// is compared and node1 is not reached, whereas "\n\nnode1\n" matches once the empty lines are
// passed over.
TEST_F(ClusterConfigureTest, ActiveNodeIsAFirstLineContainedInThisNodesHostName) {
  struct Case {
    const char* activeNode;
    const char* hostName;
    bool active;
  };
  const Case cases[] = {
      {"node1\n", "node1.site.local", true},
      {"node1\n", "node10.site.local", true},  // a substring is enough
      {"node2\nnode1\n", "node1.site.local", false},
      {"\n\nnode1\n", "node1.site.local", true},
      {"", "node1.site.local", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.activeNode);
    MakeVeritasNode();
    Script("ox_vcs_util-get_active_node", c.activeNode);
    // The comparison uses the host name stored in the registry, so changing this value is enough
    // to make the machine look like another node.
    SetText("Machines/node1", "sHOSTNAME", c.hostName);
    ClusterRequest spec;
    spec.jobResults = workDir + "/jobs";
    MessagePtr answer;
    ASSERT_TRUE(Run(spec, &answer));
    // Run succeeds in either case: a passive node is configured too, and just the
    // ActivePhysicalNode entry differs.
    EXPECT_EQ(oxmsg::IsSet(Info(*answer), App::ClientInfo::ActivePhysicalNode), c.active);
  }
}

// Exit status 0 of isvmactive means that the virtual host is active here. Status 1 means it is
// not, which is an ordinary result and no error, so Run succeeds both times.
TEST_F(ClusterConfigureTest, NonVeritasClusterAsksTheVirtualHostProbeAndWritesNoVcsValues) {
  for (int status : {0, 1}) {
    SCOPED_TRACE(status);
    Script("isvmactive", "", "", status);
    ClusterRequest spec;
    spec.jobResults = workDir + "/jobs";
    MessagePtr answer;
    ASSERT_TRUE(Run(spec, &answer));
    EXPECT_EQ(Value("Machines/sqlgrp", "sVCS_SUPPORT"), "");
    EXPECT_EQ(Value("Machines/sqlgrp", "sClusterGroup"), "");
    EXPECT_EQ(Value("Machines/sqlgrp", "sHOSTNAME"), "sqlvip.site.local");
    auto& info = Info(*answer);
    EXPECT_EQ(oxmsg::IsSet(info, App::ClientInfo::ActivePhysicalNode), status == 0);
    EXPECT_FALSE(oxmsg::IsSet(info, App::ClientInfo::clientGroups));
  }
  // The log spans both passes, hence two equal entries, one for each probe. No ox_vcs_util or
  // name2ip call may appear between them.
  const std::vector<std::string> expectedCalls(2, "isvmactive [sqlvip.site.local]");
  EXPECT_EQ(Calls(), expectedCalls);
}

// Each case breaks one thing in an otherwise valid request or environment and names the code of
// the step that must notice it. The code has to reach both the top-level and the client error
// record.
TEST_F(ClusterConfigureTest, EachFailingStepLeavesItsCodeAndCatalogueTextInBothErrorRecords) {
  struct Case {
    const char* name;
    // Runs after the environment has been rebuilt and before the request is sent, so it may change
    // the request, the registry or the scripted utilities.
    std::function<void(ClusterRequest&)> prepare;
    long long code;
  };
  const Case cases[] = {
      {"no focus", [](ClusterRequest& r) { r.focus = ""; }, oxcodes::kClusterInitializeFailed},
      {"no client name", [](ClusterRequest& r) { r.client = ""; },
       oxcodes::kClusterInitializeFailed},
      {"no host name", [](ClusterRequest& r) { r.host = ""; }, oxcodes::kClusterInitializeFailed},
      {"blank in the client name", [](ClusterRequest& r) { r.client = "sql grp"; },
       oxcodes::kClusterInitializeFailed},
      {"no client information", [](ClusterRequest& r) { r.clientInfo = false; },
       oxcodes::kClusterInitializeFailed},
      {"no package list", [](ClusterRequest& r) { r.packageList = false; },
       oxcodes::kClusterInitializeFailed},
      {"empty package list", [](ClusterRequest& r) { r.packages.clear(); },
       oxcodes::kClusterInitializeFailed},
      {"first package without identifier",
       [](ClusterRequest& r) {
         // A missing identifier is an error just in first place, where it leaves no package to
         // configure; after at least one valid entry it merely ends the list.
         r.packages = {"", "1002"};
       },
       oxcodes::kClusterInitializeFailed},
      {"no Velmor names anywhere",
       [this](ClusterRequest& r) {
         // The names can come from the request or from the registry, so both sources must be taken
         // away to provoke the failure. The host name and version cases below follow the same
         // pattern.
         r.velmorNames = false;
         Delete("Velmor", "sVLCLIENTNAME");
       },
       oxcodes::kClusterInitializeFailed},
      {"no Velmor host anywhere",
       [this](ClusterRequest& r) {
         r.velmorNames = false;
         Delete("Velmor", "sVLHOSTNAME");
       },
       oxcodes::kClusterInitializeFailed},
      {"no version anywhere",
       [this](ClusterRequest& r) {
         r.release = "";
         r.build = "";
         Delete("Base", "sVERSION");
       },
       oxcodes::kClusterInitializeFailed},
      {"no physical client", [this](ClusterRequest&) { Delete("", "sPhysicalNodeName"); },
       oxcodes::kClusterInitializeFailed},
      {"no physical host name", [this](ClusterRequest&) { Delete("Machines/node1", "sHOSTNAME"); },
       oxcodes::kClusterInitializeFailed},
      {"no address for the virtual host",
       [this](ClusterRequest&) {
         MakeVeritasNode();
         // The utility exits with 0 but prints no address, so success has to be judged by the
         // output as well as by the status.
         Script("name2ip", "", "unknown host", 0);
       },
       oxcodes::kClusterInitializeFailed},
      {"address in no service group",
       [this](ClusterRequest&) {
         MakeVeritasNode();
         Script("name2ip", "10.0.0.9\n");
       },
       oxcodes::kClusterInitializeFailed},
      {"name2ip fails",
       [this](ClusterRequest&) {
         MakeVeritasNode();
         // The printed address would match a group, but exit status 3 outweighs it and the output
         // is not used.
         Script("name2ip", "10.0.0.2\n", "resolver down", 3);
       },
       oxcodes::kClusterInitializeFailed},
      {"get_active_node fails",
       [this](ClusterRequest&) {
         MakeVeritasNode();
         // A failed query is an error, unlike a query that names another node, which just marks
         // this one as passive.
         Script("ox_vcs_util-get_active_node", "", "no cluster", 1);
       },
       oxcodes::kClusterInitializeFailed},
      {"no bit width of the base package",
       [this](ClusterRequest&) { Delete("Installer/Subsystems/1002", "nBITS"); },
       oxcodes::kClusterRegistryWriteFailed},
      {"no null package record",
       [this](ClusterRequest&) { Delete("Installer/Subsystems/OXPbNull", "sPKGINFO"); },
       oxcodes::kClusterRegistryWriteFailed},
      {"base package without job results directory", [](ClusterRequest& r) { r.jobResults = ""; },
       oxcodes::kClusterDirectoriesFailed},
      {"resource add fails",
       [this](ClusterRequest&) {
         MakeVeritasNode();
         Script("ox_vcs_util-add", "", "group frozen", 1);
       },
       oxcodes::kClusterResourceCreateFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so the environment is torn down first and then
    // rebuilt. This keeps the damage of one case out of the next, and the framework's own TearDown
    // matches the last SetUp.
    TearDown();
    SetUp();
    ClusterRequest spec;
    spec.jobResults = workDir + "/jobs";
    c.prepare(spec);
    MessagePtr answer;
    EXPECT_FALSE(Run(spec, &answer));
    // A failed request must still produce an answer, since that is where the caller finds the
    // error code.
    ASSERT_TRUE(answer != nullptr);
    EXPECT_EQ(TopErrorCode(*answer), c.code);
    EXPECT_EQ(ClientErrorCode(*answer), c.code);
    const std::string text = oxreply::CatalogueTextIn(static_cast<unsigned long>(c.code), 0);
    // Without this check, a code missing from the catalogue could pass the next comparison with
    // two empty texts.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(TopErrorText(*answer), text);
  }
}

// The missing focus stops the request during initialisation, yet the answer must still identify
// the client and list its physical machines in the order of the request, so that the sender can
// match the failure to its client.
TEST_F(ClusterConfigureTest, ErrorAnswerCarriesTheClientEntityAndPhysicalMachinesOfTheRequest) {
  ClusterRequest spec;
  spec.focus = "";
  spec.physicalMachines = {"node1", "node2"};
  MessagePtr answer;
  ASSERT_FALSE(Run(spec, &answer));
  auto& info = Info(*answer);
  auto& client = oxmsg::Object<App::Client>(info, App::ClientInfo::client, false);
  auto& entity = oxmsg::Object<ClientEntity>(client, App::Client::clientEntity, false);
  EXPECT_EQ(oxmsg::GetText(entity, ClientEntity::clientName), "sqlgrp");
  EXPECT_EQ(oxmsg::GetText(entity, ClientEntity::GUID), "GUID-1");
  auto* machines =
      oxmsg::List<ClientEntity>(info, App::ClientInfo::associatedPhysicalMachines, false);
  ASSERT_TRUE(machines != nullptr);
  ASSERT_EQ(machines->size(), 2u);
  EXPECT_EQ(oxmsg::GetText((*machines)[1], ClientEntity::clientName), "node2");
}

// The client name becomes one component of the key Machines/<client>. Names that are path steps,
// contain a slash or equal the physical node's own name would address some other key. NODE1 shows
// that the last comparison ignores case.
TEST_F(ClusterConfigureTest, NamesThatWouldReachOtherKeysAreRefusedAndNothingIsTouched) {
  SetText("Machines/other", "sHOSTNAME", "other.site.local");
  for (const char* name : {".", "..", "a/b", "/", "node1", "NODE1"}) {
    for (int operation : {24, 25}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(operation));
      ClusterRequest spec;
      spec.operation = operation;
      spec.client = name;
      // Operation 24 configures and needs packages. Operation 25 removes, and without a list it
      // removes the whole client, the case in which a wrong key would cost the most.
      spec.packageList = operation == 24;
      spec.jobResults = workDir + "/jobs";
      MessagePtr answer;
      EXPECT_FALSE(Run(spec, &answer));
      EXPECT_EQ(TopErrorCode(*answer), oxcodes::kClusterInitializeFailed);
      EXPECT_EQ(Value("Machines/other", "sHOSTNAME"), "other.site.local");
      EXPECT_EQ(Value("Machines/node1", "sHOSTNAME"), "node1.site.local");
      EXPECT_EQ(Value("Installer/Subsystems/1002", "nBITS"), "64");
    }
  }
  // Creating "a/b" would have left the intermediate key Machines/a behind, even if nothing else
  // had been written.
  EXPECT_FALSE(KeyExists("Machines/a"));
}

// The entry without identifier ends the list instead of being skipped: 1002 and 1101 are
// configured, while 1301 after the gap gets no install state, no record and no place in the
// answer.
TEST_F(ClusterConfigureTest, PackagesStopAtTheFirstEntryWithoutIdentifier) {
  ClusterRequest spec;
  spec.jobResults = workDir + "/jobs";
  spec.packages = {"1002", "1101", "", "1301"};
  MessagePtr answer;
  ASSERT_TRUE(Run(spec, &answer));
  EXPECT_EQ(Value("Machines/sqlgrp/FileSystemAgent", "nINSTALL"), "1");
  EXPECT_FALSE(KeyExists("Machines/sqlgrp/MediaAgent"));
  EXPECT_FALSE(KeyExists("Installer/Machines/sqlgrp/Subsystems/1301"));
  EXPECT_EQ(Packages(*answer).size(), 2u);
}

// Release and build are taken from the request only as a pair. With "12.1" and no build, both come
// from the installed "11.0(BUILD80)", which splits at the parenthesis into 11.0 and BUILD80. A
// missing closing parenthesis does no harm, and text without any parenthesis serves as both
// release and build.
TEST_F(ClusterConfigureTest, VersionComesFromTheRequestOrElseFromTheInstalledVersion) {
  struct Case {
    std::string release, build, installed, wantRelease, wantBuild;
  };
  const Case cases[] = {
      {"12.1", "BUILD9", "11.0(BUILD80)", "12.1", "BUILD9"},
      {"", "", "11.0(BUILD80)", "11.0", "BUILD80"},
      {"12.1", "", "11.0(BUILD80)", "11.0", "BUILD80"},
      {"", "", "11.0", "11.0", "11.0"},
      {"", "", "11.0(BUILD80", "11.0", "BUILD80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed + " " + c.release + " " + c.build);
    SetText("Base", "sVERSION", c.installed);
    ClusterRequest spec;
    spec.jobResults = workDir + "/jobs";
    spec.release = c.release;
    spec.build = c.build;
    MessagePtr answer;
    ASSERT_TRUE(Run(spec, &answer));
    EXPECT_EQ(Value("Installer/Machines/sqlgrp/Subsystems/1002", "sVERSION"), c.wantRelease);
    EXPECT_EQ(Value("Installer/Machines/sqlgrp/Subsystems/1002", "sBUILD"), c.wantBuild);
  }
}

// Counterpart of the failing cases without Velmor names: with the registry values left in place,
// the same request succeeds.
TEST_F(ClusterConfigureTest, VelmorNamesMissingFromTheRequestAreTakenFromTheRegistry) {
  ClusterRequest spec;
  spec.jobResults = workDir + "/jobs";
  spec.velmorNames = false;
  MessagePtr answer;
  EXPECT_TRUE(Run(spec, &answer));
}

// The wipe covers the client's key and its installer records. It has to come before the writing,
// since the stale value and the record of 1101, a package not in this request, must vanish while
// the new host name stays.
TEST_F(ClusterConfigureTest, ForcedSyncWipesTheClientBeforeConfiguring) {
  SetText("Machines/sqlgrp", "sSTALE", "old");
  SetText("Installer/Machines/sqlgrp/Subsystems/1101", "sPKGNAME", "OXPbTVK");
  ClusterRequest spec;
  spec.jobResults = workDir + "/jobs";
  spec.forceSyncUp = 1;
  MessagePtr answer;
  ASSERT_TRUE(Run(spec, &answer));
  EXPECT_EQ(Value("Machines/sqlgrp", "sSTALE"), "");
  EXPECT_FALSE(KeyExists("Installer/Machines/sqlgrp/Subsystems/1101"));
  EXPECT_EQ(Value("Machines/sqlgrp", "sHOSTNAME"), "sqlvip.site.local");
}

TEST_F(ClusterConfigureTest, AKeyThatCannotBeWrittenStopsTheConfigurationWithItsLine) {
  const struct {
    const char* key;  // made a file, so no value can be written below it
    const char* line;
  } cases[] = {
      {"Machines/sqlgrp", "Failed to set sHOSTNAME under the client registry "},
      {"Installer/Machines/sqlgrp", "Failed to set (sPKGINFO="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    TearDown();
    SetUp();
    const std::string blocked = root + "/" + kInstance + "/" + c.key;
    SetText(c.key, "sMadeTheFolders", "1");
    std::filesystem::remove_all(blocked);
    ASSERT_TRUE(oxtest::WriteFile(blocked, "not a key"));
    ClusterRequest spec;
    spec.jobResults = workDir + "/jobs";
    MessagePtr answer;
    EXPECT_FALSE(Run(spec, &answer));
    ASSERT_TRUE(answer != nullptr);
    EXPECT_EQ(TopErrorCode(*answer), oxcodes::kClusterRegistryWriteFailed);
    EXPECT_NE(InstallLog().find(c.line), std::string::npos) << InstallLog();
  }
}

TEST_F(ClusterConfigureTest, ServiceOnlyRequestAddsTheResourceAndWritesNothingElse) {
  MakeVeritasNode();
  ClusterRequest spec;
  spec.requestFlags = 0x10000;
  // An ordinary configure fails without a package list; with the flag above, the request gets by
  // without one because no package is handled.
  spec.packageList = false;
  spec.clientInfo = true;
  spec.jobResults = workDir + "/jobs";
  MessagePtr answer;
  ASSERT_TRUE(Run(spec, &answer));
  EXPECT_FALSE(KeyExists("Machines/sqlgrp"));
  EXPECT_FALSE(KeyExists("Installer/Machines/sqlgrp"));
  // The job results path was given in the request, so its absence on disk shows that the directory
  // step was left out, not that it had nothing to create.
  EXPECT_FALSE(IsDirectory(spec.jobResults));
  EXPECT_EQ(Calls().back(), "ox_vcs_util [add] [sg2] [" + installDir + "] [sqlgrp]");
  EXPECT_FALSE(oxmsg::IsSet(*answer, ClientSetup::SimError));
}

// Group, host and installation directory hold blanks, quotes, semicolons and $( ), and each must
// reach the utility as one unchanged argument. The group name is everything before the semicolon
// in the listing.
TEST_F(ClusterConfigureTest, UtilityArgumentsStayWholeWhateverTheyHold) {
  const std::string odd = workDir + "/pem bro;x \"q\" $(id) 'y'";
  SetText("Base", "dPEMBROHOME", odd);
  MakeVeritasNode();
  Script("ox_vcs_util-listSGandIP", "my group \"a\" $(id);10.0.0.2\n");
  ClusterRequest spec;
  spec.jobResults = workDir + "/jobs";
  spec.host = "vip;touch " + workDir + "/pwned";
  MessagePtr answer;
  ASSERT_TRUE(Run(spec, &answer));
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1], "name2ip [" + spec.host + "]");
  EXPECT_EQ(calls[2], "ox_vcs_util [get_active_node] [my group \"a\" $(id)]");
  EXPECT_EQ(calls[3], "ox_vcs_util [add] [my group \"a\" $(id)] [" + odd + "] [sqlgrp]");
  struct stat info {};
  // If a shell interpreted the host name, the text after its semicolon would run as a command and
  // create this file.
  EXPECT_NE(::stat((workDir + "/pwned").c_str(), &info), 0);
}

// An empty listing, a listing with a failing status and one with nothing but separators all lead
// to the isvmactive probe. Status 4 discards even the well-formed pair sg1;10.0.0.1.
TEST_F(ClusterConfigureTest, DiscoveryThatFailsOrFindsNothingMeansANonVeritasCluster) {
  struct Case {
    const char* out;
    int status;
  };
  for (const Case& c : {Case{"", 0}, Case{"sg1;10.0.0.1\n", 4}, Case{"\n\n;;\n", 0}}) {
    SCOPED_TRACE(c.out);
    TearDown();
    SetUp();
    // Makes the request try the group listing, which is why two calls are expected here and not
    // the probe alone.
    SetNumber("GlobalParams", "EnableVCSClusterResourceDiscovery", 1);
    Script("ox_vcs_util-listSGandIP", c.out, "", c.status);
    ClusterRequest spec;
    spec.jobResults = workDir + "/jobs";
    MessagePtr answer;
    ASSERT_TRUE(Run(spec, &answer));
    EXPECT_EQ(Value("Machines/sqlgrp", "sVCS_SUPPORT"), "");
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "isvmactive [sqlvip.site.local]");
  }
}

TEST_F(ClusterConfigureTest, GarbageFromTheUtilitiesFailsInitialisationWithoutHarm) {
  MakeVeritasNode();
  // The explicit lengths make the strings keep every byte; in the name2ip output, construction
  // from a plain literal would stop at the embedded zero byte.
  Script("ox_vcs_util-listSGandIP", std::string("\x01\xff;\x7f\n;;;\nsg1\n", 13));
  Script("name2ip", std::string("\xfe\x00 junk\n", 8));
  ClusterRequest spec;
  spec.jobResults = workDir + "/jobs";
  MessagePtr answer;
  EXPECT_FALSE(Run(spec, &answer));
  EXPECT_EQ(TopErrorCode(*answer), oxcodes::kClusterInitializeFailed);
  EXPECT_FALSE(KeyExists("Machines/sqlgrp"));
}

// The base package comes last and has no job results directory. By the time it fails, the
// directories of 1301 and 1114 exist, and they stay, as do the registry values written before the
// directory step.
TEST_F(ClusterConfigureTest, DirectoriesAreMadeInPackageOrderUntilTheBaseLacksItsJobResults) {
  ClusterRequest spec;
  spec.packages = {"1301", "1114", "1002"};
  spec.indexCache = workDir + "/index";
  spec.cdrLog = workDir + "/cdr/log";
  MessagePtr answer;
  EXPECT_FALSE(Run(spec, &answer));
  EXPECT_EQ(TopErrorCode(*answer), oxcodes::kClusterDirectoriesFailed);
  EXPECT_TRUE(IsDirectory(spec.indexCache));
  EXPECT_TRUE(IsDirectory(spec.cdrLog));
  EXPECT_EQ(Value("Machines/sqlgrp", "dFSINDEXCACHE"), spec.indexCache);
}

// Package 1301 is configured without an index cache, so the answer has no mediaAgent part, while
// the log path given for 1114 comes back under cdrDriver. A missing GUID is only logged and does
// not fail the request.
TEST_F(ClusterConfigureTest, AnswerEchoesOnlyTheMediaAgentAndCdrPathsThatWereGiven) {
  ClusterRequest spec;
  spec.jobResults = workDir + "/jobs";
  spec.packages = {"1002", "1301", "1114"};
  spec.cdrLog = workDir + "/cdr";
  spec.guid = "";
  MessagePtr answer;
  ASSERT_TRUE(Run(spec, &answer));
  EXPECT_EQ(Value("Machines/sqlgrp", "dFSINDEXCACHE"), "");
  EXPECT_EQ(Value("Machines/sqlgrp", "sGUID"), "");
  EXPECT_TRUE(IsDirectory(spec.cdrLog));
  auto& components = AnswerComponents(*answer);
  EXPECT_FALSE(oxmsg::IsSet(components, Components::mediaAgent));
  ASSERT_TRUE(oxmsg::IsSet(components, Components::cdrDriver));
  auto& driver =
      oxmsg::Object<OXInstallManager::CDRDriver>(components, Components::cdrDriver, false);
  EXPECT_EQ(oxmsg::GetText(driver, OXInstallManager::CDRDriver::logFileLocation), spec.cdrLog);
  EXPECT_NE(InstallLog().find("Did not receive client GUID from the Velmor."), std::string::npos);
}

}  // namespace
