#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>

#include "message/MessageFiles.h"
#include "message/MessagePtr.h"
#include "message/messages/AppMessages.h"
#include "message/messages/FieldAccess.h"
#include "registration/client/OXInstallClient.h"
#include "tests/registration/RegistrationFixture.h"

namespace {

const char kPluginFile[] = "OxPatchesUpdateDBClient.dll";

class OsInfoPluginTest : public oxtest::RegistrationFixture {
 protected:
  void SetUp() override {
    RegistrationFixture::SetUp();
    SetText("", "sPhysicalNodeName", "node1");
  }
  // Describes the physical node; the description must always go on.
  void Describe() {
    OXInstallClient client;
    const oxmsg::MessagePtr owned(client.GetClientSetup());
    EXPECT_TRUE(client.RetrieveClientConfigFromLocalRegistry(nullptr, false));
    auto* list = oxmsg::List<OXInstallManager::ClientsComposition>(
        *client.GetClientSetup(), OXInstallManager::ClientSetup::clientComposition, false);
    ASSERT_NE(list, nullptr);
    auto& info = oxmsg::Object<App::ClientInfo>(
        list->front(), OXInstallManager::ClientsComposition::clientInfo, false);
    auto& entry = oxmsg::Object<App::Client>(info, App::ClientInfo::client, false);
    EXPECT_TRUE(oxmsg::IsSet(entry, App::Client::osInfo));
  }
};

TEST_F(OsInfoPluginTest, PresentPluginRefreshesTheRegistry) {
  ::setenv(oxplugin::kPluginDirVariable, BuiltPluginDir().c_str(), 1);
  Describe();
  struct utsname system;
  ASSERT_EQ(uname(&system), 0);
  EXPECT_EQ(GetText("OSInfo", "sOSNAME"), system.sysname);
  EXPECT_EQ(GetText("OSInfo", "sOSRELEASE"), system.release);
  EXPECT_EQ(GetText("OSInfo", "sPROCESSOR"), system.machine);
  EXPECT_FALSE(GetText("OSInfo", "lLASTREFRESH").empty());
  EXPECT_NE(InstallLog().find("Successfully updated OS info in local registry."),
            std::string::npos);
}

TEST_F(OsInfoPluginTest, MissingPluginIsLoggedAndTheDescriptionGoesOn) {
  Describe();
  EXPECT_NE(InstallLog().find("Failed to load hOxPatchUpdateClientLib.dll with Error = "),
            std::string::npos);
  // The next line names the file tried, the loader's reason and the remedy.
  const std::string tried = pluginDir + "/" + kPluginFile;
  EXPECT_NE(
      InstallLog().find("The operating-system plug-in " + tried + " was not loaded: " + tried +
                        ": cannot open shared object file: No such file or "
                        "directory; install it"),
      std::string::npos)
      << InstallLog();
  EXPECT_EQ(GetText("OSInfo", "sOSNAME"), "");
}

TEST_F(OsInfoPluginTest, PluginWithoutTheEntryIsLoggedAndTheDescriptionGoesOn) {
  // A library under the plug-in's name that lacks the entry: the C library
  // (already loaded, so nothing new runs).
  Dl_info self;
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&::uname), &self), 0);
  ASSERT_EQ(symlink(self.dli_fname, (pluginDir + "/" + kPluginFile).c_str()), 0);
  Describe();
  EXPECT_NE(InstallLog().find("Failed to load fnOxComputeOSInfo with Error = "), std::string::npos);
  EXPECT_NE(InstallLog().find("has no entry fnOxComputeOSInfo: "), std::string::npos)
      << InstallLog();
}

TEST_F(OsInfoPluginTest, PluginRefusesAnInstanceWithoutRegistry) {
  void* library = dlopen((BuiltPluginDir() + "/" + kPluginFile).c_str(), RTLD_LAZY);
  ASSERT_NE(library, nullptr) << dlerror();
  auto entry = reinterpret_cast<int (*)(std::string)>(dlsym(library, "fnOxComputeOSInfo"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry("NoSuchInstance"), 0);
  EXPECT_NE(access((root + "/NoSuchInstance").c_str(), F_OK), 0);
  // An empty name is the process focus.
  EXPECT_NE(entry(""), 0);
  EXPECT_FALSE(GetText("OSInfo", "sOSNAME").empty());
}

TEST_F(OsInfoPluginTest, FailedRefreshIsLogged) {
  // The focus names an instance that has no registry: the plug-in refuses.
  ::setenv(oxplugin::kPluginDirVariable, BuiltPluginDir().c_str(), 1);
  OXPI_Focus::setFocus("Instance002");
  OXInstallClient client;
  const oxmsg::MessagePtr owned(client.GetClientSetup());
  EXPECT_TRUE(client.RetrieveClientConfigFromLocalRegistry("someclient", false));
  EXPECT_NE(InstallLog().find("Failed to update OS info in local registry."), std::string::npos);
}

}  // namespace
