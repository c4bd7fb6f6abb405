/*
 * Checks where the logs put their files: OX_LOG_DIR comes first, then the "dEVLOGDIR" setting of
 * the focus instance, then /tmp. The fixture gives each test an empty registry root and clears the
 * log variables, the tests register instances and move the focus between them, and the paths or
 * file contents show which folder was taken. The last test stands outside the fixture and captures
 * standard error to check the notice about a folder that cannot be written.
 */
#include <cstring>
#include <string>

#include "platform/log/EvDebug.h"
#include "platform/log/EvEvent.h"
#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "tests/platform/log/LogTestFixture.h"

namespace {

// The log folder comes from the focus instance's registry when OX_LOG_DIR is
// not set.
class RegistryLogFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = oxtest::MakeTempDir("oxlogreg");
    setenv("OX_REGISTRY_ROOT", root_.c_str(), 1);
    unsetenv("OX_LOG_DIR");
    unsetenv("OX_LOG_LEVEL");
    // The focus outlives a single test, so it is kept here and put back in TearDown; otherwise
    // later tests would look for their folder under an instance of this one.
    saved_focus_ = OXPI_Focus::getFocus();
  }
  void TearDown() override {
    OXPI_Focus::setFocus(saved_focus_.c_str());
    unsetenv("OX_REGISTRY_ROOT");
  }

  // An instance whose "EventManager"/"dEVLOGDIR" is folder (none when empty).
  void MakeInstance(const char* instance, const std::string& folder) {
    // Relies on SetUp having set OX_REGISTRY_ROOT, so that the values land in the test's own root.
    OXPlatformInfo registry(instance);
    ASSERT_EQ(registry.setString("Base", "sVERSION", "11", 2), 1);
    // An empty folder leaves the setting out altogether, which is a different case from a setting
    // stored with an empty value.
    if (!folder.empty()) {
      ASSERT_EQ(registry.setString("EventManager", "dEVLOGDIR", folder.c_str(), folder.size()), 1);
    }
  }

  std::string root_;
  std::string saved_focus_;
};

TEST_F(RegistryLogFolderTest, LogsFollowTheFocusInstance) {
  const std::string first = oxtest::MakeTempDir("oxlogA");
  const std::string second = oxtest::MakeTempDir("oxlogB");
  MakeInstance("Instance001", first);
  // Registered with a trailing slash, yet the path checked at the end has just one slash before
  // the file name.
  MakeInstance("Instance002", second + "/");
  OXPI_Focus::setFocus("Instance001");

  OXSimLog log("OxInstallClient");
  EvDebug dbg;
  log.LogMessage("f", 0, "on the first");
  dbg.Error("debug on the first");
  OXPI_Focus::setFocus("Instance002");
  // OXSimLog keeps its folder across a change of focus until InitializeLogger is called. EvDebug
  // needs no such call: its next line already goes to the second folder.
  log.LogMessage("f", 0, "still the first until re-initialised");
  log.InitializeLogger();
  log.LogMessage("f", 0, "on the second");
  dbg.Error("debug on the second");
  EvEvent event;
  event << "c2";
  EXPECT_EQ(event.InfoEvent(0x44000119, 0, 0), 0);

  const std::string a = oxtest::ReadFile(first + "/OxInstallClient.log");
  const std::string b = oxtest::ReadFile(second + "/OxInstallClient.log");
  EXPECT_NE(a.find("on the first"), std::string::npos);
  EXPECT_NE(a.find("still the first"), std::string::npos);
  // The new line must be missing from the first folder too, which rules out writing to both.
  EXPECT_EQ(a.find("on the second"), std::string::npos);
  EXPECT_NE(b.find("on the second"), std::string::npos);
  EXPECT_NE(oxtest::ReadFile(first + "/OxDebug.log").find("debug on the first"), std::string::npos);
  EXPECT_NE(oxtest::ReadFile(second + "/OxDebug.log").find("debug on the second"),
            std::string::npos);
  EXPECT_NE(oxtest::ReadFile(second + "/events.log").find("0x44000119"), std::string::npos);
  EXPECT_EQ(log.LogFilePath(), second + "/OxInstallClient.log");
}

TEST_F(RegistryLogFolderTest, MissingOrEmptySettingMeansTmp) {
  MakeInstance("Instance003", "");
  OXPlatformInfo empty("Instance004");
  ASSERT_EQ(empty.setString("EventManager", "dEVLOGDIR", "", 0), 1);
  // Three ways to have no folder: the setting is absent, it is empty, or the instance was never
  // created. Just the paths are asked for, so the test logs nothing into the shared /tmp.
  for (const char* instance : {"Instance003", "Instance004", "Instance999"}) {
    OXPI_Focus::setFocus(instance);
    OXSimLog log("");
    EXPECT_EQ(log.LogFilePath(), "/tmp/OxInstallClient.log") << instance;
    EXPECT_EQ(EvDebug().LogFilePath(), "/tmp/OxDebug.log") << instance;
  }
}

TEST_F(RegistryLogFolderTest, EnvironmentOverridesTheRegistry) {
  const std::string registered = oxtest::MakeTempDir("oxlogR");
  const std::string forced = oxtest::MakeTempDir("oxlogF");
  MakeInstance("Instance005", registered);
  OXPI_Focus::setFocus("Instance005");
  setenv("OX_LOG_DIR", forced.c_str(), 1);
  OXSimLog log("OxInstallClient");
  // Cleared before the path is read: the log must have taken the folder at construction and kept
  // it, rather than falling back to the registered one.
  unsetenv("OX_LOG_DIR");
  EXPECT_EQ(log.LogFilePath(), forced + "/OxInstallClient.log");
}

}  // namespace

namespace {

// A log folder that cannot be written: the lines are dropped, and standard
// error says so once, naming the file and the reason.
TEST(UnwritableLogFolderTest, IsSaidOnceOnStandardError) {
  const std::string base = oxtest::MakeTempDir("oxlogunwritable");
  ASSERT_FALSE(base.empty());
  const std::string folder = base + "/no-such-folder";
  setenv("OX_LOG_DIR", folder.c_str(), 1);
  ::testing::internal::CaptureStderr();
  {
    // Three lines are lost across two log objects and two file names, but a single notice is
    // expected for all of them.
    OXSimLog log("OxInstallClient");
    log.LogMessage("f", 0, "first");
    log.LogMessage("f", 0, "second");
    EvDebug dbg;
    dbg.Error("debug line");
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  unsetenv("OX_LOG_DIR");
  // The reason is the system's text for a missing path, since the folder was never created.
  const std::string expected = "cannot write the log file " + folder +
                               "/OxInstallClient.log: No such file or directory; log lines are "
                               "dropped. Make the folder " +
                               folder + "/ writable";
  EXPECT_NE(said.find(expected), std::string::npos) << said;
  // The first and last occurrence coincide only if there is just one. With no notice at all they
  // would be equal too, but the check before this one excludes that.
  EXPECT_EQ(said.find("cannot write"), said.rfind("cannot write")) << said;
  EXPECT_NE(said.find("set OX_LOG_DIR"), std::string::npos) << said;
}

}  // namespace
