// The firewall configuration updater and the file finder, on a temporary
// instance with a fake firewall daemon.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "installer_files/FirewallConfigFiles.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/DurableFileTestHooks.h"
#include "tests/installer_files/FakeFirewallDaemon.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestInstance.h"

namespace oxtest {
namespace {

// Runs UpdateFirewallConfigFiles and GetFWConfigFile on a fresh instance for each test and judges
// them by return value, by the files in the home folder and by the lines in the install log. Tests
// steer both functions through the registry value Base/dBASEHOME and through files placed in home
// beforehand. Only the updater tests that expect a successful reload, or a scripted refusal, start
// a daemon, and they do so in home, where its control socket is created.
class FirewallFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instance = std::make_unique<TestInstance>();
    home = instance->home;
  }
  void TearDown() override { instance.reset(); }

  bool Exists(const std::string& name) const {
    struct stat info;
    return ::stat((home + "/" + name).c_str(), &info) == 0;
  }
  void Make(const std::string& name, const std::string& text = "line\n") const {
    // A failed assertion leaves only Make, not the test that called it.
    ASSERT_TRUE(WriteFile(home + "/" + name, text));
  }
  bool Logged(const std::string& text) const {
    return instance->InstallLog().find(text) != std::string::npos;
  }

  std::unique_ptr<TestInstance> instance;
  std::string home;
};

// ---- The updater.

TEST_F(FirewallFilesTest, AppendsTheBlockToFWConfigWithOrWithoutATrailingSlash) {
  FakeFirewallDaemon daemon(home, "OK");
  ASSERT_TRUE(daemon.listening());
  for (const std::string& base : {home, home + "/"}) {
    SCOPED_TRACE(base);
    ::unlink((home + "/FWConfig.txt").c_str());
    instance->SetText("Base", "dBASEHOME", base);
    ASSERT_TRUE(UpdateFirewallConfigFiles("[tunnel]\nhost vl"));
    EXPECT_EQ("\n\n[tunnel]\nhost vl", ReadFile(home + "/FWConfig.txt"));
    // Both bases must log the same path with a single slash, and a line feed inside the block is
    // logged with a tab after it.
    EXPECT_TRUE(Logged("] 2 Updating file [" + home + "/FWConfig.txt] with [[tunnel]\n\thost vl]"));
  }
  // The file the finder looks for is another one.
  EXPECT_FALSE(Exists("FwConfig.txt"));
  // One connection for each update: two bases, so two requests.
  EXPECT_EQ(2u, daemon.Received().size());
  EXPECT_EQ("RELOAD\n", daemon.Received()[0]);
  EXPECT_TRUE(Logged("] 0 Reloaded FW config files"));
}

TEST_F(FirewallFilesTest, EachAppendStartsWithItsOwnTwoLineFeedsAndKeepsTheFileMode) {
  FakeFirewallDaemon daemon(home, "OK");
  Make("FWConfig.txt", "old");
  // The update ends in a rename, as the failing-rename test below shows, so the mode has to be
  // carried over to the file that takes the old one's place.
  ASSERT_EQ(0, ::chmod((home + "/FWConfig.txt").c_str(), 0600));
  ASSERT_TRUE(UpdateFirewallConfigFiles("first\n"));
  ASSERT_TRUE(UpdateFirewallConfigFiles("second"));
  // Three line feeds follow "first": one is the block's own and two are the separator of the next
  // append. Nothing is trimmed or merged.
  EXPECT_EQ("old\n\nfirst\n\n\nsecond", ReadFile(home + "/FWConfig.txt"));
  struct stat info;
  ASSERT_EQ(0, ::stat((home + "/FWConfig.txt").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
}

TEST_F(FirewallFilesTest, AFailedReloadIsLoggedAndTheBlockStays) {
  struct Case {
    const char* answer;  // nullptr: no daemon at all
    const char* logged;
  };
  // Any answer but OK counts as a refusal, and its text is passed on in the log; a connection
  // closed without a line has a message of its own.
  const Case cases[] = {
      {nullptr, "Failed to reload FW config files: The firewall daemon is not running"},
      {"busy reading rules", "could not reload its configuration: busy reading rules"},
      {"", "closed the connection without an answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    // Lives for one pass only: its destructor removes the socket, so the next daemon starts with a
    // free path.
    std::unique_ptr<FakeFirewallDaemon> daemon;
    if (c.answer != nullptr) daemon = std::make_unique<FakeFirewallDaemon>(home, c.answer);
    ASSERT_TRUE(UpdateFirewallConfigFiles("block"));
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_TRUE(Logged("] -1 Failed to reload FW config files: "));
  }
  // One block for each of the three cases: a failed reload neither undoes the append nor turns the
  // result to false.
  EXPECT_EQ("\n\nblock\n\nblock\n\nblock", ReadFile(home + "/FWConfig.txt"));
}

TEST_F(FirewallFilesTest, NoBaseDirectoryOrAnUnwritableFileGivesFalse) {
  // A missing value and an empty one fail at different steps: the first when the base directory is
  // read, the second when a file with an empty path is opened.
  instance->Delete("Base", "dBASEHOME");
  EXPECT_FALSE(UpdateFirewallConfigFiles("block"));
  EXPECT_TRUE(Logged("] -1 Failed to get base directory: ["));

  instance->SetText("Base", "dBASEHOME", "");
  EXPECT_FALSE(UpdateFirewallConfigFiles("block"));
  EXPECT_TRUE(Logged("] -1 Failed to open file []"));

  // A folder that does not exist: the file cannot be opened for appending.
  instance->SetText("Base", "dBASEHOME", home + "/missing");
  EXPECT_FALSE(UpdateFirewallConfigFiles("block"));
  EXPECT_TRUE(Logged("] -1 Failed to open file [" + home + "/missing/FWConfig.txt]"));
  EXPECT_FALSE(Logged("Failed to write file")) << "nothing was opened, so nothing was written";

  instance->SetText("Base", "dBASEHOME", home);
  // A folder in the file's place cannot be opened for writing even by root, whom permission bits
  // would not stop.
  ASSERT_EQ(0, ::mkdir((home + "/FWConfig.txt").c_str(), 0700));
  EXPECT_FALSE(UpdateFirewallConfigFiles("block"));
  EXPECT_TRUE(Logged("] -1 Failed to open file [" + home + "/FWConfig.txt]"));
}

ssize_t RealWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int RealFsync(int fd) { return ::fsync(fd); }
// Sets errno as a real rename would on an input/output error. The write and the sync before it are
// real, so the failure comes at the last step, when the new contents are already on disk.
int FailingRename(const char*, const char*) {
  errno = EIO;
  return -1;
}

TEST_F(FirewallFilesTest, AWriteThatFailsLeavesTheOldFileWholeAndGivesFalse) {
  Make("FWConfig.txt", "\n\nfirst");
  // The entries are positional: write, fsync, rename.
  const oxfile::testing::Calls failing = {RealWrite, RealFsync, FailingRename};
  oxfile::testing::SetCalls(&failing);
  const bool result = UpdateFirewallConfigFiles("second");
  // The real calls are put back before the first check, and before the local table goes out of
  // scope.
  oxfile::testing::SetCalls(nullptr);
  EXPECT_FALSE(result);
  EXPECT_EQ("\n\nfirst", ReadFile(home + "/FWConfig.txt"));
  EXPECT_TRUE(Logged("] -1 Failed to write file ["));
  EXPECT_FALSE(Logged("Reloaded FW config files"));
}

// ---- The finder.

TEST_F(FirewallFilesTest, TheFinderLooksAtTheTableInOrderAndDeletesOnlyTheFirst) {
  EXPECT_STREQ("FwConfig.txt", FW_FILES[0]);
  EXPECT_STREQ("FwConfigInstall.txt", FW_FILES[1]);
  // The empty name marks the end of the table.
  EXPECT_STREQ("", FW_FILES[2]);

  struct Case {
    const char* name;
    std::vector<std::string> present;
    bool remove;
    bool result;
    // Listed in the order in which the loop below probes the names, since vectors compare element
    // by element.
    std::vector<std::string> remaining;
    // HOME stands for the instance's home folder, whose path is known only at run time.
    const char* logged;
  };
  // FWConfig.txt, the updater's file, differs from the finder's FwConfig.txt only in the case of
  // one letter, so these cases need a file system that tells case apart. With both of the finder's
  // files present, one call removes FwConfig.txt and leaves FwConfigInstall.txt.
  const Case cases[] = {
      {"none", {}, true, false, {}, "] 2 No FW file is found"},
      {"updater's file only",
       {"FWConfig.txt"},
       true,
       false,
       {"FWConfig.txt"},
       "] 2 No FW file is found"},
      {"install file only",
       {"FwConfigInstall.txt"},
       true,
       true,
       {},
       "] 2 Deleted FW file [HOME/FwConfigInstall.txt]"},
      {"both",
       {"FwConfig.txt", "FwConfigInstall.txt"},
       true,
       true,
       {"FwConfigInstall.txt"},
       "] 2 Deleted FW file [HOME/FwConfig.txt]"},
      {"both, no removal",
       {"FwConfig.txt", "FwConfigInstall.txt"},
       false,
       true,
       {"FwConfig.txt", "FwConfigInstall.txt"},
       "] 2 Found FW file [HOME/FwConfig.txt]"},
      {"install file, no removal",
       {"FwConfigInstall.txt"},
       false,
       true,
       {"FwConfigInstall.txt"},
       "] 2 Found FW file [HOME/FwConfigInstall.txt]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three names are cleared, so that no case sees what an earlier one left.
    for (const char* name : {"FwConfig.txt", "FwConfigInstall.txt", "FWConfig.txt"}) {
      ::unlink((home + "/" + name).c_str());
    }
    for (const std::string& name : c.present) Make(name);
    EXPECT_EQ(c.result, GetFWConfigFile(c.remove));
    std::vector<std::string> remaining;
    for (const char* name : {"FwConfig.txt", "FwConfigInstall.txt", "FWConfig.txt"}) {
      if (Exists(name)) remaining.push_back(name);
    }
    EXPECT_EQ(c.remaining, remaining);
    std::string logged = c.logged;
    const size_t at = logged.find("HOME");
    // The "No FW file is found" lines hold no HOME and are looked for as they stand.
    if (at != std::string::npos) logged.replace(at, 4, home);
    EXPECT_TRUE(Logged(logged)) << logged;
  }
  // A look without removal changes nothing.
  Make("FwConfig.txt", "keep");
  EXPECT_TRUE(GetFWConfigFile(false));
  EXPECT_EQ("keep", ReadFile(home + "/FwConfig.txt"));
}

TEST_F(FirewallFilesTest, TheFinderNeedsABaseDirectory) {
  Make("FwConfig.txt");
  // Unlike the updater, the finder treats an empty base directory as a missing one and does not go
  // on to a file name.
  instance->SetText("Base", "dBASEHOME", "");
  EXPECT_FALSE(GetFWConfigFile(true));
  EXPECT_TRUE(Logged("] -1 Failed to get base directory: ["));
  instance->Delete("Base", "dBASEHOME");
  EXPECT_FALSE(GetFWConfigFile(false));
  // Also shows that the first call, which asked for removal, deleted nothing.
  EXPECT_TRUE(Exists("FwConfig.txt"));

  instance->SetText("Base", "dBASEHOME", home + "/");
  EXPECT_TRUE(GetFWConfigFile(false));
  EXPECT_TRUE(Logged("] 2 Found FW file [" + home + "/FwConfig.txt]"));
}

TEST_F(FirewallFilesTest, AFailedDeletionIsLoggedAndStillTrue) {
  // A folder of that name cannot be unlinked, whoever runs the test.
  ASSERT_EQ(0, ::mkdir((home + "/FwConfig.txt").c_str(), 0700));
  // True means that a file was found, not that it is gone; the failed deletion shows only in the
  // log, with the errno value after the path.
  EXPECT_TRUE(GetFWConfigFile(true));
  EXPECT_TRUE(
      Logged("] -1 Failed to delete file [" + home + "/FwConfig.txt]: " + std::to_string(EISDIR)));
  EXPECT_TRUE(Exists("FwConfig.txt"));
}

}  // namespace
}  // namespace oxtest
