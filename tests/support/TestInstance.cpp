#include "tests/support/TestInstance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/session/SessionSettings.h"
#include "platform/sys/OxClock.h"
#include "platform/sys/OxClockTestHooks.h"
#include "tests/support/TestAuthority.h"
#include "tests/support/TestEnvironment.h"

namespace oxtest {

namespace {
// The base folder is open for traversal, so a test that drops its privileges
// in a child can still reach the folders it is given access to.
std::string OpenFolder(std::string path) {
  ::chmod(path.c_str(), 0755);
  return path;
}

// Returns the path whatever mkdir answers, so the constructor can create each folder while
// initializing the const member that names it.
std::string MadeFolder(const std::string& path) {
  ::mkdir(path.c_str(), 0700);
  return path;
}
}  // namespace

TestInstance::TestInstance() : TestInstance(Options()) {}

// Members are initialized in the order the class declares them, so base must stay declared before
// the folders built from it, and home before keyFile and tlsDir.
TestInstance::TestInstance(const Options& options)
    : instance(options.instance),
      base(OpenFolder(MakeTempDir("oxinstance"))),
      registryRoot(MadeFolder(base + "/registry")),
      home(MadeFolder(base + "/home")),
      logDir(MadeFolder(base + "/log")),
      transferDir(MadeFolder(base + "/xfer")),
      keyFile(home + "/password.key"),
      tlsDir(home + "/" + oxnet::kTlsFolder),
      virtualTime_(options.virtualTime) {
  EXPECT_FALSE(base.empty()) << "no temporary folder for the test instance";
  // The environment and focus are set before SetText opens the registry below, so its values go to
  // this test's own root.
  SetEnv("OX_REGISTRY_ROOT", registryRoot);
  SetEnv("OX_LOG_DIR", logDir);
  SetEnv("OX_KEY_FILE", keyFile);
  UnsetEnv("OX_LOG_LEVEL");
  OXPI_Focus::setFocus(options.focus ? instance.c_str() : "");
  if (options.registerHome) SetText("Base", "dBASEHOME", home);
  if (options.registerTransferDir) SetText("Session", "dFILEXFERDIR", transferDir);
  if (options.installTlsFiles) {
    const TestAuthority& authority = TestAuthority::Get();
    EXPECT_TRUE(InstallTlsFiles(tlsDir, authority.anchorFile, authority.client))
        << "the session TLS files of the test instance";
  }
  if (virtualTime_) {
    oxclock::UseVirtualTime(true);
    oxclock::ResetSleepStatistics();
  }
}

TestInstance::~TestInstance() {
  if (virtualTime_) {
    // Drops an observer the test may have left, which could refer to objects that end with the
    // test.
    oxclock::SetSleepObserver({});
    oxclock::UseVirtualTime(false);
  }
  OXPI_Focus::setFocus("");
  // Back in the opposite order, so a variable set twice ends as it began.
  for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
    // A null pointer means the variable did not exist, which differs from an empty value. With X
    // at "a", set to "b" and then "c", the list holds "a", "b"; going backwards restores "b" and
    // then "a".
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
}

void TestInstance::SetEnv(const std::string& name, const std::string& value) {
  const char* old = std::getenv(name.c_str());
  // The old value is copied before setenv runs, since that call may invalidate the pointer from
  // getenv.
  savedEnv_.emplace_back(name, old ? std::make_unique<std::string>(old) : nullptr);
  ::setenv(name.c_str(), value.c_str(), 1);
}

void TestInstance::UnsetEnv(const std::string& name) {
  const char* old = std::getenv(name.c_str());
  savedEnv_.emplace_back(name, old ? std::make_unique<std::string>(old) : nullptr);
  ::unsetenv(name.c_str());
}

void TestInstance::SetText(const std::string& key, const std::string& name,
                           const std::string& value) const {
  OXPlatformInfo registry(instance.c_str());
  EXPECT_NE(0, registry.setString(key.c_str(), name.c_str(), value.data(), value.size()))
      << key << "/" << name;
}

void TestInstance::SetNumber(const std::string& key, const std::string& name,
                             unsigned long value) const {
  OXPlatformInfo registry(instance.c_str());
  EXPECT_NE(0, registry.setNumber(key.c_str(), name.c_str(), value)) << key << "/" << name;
}

std::string TestInstance::GetText(const std::string& key, const std::string& name) const {
  OXPlatformInfo registry(instance.c_str());
  // Starts empty, so a lookup that stores nothing yields an empty string; GetNumber likewise
  // yields 0.
  std::string value;
  registry.getString(key.c_str(), name.c_str(), &value);
  return value;
}

unsigned long TestInstance::GetNumber(const std::string& key, const std::string& name) const {
  OXPlatformInfo registry(instance.c_str());
  unsigned long value = 0;
  registry.getNumber(key.c_str(), name.c_str(), &value);
  return value;
}

void TestInstance::Delete(const std::string& key, const std::string& name) const {
  OXPlatformInfo registry(instance.c_str());
  // A value that was never there is as good as deleted.
  if (registry.delRegField(key.c_str(), name.c_str()) == 0) {
    EXPECT_EQ(ENOENT, registry.getLastError()) << key << "/" << name;
  }
}

// Reads the file afresh on each call, and gives an empty string while no log exists.
std::string TestInstance::InstallLog() const { return ReadFile(logDir + "/OxInstallClient.log"); }

}  // namespace oxtest
