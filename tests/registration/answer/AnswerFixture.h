// An instance for the tests of what the management server's answers and
// requests change: a physical client "alpha" with a GUID and a network
// password, the management server's stored names, messages written as XML,
// and a snapshot of the whole registry to show that nothing changed.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>

#include "message/MessagePtr.h"
#include "message/messages/FieldAccess.h"
#include "message/messages/InstallMessages.h"
#include "platform/rename/OxNameChange.h"
#include "platform/rename/OxNameChangeTestHooks.h"
#include "registration/answer/AnswerCalls.h"
#include "registration/client/OXInstallClient.h"
#include "tests/registration/RegistrationFixture.h"

namespace oxtest {

class AnswerFixture : public RegistrationFixture {
 protected:
  void SetUp() override {
    RegistrationFixture::SetUp();
    SetText("", "sPhysicalNodeName", "alpha");
    SetText("Machines/alpha", "sHOSTNAME", "alpha.example");
    SetText("Machines/alpha", "sGUID", "GUID-ALPHA");
    SetText("Velmor", "sVLHOSTNAME", "vl.example");
    SetText("Velmor", "sVLCLIENTNAME", "vl");
    SetText("Velmor", "sVLGUID", "GUID-VL");
    networkPassword = EncryptV8("net-secret");
    SetText("Session", "pCntInfo", networkPassword);
    SetNumber("Session", "nChatterFlag", 1);
    FreeClient();
    client = std::make_unique<OXInstallClient>();
  }
  void TearDown() override {
    FreeClient();
    oxanswer::RestoreAnswerCalls();
    oxnamechange::testing::SetFaults(oxnamechange::testing::Faults{});
    RegistrationFixture::TearDown();
  }

  // A new instance for the next case of a table.
  void Fresh() {
    TearDown();
    SetUp();
  }

  void FreeClient() {
    if (client) oxmsg::TakeMessage(client->GetClientSetup()).reset();
    client.reset();
  }

  // A ClientSetup from its XML; the test fails when it does not load.
  static std::unique_ptr<OXInstallManager::ClientSetup> Load(const std::string& xml) {
    auto message = std::make_unique<OXInstallManager::ClientSetup>();
    EXPECT_EQ(message->unserialize(xml.c_str()), 0) << xml << ": " << message->getXmlError();
    return message;
  }
  static std::string Setup(const std::string& attrs, const std::string& inner) {
    return "<OXInstallManager_ClientSetup " + attrs + ">" + inner +
           "</OXInstallManager_ClientSetup>";
  }
  // A composition whose client carries the entity attributes; the client
  // element's attributes and further children, the composition's
  // attributes and more elements inside clientInfo may be given.
  static std::string Composition(const std::string& entityAttrs,
                                 const std::string& clientAttrs = "",
                                 const std::string& compositionAttrs = "",
                                 const std::string& inInfo = "", const std::string& inClient = "") {
    return "<clientComposition " + compositionAttrs + "><clientInfo><client " + clientAttrs +
           "><clientEntity " + entityAttrs + "/>" + inClient + "</client>" + inInfo +
           "</clientInfo></clientComposition>";
  }

  // Every value file of the instance, by path.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    Collect(root, &files);
    return files;
  }

  unsigned long Number(const char* key, const char* name, unsigned long missing = 999) const {
    unsigned long value = missing;
    OXPlatformInfo(kInstance).getNumber(key, name, &value);
    return value;
  }
  bool Has(const char* key, const char* name) const {
    std::string value;
    return OXPlatformInfo(kInstance).getString(key, name, &value) == 1;
  }

  // The reply's SimError.
  bool ReplyHasError() {
    return oxmsg::IsSet(*client->GetClientSetup(), OXInstallManager::ClientSetup::SimError);
  }
  OXInstallManager::SIMError& ReplyError() {
    return oxmsg::Object<OXInstallManager::SIMError>(
        *client->GetClientSetup(), OXInstallManager::ClientSetup::SimError, false);
  }
  long long ReplyCode() {
    return oxmsg::GetInt(ReplyError(), OXInstallManager::SIMError::ErrorCode);
  }
  std::string ReplyText() {
    return oxmsg::GetText(ReplyError(), OXInstallManager::SIMError::ErrorString);
  }

  std::unique_ptr<OXInstallClient> client;
  std::string networkPassword;

 private:
  static void Collect(const std::string& dir, std::map<std::string, std::string>* files) {
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr) return;
    while (dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = dir + "/" + name;
      struct stat info {};
      if (::lstat(path.c_str(), &info) != 0) continue;
      if (S_ISDIR(info.st_mode)) {
        Collect(path, files);
      } else {
        (*files)[path] = ReadFile(path);
      }
    }
    ::closedir(folder);
  }
};

}  // namespace oxtest
