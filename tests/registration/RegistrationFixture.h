// A product instance of its own for each registration test: a registry root
// seeded with one client, a home folder, a log folder, a password key, a
// detect script, an empty plug-in folder and virtual time.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

#include "message/CredentialHelpers.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxClock.h"
#include "platform/sys/OxPluginPath.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestInstance.h"

namespace oxtest {

class RegistrationFixture : public ::testing::Test {
 protected:
  static constexpr const char* kInstance = "Instance001";
  static constexpr const char* kDetectOutput =
      "Linux\nDebian\nUnix\n12.5\n6.1.0-build\nDebian GNU/Linux 12\nx86_64\n";

  void SetUp() override {
    instance_ = std::make_unique<TestInstance>();
    root = instance_->registryRoot;
    home = instance_->home;
    logDir = instance_->logDir;
    pluginDir = MakeTempDir("oxregplugins");
    ASSERT_FALSE(pluginDir.empty());
    instance_->SetEnv(oxplugin::kPluginDirVariable, pluginDir);
    ASSERT_TRUE(WriteFile(home + "/detect.out", kDetectOutput));
    ASSERT_TRUE(WriteFile(home + "/detect",
                          "[ \"$1\" = -osinfo ] || exit 1\ncat '" + home + "/detect.out'\n"));
    instance_->SetEnv("OX_DETECT_SCRIPT_PRIMARY", home + "/detect");
    instance_->SetEnv("OX_DETECT_SCRIPT_LOCAL", home + "/no-local-detect");
    // Set by the tests that use them; gone again afterwards.
    instance_->UnsetEnv("OX_DB_ACCESS");
    instance_->UnsetEnv("PEMBRO_INST");
  }

  void TearDown() override { instance_.reset(); }

  void SetText(const char* key, const char* name, const std::string& value) const {
    OXPlatformInfo registry(kInstance);
    ASSERT_NE(registry.setString(key, name, value.data(), value.size()), 0) << key << "/" << name;
  }
  void SetNumber(const char* key, const char* name, unsigned long value) const {
    OXPlatformInfo registry(kInstance);
    ASSERT_NE(registry.setNumber(key, name, value), 0) << key << "/" << name;
  }
  void Delete(const char* key, const char* name) const {
    OXPlatformInfo registry(kInstance);
    // A value that was never there is as good as deleted.
    if (registry.delRegField(key, name) == 0) {
      ASSERT_EQ(ENOENT, registry.getLastError()) << key << "/" << name;
    }
  }
  std::string GetText(const char* key, const char* name) const {
    OXPlatformInfo registry(kInstance);
    std::string value;
    registry.getString(key, name, &value);
    return value;
  }

  // The password's V8 form, as the registry keeps it.
  static std::string EncryptV8(const std::string& plain) {
    return Convert(OXEncryptPassword_V8, plain);
  }

  std::string InstallLog() const { return ReadFile(logDir + "/OxInstallClient.log"); }
  std::string DebugLog() const { return ReadFile(logDir + "/OxDebug.log"); }

  // The folder where the build puts the OS-information plug-in.
  static std::string BuiltPluginDir() { return std::string(OX_TEST_BINARY_DIR) + "/../plugins"; }

  std::string root;
  std::string home;
  std::string logDir;
  std::string pluginDir;

 private:
  std::unique_ptr<TestInstance> instance_;

  static std::string Convert(int (*function)(const char*, char**, char*), const std::string& in) {
    char* out = nullptr;
    char error[128] = {};
    std::string result;
    if (function(in.c_str(), &out, error) == 0 && out != nullptr) result = out;
    delete[] out;
    EXPECT_FALSE(result.empty()) << error;
    return result;
  }
};

}  // namespace oxtest
