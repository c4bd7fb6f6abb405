/*
 * Checks how a client takes on a new identity: renaming it, docking it with the identities from a
 * server message, and merging or comparing server descriptions. The rename tests work on two
 * stores, the registry and the firewall files in the home folder, and the registry part comes
 * first, so a refusal there leaves the files alone. Snapshot covers the registry root only, which
 * is why file contents are compared separately. The last test runs the rename on a second thread
 * to show that it respects the folder lock.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "message/messages/FieldAccess.h"
#include "platform/registry/OXPI_PlatformBase.h"
#include "platform/registry/OXPassword.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/DurableFileTestHooks.h"
#include "registration/answer/FirewallClientLines.h"
#include "registration/client/OXInstallClient.h"
#include "tests/registration/answer/AnswerFixture.h"

namespace {

using OXInstallManager::ClientsComposition;
using OXInstallManager::ClientSetup;

class RenameClientNameTest : public oxtest::AnswerFixture {};

// Names equal apart from case count as the same client: the call succeeds without touching either
// store.
TEST_F(RenameClientNameTest, NamesThatDifferOnlyInCaseChangeNothing) {
  ASSERT_TRUE(oxtest::WriteFile(home + "/FwConfig.txt", "alpha x\n"));
  const auto before = Snapshot();
  EXPECT_TRUE(client->renameClientName("alpha", "ALPHA"));
  EXPECT_EQ(before, Snapshot());
  EXPECT_EQ("alpha x\n", oxtest::ReadFile(home + "/FwConfig.txt"));
}

TEST_F(RenameClientNameTest, RenamesTheRegistryAndTheClientsFirewallLines) {
  // Only a line that starts with exactly "alpha" and a blank changes. A longer name, the name
  // alone, another case, the name later in the line and a tab after it all stay, and the second
  // blank of the last line is kept.
  const std::string lines =
      "alpha 10.0.0.1 8400\nalpha2 x\nalpha\nAlpha y\nbeta alpha z\nalpha\t5\nalpha  two\n";
  const std::string renamed =
      "beta 10.0.0.1 8400\nalpha2 x\nalpha\nAlpha y\nbeta alpha z\nalpha\t5\nbeta  two\n";
  ASSERT_TRUE(oxtest::WriteFile(home + "/FwConfig.txt", lines, 0640));
  ASSERT_TRUE(oxtest::WriteFile(home + "/FwConfigInstall.txt", "alpha i\n"));
  // Its name differs from the client file only in case, so this needs a file system that tells the
  // two apart.
  ASSERT_TRUE(oxtest::WriteFile(home + "/FWConfig.txt", "alpha other-file\n"));
  EXPECT_TRUE(client->renameClientName("alpha", "beta"));
  EXPECT_STREQ("beta", OXPlatformInfo(kInstance).getPhysicalMachine());
  // The GUID was stored under Machines/alpha; finding it here shows that the values moved along
  // with the key.
  EXPECT_EQ("GUID-ALPHA", GetText("Machines/beta", "sGUID"));
  EXPECT_EQ(renamed, oxtest::ReadFile(home + "/FwConfig.txt"));
  EXPECT_EQ("beta i\n", oxtest::ReadFile(home + "/FwConfigInstall.txt"));
  EXPECT_EQ("alpha other-file\n", oxtest::ReadFile(home + "/FWConfig.txt"))
      << "only the two client files are rewritten here";
  struct stat info {};
  ASSERT_EQ(0, ::stat((home + "/FwConfig.txt").c_str(), &info));
  // The file was created as 0640, and replacing its contents must not reset that to a default
  // mode.
  EXPECT_EQ(0640u, info.st_mode & 0777);
}

TEST_F(RenameClientNameTest, NamesThatWouldChangeTheFilesMeaningAreRefused) {
  ASSERT_TRUE(oxtest::WriteFile(home + "/FwConfig.txt", "alpha x\n"));
  const auto before = Snapshot();
  // A line break would add a rule of its own, a blank would shift the fields of the line, and a
  // slash or dots would point to another registry key. An empty name identifies nobody.
  for (const char* name : {"beta\nallow all", "be ta", "a/b", "..", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(client->renameClientName("alpha", name));
  }
  EXPECT_EQ(before, Snapshot());
  EXPECT_EQ("alpha x\n", oxtest::ReadFile(home + "/FwConfig.txt"));
}

TEST_F(RenameClientNameTest, AFileThatCannotBeReplacedKeepsItsOldContents) {
  ASSERT_TRUE(oxtest::WriteFile(home + "/FwConfig.txt", "alpha x\n"));
  ASSERT_TRUE(oxtest::WriteFile(home + "/FwConfigInstall.txt", "alpha y\n"));
  // Only the firewall files cannot be replaced; the registry's own durable
  // writes go through.
  static const oxfile::testing::Calls failingRename = {
      [](int fd, const void* data, size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      [](const char* from, const char* to) {
        const std::string target = to;
        // The length is tested first because size() is unsigned: for a shorter path, size() - 4
        // would wrap round and compare would throw.
        if (target.size() > 4 && target.compare(target.size() - 4, 4, ".txt") == 0) {
          // Sets errno as the real rename does, since callers read the reason for a failure from
          // there.
          errno = EIO;
          return -1;
        }
        return ::rename(from, to);
      }};
  oxfile::testing::SetCalls(&failingRename);
  const bool renamed = client->renameClientName("alpha", "beta");
  // This fixture's TearDown does not reset these hooks, so they are removed here, before an
  // assertion could end the test and leave them to later ones.
  oxfile::testing::SetCalls(nullptr);
  EXPECT_TRUE(renamed) << "the registry rename stands";
  EXPECT_EQ("alpha x\n", oxtest::ReadFile(home + "/FwConfig.txt"));
  EXPECT_EQ("alpha y\n", oxtest::ReadFile(home + "/FwConfigInstall.txt"));
  // The message names the second file, so failing on the first did not keep the second from being
  // tried.
  EXPECT_NE(InstallLog().find("Failed to update file [" + home + "/FwConfigInstall.txt]"),
            std::string::npos);
  DIR* folder = ::opendir(home.c_str());
  ASSERT_NE(nullptr, folder);
  while (dirent* entry = ::readdir(folder)) {
    // With start position 0, rfind can match only at the beginning, so 0 means that the name
    // starts with the prefix.
    EXPECT_NE(0, std::string(entry->d_name).rfind(oxfile::kTemporaryPrefix, 0))
        << "temporary left behind: " << entry->d_name;
  }
  ::closedir(folder);
}

TEST_F(RenameClientNameTest, MissingFilesDoNotFailTheRename) {
  EXPECT_TRUE(client->renameClientName("alpha", "beta"));
  // A missing firewall file is logged and passed over; the registry rename still counts as
  // success.
  EXPECT_NE(InstallLog().find("Failed to open file [" + home + "/FwConfig.txt] to update"),
            std::string::npos);
}

TEST_F(RenameClientNameTest, FailuresStopBeforeTheFiles) {
  ASSERT_TRUE(oxtest::WriteFile(home + "/FwConfig.txt", "alpha x\n"));
  // A GUID under the new name makes it an existing client, and renaming onto it would mix two
  // identities.
  SetText("Machines/beta", "sGUID", "GUID-BETA");
  EXPECT_FALSE(client->renameClientName("alpha", "beta")) << "the new name is taken";
  EXPECT_EQ("alpha x\n", oxtest::ReadFile(home + "/FwConfig.txt"));

  // Without the base directory the firewall files cannot be located, so the call reports failure
  // even though gamma is free.
  Delete("Base", "dBASEHOME");
  EXPECT_FALSE(client->renameClientName("alpha", "gamma"));
  EXPECT_NE(InstallLog().find("Failed to get base directory"), std::string::npos);
}

TEST(FirewallClientLines, OnlyLinesThatBeginWithTheNameAndABlank) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Covers the edges of a line: "a " with nothing behind it still matches, a last line needs no
  // line break, and CR LF endings survive. In "r a\na r" only the second line begins with the
  // name.
  const Case cases[] = {
      {"a r\n", "b r\n"},
      {"ab r\n", "ab r\n"},
      {"a\n", "a\n"},
      {"A r\n", "A r\n"},
      {"a \n", "b \n"},
      {"a  r", "b  r"},
      {"x\r\na r\r\n", "x\r\nb r\r\n"},
      {"a\tr\n", "a\tr\n"},
      {"", ""},
      {"r a\na r", "r a\nb r"},
      {"a\na r\nx\na\n", "a\nb r\nx\na\n"},
  };
  for (const Case& c : cases) {
    // Works on text alone, so the matching rule can be tested without files or a registry.
    EXPECT_EQ(c.expected, oxinstallclient::RenameClientLines(c.text, "a", "b")) << c.text;
  }
}

class DockClientTest : public oxtest::AnswerFixture {
 protected:
  static std::string Velmor(const std::string& attrs) {
    return "<VelmorInfo><VelmorHostInfo " + attrs + "/></VelmorInfo>";
  }
  bool Dock(const std::string& xml) {
    // Load records a test failure when the XML does not parse, so a false from the dock is not
    // mistaken for a broken message. The request lives only until this function returns.
    auto request = Load(xml);
    return client->DockClient(request.get());
  }
};

TEST_F(DockClientTest, StoresEveryAssignedIdentity) {
  // This and the next value start as the opposite of what docking stores, and the fixture sets
  // nChatterFlag to 1, so each flag has to change visibly.
  SetNumber("Firewall", "nDISABLE_OXFWD", 1);
  SetNumber("Session", "nHideRegisterMe", 0);
  // Already enciphered, as the message carries it; the comparison at the end is therefore made
  // with the enciphered text.
  const std::string password = EncryptV8("docked-secret");
  EXPECT_TRUE(
      Dock(Setup("", Velmor("hostName=\"vl2.example\" clientName=\"vl2\" GUID=\"GUID-VL2\"") +
                         Composition("clientName=\"beta\" hostName=\"beta.example\" "
                                     "GUID=\"GUID-BETA\"",
                                     "clientPassword=\"" + password + "\""))));
  EXPECT_EQ("vl2", GetText("Velmor", "sVLCLIENTNAME"));
  EXPECT_EQ("vl2.example", GetText("Velmor", "sVLHOSTNAME"));
  EXPECT_EQ("GUID-VL2", GetText("Velmor", "sVLGUID"));
  EXPECT_STREQ("beta", OXPlatformInfo(kInstance).getPhysicalMachine());
  EXPECT_EQ("beta.example", GetText("Machines/beta", "sHOSTNAME"));
  EXPECT_EQ("GUID-BETA", GetText("Machines/beta", "sGUID"));
  EXPECT_EQ(0u, Number("Session", "nChatterFlag"));
  EXPECT_EQ(0u, Number("Firewall", "nDISABLE_OXFWD"));
  EXPECT_EQ(1u, Number("Session", "nHideRegisterMe"));
  // A completed dock puts an error object with code 0 in the reply, unlike the stopped docks of
  // the next test, which leave it out.
  EXPECT_EQ(0, ReplyCode());
  OXPI_PlatformBase platform;
  OXPassword* stored = platform.getNetworkPassword();
  ASSERT_NE(nullptr, stored);
  EXPECT_EQ(1, stored->compareEncPwd(password.c_str()));
}

TEST_F(DockClientTest, MissingPartsStopTheDock) {
  struct Case {
    const char* name;
    std::string xml;
    // Tells how far the dock got. The server's names are stored before the client part is
    // examined, so a fault in the client part leaves them changed, while a missing server name
    // leaves the registry as it was.
    bool velmorStored;
  };
  const Case cases[] = {
      {"no velmor client name",
       Setup("", Velmor("hostName=\"vl2.example\"") +
                     Composition("clientName=\"beta\" hostName=\"b\"")),
       false},
      {"no velmor", Setup("", Composition("clientName=\"beta\" hostName=\"b\"")), false},
      {"no composition", Setup("", Velmor("hostName=\"vl2.example\" clientName=\"vl2\"")), true},
      {"no client host name",
       Setup("", Velmor("hostName=\"vl2.example\" clientName=\"vl2\"") +
                     Composition("clientName=\"beta\"")),
       true},
      {"no client entity",
       Setup("", Velmor("hostName=\"vl2.example\" clientName=\"vl2\"") + "<clientComposition/>"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some rows store the new server names. A new instance keeps these out of the next row's
    // snapshot and expectations.
    Fresh();
    const auto before = Snapshot();
    EXPECT_FALSE(Dock(c.xml));
    if (c.velmorStored) {
      EXPECT_EQ("vl2", GetText("Velmor", "sVLCLIENTNAME"));
      EXPECT_EQ("vl2.example", GetText("Velmor", "sVLHOSTNAME"));
      // The request has no server GUID, so the stored one stays beside the new names.
      EXPECT_EQ("GUID-VL", GetText("Velmor", "sVLGUID"));
      EXPECT_STREQ("alpha", OXPlatformInfo(kInstance).getPhysicalMachine());
      // Still the fixture's value: the flag is cleared only by a dock that gets past the client
      // part.
      EXPECT_EQ(1u, Number("Session", "nChatterFlag"));
    } else {
      EXPECT_EQ(before, Snapshot());
    }
    // The reply gives no reason for a stopped dock; the false result is the only sign.
    EXPECT_FALSE(ReplyHasError());
  }
  EXPECT_FALSE(client->DockClient(nullptr));
}

TEST_F(DockClientTest, AClientNameThatIsNoKeyIsRefused) {
  // As part of a path this name would create a subkey below another machine,
  // Machines/x/Subsystems. It must be turned down before the GUID or host name is written.
  EXPECT_FALSE(Dock(Setup("", Velmor("hostName=\"vl2.example\" clientName=\"vl2\"") +
                                  Composition("clientName=\"x/Subsystems\" hostName=\"b\" "
                                              "GUID=\"GUID-X\""))));
  EXPECT_STREQ("alpha", OXPlatformInfo(kInstance).getPhysicalMachine());
  EXPECT_FALSE(Has("Machines/x/Subsystems", "sGUID"));
  EXPECT_FALSE(Has("Machines/x/Subsystems", "sHOSTNAME"));
}

TEST_F(DockClientTest, WithoutGuidsTheStoredOnesStay) {
  EXPECT_TRUE(Dock(Setup("", Velmor("hostName=\"vl2.example\" clientName=\"vl2\"") +
                                 Composition("clientName=\"beta\" hostName=\"beta.example\""))));
  // A GUID left out means no change, not an empty value.
  EXPECT_EQ("GUID-VL", GetText("Velmor", "sVLGUID"));
  EXPECT_EQ("GUID-ALPHA", GetText("Machines/beta", "sGUID")) << "moved with the rename only";
}

TEST_F(DockClientTest, PasswordsShorterThanTwoCharactersAreNotStored) {
  // The limit lies between one and two characters: "" and "x" are skipped, "xy" is tried. The dock
  // succeeds in all three cases, so a password that cannot be stored does not undo it.
  for (const char* password : {"", "x", "xy"}) {
    SCOPED_TRACE(password);
    Fresh();
    EXPECT_TRUE(
        Dock(Setup("", Velmor("hostName=\"vl2.example\" clientName=\"vl2\"") +
                           Composition("clientName=\"alpha\" hostName=\"a\"",
                                       std::string("clientPassword=\"") + password + "\""))));
    // The log line is what separates a password that was skipped from one that was tried and
    // rejected, as the stored value is the same either way.
    const bool attempted =
        InstallLog().find("storing client password in registry") != std::string::npos;
    EXPECT_EQ(std::string(password).size() > 1, attempted);
    EXPECT_EQ(networkPassword, GetText("Session", "pCntInfo"))
        << "not an enciphered text: the registry keeps the old one";
  }
}

class ServerDescriptionTest : public oxtest::AnswerFixture {
 protected:
  void SetUp() override {
    AnswerFixture::SetUp();
    // Builds the client's own description from the registry. The tests need it, because
    // OwnComposition takes the first composition of a list that must not be empty.
    ASSERT_TRUE(client->RetrieveClientConfigFromLocalRegistry(nullptr, false));
  }
  std::string Own() {
    std::string xml;
    // Serialised text allows the whole description to be compared at once, including parts that a
    // test does not name.
    EXPECT_EQ(0, client->GetClientSetup()->serialize(xml, false));
    return xml;
  }
  ClientsComposition& OwnComposition() {
    return oxmsg::List<ClientsComposition>(*client->GetClientSetup(),
                                           ClientSetup::clientComposition, false)
        ->front();
  }
};

TEST_F(ServerDescriptionTest, MergeTakesVersionAndPropertiesOnly) {
  auto& components = oxmsg::Object<OXInstallManager::Components>(
      OwnComposition(), ClientsComposition::components, true);
  // Puts one package into the list, since emptying a list that was already empty would prove
  // nothing.
  oxmsg::List<OXInstallManager::PackageInformation>(components,
                                                    OXInstallManager::Components::packageInfo, true)
      ->emplace_back();
  // Carries a foreign client name on purpose: the version and properties must come across, the
  // name must not.
  auto description =
      Load(Setup("",
                 "<clientComposition><clientInfo><client><clientEntity clientName=\"server-side\"/>"
                 "<versionInfo buildName=\"B80\"/></client><clientProps clientHostName=\"from-vl\" "
                 "BinarySetID=\"7\"/></clientInfo></clientComposition>"));
  EXPECT_EQ(0, client->MergeClientConfigs(description.get()));
  const std::string own = Own();
  EXPECT_NE(own.find("buildName=\"B80\""), std::string::npos) << own;
  EXPECT_NE(own.find("clientHostName=\"from-vl\""), std::string::npos) << own;
  EXPECT_EQ(own.find("server-side"), std::string::npos) << "names stay the own ones";
  EXPECT_EQ(own.find("<packageInfo"), std::string::npos) << "the package list is emptied";
}

TEST_F(ServerDescriptionTest, MergeWithoutComponentsAddsNone) {
  auto description =
      Load(Setup("",
                 "<clientComposition><clientInfo><client><versionInfo buildName=\"B80\"/></client>"
                 "<clientProps/></clientInfo></clientComposition>"));
  // States the starting point, so that the check after the merge shows it did not create
  // components just to empty their package list.
  ASSERT_FALSE(oxmsg::IsSet(OwnComposition(), ClientsComposition::components));
  EXPECT_EQ(0, client->MergeClientConfigs(description.get()));
  EXPECT_FALSE(oxmsg::IsSet(OwnComposition(), ClientsComposition::components));
}

TEST_F(ServerDescriptionTest, MergeRefusesAnIncompleteDescriptionAndChangesNothing) {
  // The package is here so that a merge which emptied the list before checking the description
  // would alter the text and be caught.
  auto& components = oxmsg::Object<OXInstallManager::Components>(
      OwnComposition(), ClientsComposition::components, true);
  oxmsg::List<OXInstallManager::PackageInformation>(components,
                                                    OXInstallManager::Components::packageInfo, true)
      ->emplace_back();
  const std::string before = Own();
  // Each lacks something the merge needs: the composition, the client info, the client, the
  // properties, or the version inside an otherwise empty client.
  const char* const descriptions[] = {
      "",
      "<clientComposition/>",
      "<clientComposition><clientInfo><clientProps/></clientInfo></clientComposition>",
      "<clientComposition><clientInfo><client><versionInfo buildName=\"B\"/></client>"
      "</clientInfo></clientComposition>",
      "<clientComposition><clientInfo><client/><clientProps/></clientInfo></clientComposition>",
  };
  for (const char* inner : descriptions) {
    SCOPED_TRACE(inner);
    auto description = Load(Setup("", inner));
    EXPECT_EQ(-1, client->MergeClientConfigs(description.get()));
    EXPECT_EQ(before, Own());
  }
  EXPECT_EQ(-1, client->MergeClientConfigs(nullptr));
}

TEST_F(ServerDescriptionTest, OperatingSystemsCompareByTheirFourTexts) {
  // Type, subtype and platform are fixed, so two results differ only in the version, the id and
  // the display name given here.
  auto os = [](const char* version, long long id, const char* display) {
    App::OperatingSystem system;
    oxmsg::SetText(system, App::OperatingSystem::Type, "Unix");
    oxmsg::SetText(system, App::OperatingSystem::SubType, "Linux");
    oxmsg::SetText(system, App::OperatingSystem::PlatformType, "x86_64");
    oxmsg::SetText(system, App::OperatingSystem::Version, version);
    oxmsg::SetInt(system, App::OperatingSystem::osId, id);
    oxmsg::SetText(
        oxmsg::Object<App::OSDisplayInfo>(system, App::OperatingSystem::OsDisplayInfo, true),
        App::OSDisplayInfo::OSName, display);
    return system;
  };
  // The id and display name both differ and the systems still count as equal; neither takes part
  // in the comparison.
  EXPECT_TRUE(client->CompareOsInformation(os("12.5", 1, "a"), os("12.5", 2, "b")));
  App::OperatingSystem upper = os("12.5", 1, "a");
  // A difference in case alone is no change of system, whereas 12.5 against 12.6 is, and that one
  // is logged.
  oxmsg::SetText(upper, App::OperatingSystem::SubType, "LINUX");
  EXPECT_TRUE(client->CompareOsInformation(os("12.5", 1, "a"), upper));
  EXPECT_FALSE(client->CompareOsInformation(os("12.5", 1, "a"), os("12.6", 1, "a")));
  EXPECT_NE(InstallLog().find("OS information has changed."), std::string::npos);
}

}  // namespace

namespace {

// The firewall file updater holds the base folder's lock while it reads and
// replaces a file; a rename must wait for it, or one of the two changes is lost.
TEST_F(RenameClientNameTest, WaitsForTheFirewallFolderLock) {
  ASSERT_TRUE(oxtest::WriteFile(home + "/FwConfig.txt", "alpha x\n"));
  // Atomic because the renaming thread sets it while this thread reads it.
  std::atomic<bool> done{false};
  std::thread renamer;
  {
    oxfile::FolderLock lock(home);
    ASSERT_TRUE(lock.held());
    // The thread object is declared outside the block so that it can be joined after the lock is
    // gone. Joining inside would hang, with the rename waiting for the lock and this thread
    // waiting for the rename.
    renamer = std::thread([&] {
      client->renameClientName("alpha", "beta");
      done = true;
    });
    ::usleep(200 * 1000);
    // By now the thread has had 200 milliseconds, ample for a rename that ignored the lock to
    // finish.
    EXPECT_FALSE(done) << "the rename went ahead under another writer's lock";
    EXPECT_EQ("alpha x\n", oxtest::ReadFile(home + "/FwConfig.txt"));
  }
  // Waits for the rename to end before the file is read and before the fixture destroys the client
  // that the thread uses.
  renamer.join();
  EXPECT_EQ("beta x\n", oxtest::ReadFile(home + "/FwConfig.txt"));
}

}  // namespace
