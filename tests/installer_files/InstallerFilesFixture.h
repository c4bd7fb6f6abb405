// A product instance of its own for each installer-files test: a registry
// root, a password key, a log folder and a work folder for description files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPassword.h"
#include "platform/registry/OXPlatformInfo.h"
#include "tests/support/TestEnvironment.h"

namespace oxtest {

class InstallerFilesTest : public ::testing::Test {
 protected:
  static constexpr const char* kInstance = "Instance001";

  void SetUp() override {
    root = MakeTempDir("oxpidroot");
    work = MakeTempDir("oxpidwork");
    logDir = MakeTempDir("oxpidlog");
    ASSERT_FALSE(root.empty() || work.empty() || logDir.empty());
    ::setenv("OX_REGISTRY_ROOT", root.c_str(), 1);
    ::setenv("OX_LOG_DIR", logDir.c_str(), 1);
    ::setenv("OX_KEY_FILE", (work + "/key").c_str(), 1);
    OXPI_Focus::setFocus(kInstance);
  }

  void TearDown() override {
    OXPI_Focus::setFocus("");
    for (const char* name : {"OX_REGISTRY_ROOT", "OX_LOG_DIR", "OX_KEY_FILE"}) ::unsetenv(name);
  }

  // The value's text; "<missing>" when it is not stored.
  static std::string Text(const char* key, const char* name) {
    OXPlatformInfo registry(kInstance);
    std::string value;
    if (registry.getString(key, name, &value) == 0) return "<missing>";
    return value;
  }
  static void SetText(const char* key, const char* name, const std::string& value) {
    OXPlatformInfo registry(kInstance);
    ASSERT_NE(registry.setString(key, name, value.data(), value.size()), 0) << key << "/" << name;
  }
  static void SetNumber(const char* key, const char* name, unsigned long value) {
    OXPlatformInfo registry(kInstance);
    ASSERT_NE(registry.setNumber(key, name, value), 0) << key << "/" << name;
  }
  static void SetPassword(const char* key, const char* name, const char* clear) {
    OXPassword password;
    ASSERT_NE(password.encrypt(clear), 0);
    OXPlatformInfo registry(kInstance);
    ASSERT_NE(registry.setPassword(key, name, password), 0);
  }
  // The clear text of a stored password; "<missing>" when none is stored.
  static std::string ClearPassword(const char* key, const char* name) {
    OXPlatformInfo registry(kInstance);
    OXPassword password;
    if (registry.getPassword(key, name, password) == 0) return "<missing>";
    const std::string encrypted = password.getEncrypted();
    unsigned long length = 0;
    if (password.decrypt(encrypted.c_str(), nullptr, &length) == 0) return "<undecipherable>";
    std::string clear(length + 1, '\0');
    if (password.decrypt(encrypted.c_str(), &clear[0], &length) == 0) return "<undecipherable>";
    clear.resize(length);
    return clear;
  }

  // Writes a description file in the work folder and returns its path.
  std::string Description(const std::string& contents, const std::string& name = "test.pid") {
    const std::string path = work + "/" + name;
    EXPECT_TRUE(WriteFile(path, contents, 0600));
    return path;
  }

  // Every regular file below folder (recursively).
  static std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file(error)) files.push_back(it->path().string());
    }
    return files;
  }

  std::string InstallLog() const { return ReadFile(logDir + "/OxInstallClient.log"); }

  std::string root;
  std::string work;
  std::string logDir;
};

}  // namespace oxtest
