#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "registration/answer/AnswerCalls.h"
#include "registration/client/OXInstallClient.h"
#include "tests/registration/answer/AnswerFixture.h"

namespace {

using OXInstallManager::ClientSetup;

const char kPush[] = "requestFlags=\"33554432\"";

class InstallResponseTest : public oxtest::AnswerFixture {
 protected:
  void SetUp() override {
    AnswerFixture::SetUp();
    switchResult = kNoChoice;
    switchCalls = 0;
    switchFlags = 0;
    oxanswer::Calls().serverSwitch = [this](ClientSetup*, unsigned long flags) {
      ++switchCalls;
      switchFlags = flags;
      if (switchResult != kNoChoice) return switchResult;
      return (flags & 2) != 0 ? 0 : 1;  // nothing to change
    };
    oxanswer::Calls().saveActivatedUser = [this](std::string& details) {
      savedActivation = details;
      return std::make_pair(0, std::string());
    };
  }

  bool Apply(ClientSetup* answer, bool pushed, bool namesGiven = false) {
    restart = false;
    return client->ProcessClientInstallResponse(answer, pushed, namesGiven, restart);
  }
  bool Apply(const std::string& xml, bool pushed, bool namesGiven = false) {
    auto answer = Load(xml);
    return Apply(answer.get(), pushed, namesGiven);
  }

  static constexpr int kNoChoice = 1000;
  int switchResult = kNoChoice;
  int switchCalls = 0;
  unsigned long switchFlags = 0;
  std::string savedActivation;
  bool restart = false;
};

TEST_F(InstallResponseTest, WithoutAClientNameNothingIsRecorded) {
  Delete("", "sPhysicalNodeName");
  const auto before = Snapshot();
  EXPECT_FALSE(Apply(Setup("", "<SimError ErrorCode=\"0\"/>"), false));
  EXPECT_EQ(before, Snapshot());
  EXPECT_NE(InstallLog().find("Client name is not set in the registry"), std::string::npos);
}

TEST_F(InstallResponseTest, WithoutAnAnswerOnlyTheReasonIsRecorded) {
  SetNumber("Session", "nAutoRegister", 1);
  SetNumber("Session", "nXMLRequestID", 9);
  EXPECT_FALSE(Apply(nullptr, false));
  EXPECT_EQ("No output file with response was found", GetText("Session", "sAutoRegisterErrorMsg"));
  EXPECT_EQ(1u, Number("Session", "nAutoRegister"));
  EXPECT_EQ(9u, Number("Session", "nXMLRequestID"));
}

// Identity of a pushed answer: client GUID (any letter case) or network password.
TEST_F(InstallResponseTest, PushedAnswerMustNameThisClient) {
  enum Password { kNone, kMatching, kOther };
  struct Case {
    const char* name;
    const char* entity;
    Password password;
    bool storedGuid;
    bool accepted;
  };
  const Case cases[] = {
      {"guid in another case", "GUID=\"guid-alpha\"", kNone, true, true},
      {"password matches", "GUID=\"GUID-OTHER\"", kMatching, true, true},
      {"no stored guid, password", "", kMatching, false, true},
      {"neither matches", "GUID=\"GUID-OTHER\"", kOther, true, false},
      {"nothing to check", "", kNone, true, false},
      {"no stored guid, nothing", "GUID=\"GUID-ALPHA\"", kNone, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();  // each case its own instance (and password key)
    if (!c.storedGuid) Delete("Machines/alpha", "sGUID");
    SetNumber("Session", "nAutoRegister", 1);
    std::string clientAttrs;
    if (c.password != kNone) {
      clientAttrs = "clientPassword=\"" +
                    (c.password == kMatching ? networkPassword : EncryptV8("other-secret")) + "\"";
    }
    const auto before = Snapshot();
    const bool result = Apply(
        Setup(kPush, "<SimError ErrorCode=\"0\"/>" + Composition(c.entity, clientAttrs)), true);
    EXPECT_EQ(c.accepted, result);
    if (c.accepted) {
      EXPECT_EQ(0u, Number("Session", "nAutoRegister"));
      EXPECT_EQ("Client respond to the async request.", ReplyText());
    } else {
      EXPECT_EQ(before, Snapshot()) << "a dropped answer changes nothing";
      EXPECT_EQ(0, switchCalls);
      EXPECT_EQ("Drop the invalid async response.", ReplyText());
    }
    EXPECT_EQ(0, ReplyCode());
  }
}

TEST_F(InstallResponseTest, AnswerThatWasNotPushedIsNotIdentityChecked) {
  EXPECT_TRUE(
      Apply(Setup("", "<SimError ErrorCode=\"0\"/>" + Composition("GUID=\"GUID-X\"")), false));
  EXPECT_FALSE(ReplyHasError());
  EXPECT_EQ("GUID-X", GetText("Machines/alpha", "sGUID"));
}

TEST_F(InstallResponseTest, AlreadyRegisteredClientReturnsAtOnceWritingNothing) {
  SetNumber("Session", "nChatterFlag", 0);
  const auto before = Snapshot();
  EXPECT_TRUE(
      Apply(Setup("operationType=\"0\" XMLRequestID=\"5\"", "<SimError ErrorCode=\"0\"/>"), false));
  EXPECT_TRUE(
      Apply(Setup("operationType=\"36\"",
                  "<SimError ErrorCode=\"0\"/>" + Composition("", "", "clientOperationType=\"0\"")),
            false));
  EXPECT_EQ(before, Snapshot());
  EXPECT_EQ(0, switchCalls);

  // With the chatter flag on, the same answer is applied.
  SetNumber("Session", "nChatterFlag", 1);
  EXPECT_TRUE(
      Apply(Setup("operationType=\"0\" XMLRequestID=\"5\"", "<SimError ErrorCode=\"0\"/>"), false));
  EXPECT_EQ(1, switchCalls);
  EXPECT_EQ(5u, Number("Session", "nXMLRequestID"));
}

// Which answers skip the server switch: a registered client (with the chatter
// flag off) and a software-version answer, the latter also as the
// composition's operation of an install response.
TEST_F(InstallResponseTest, OperationTypeDecidesWhetherTheAnswerIsApplied) {
  struct Case {
    const char* name;
    const char* attrs;
    const char* compositionAttrs;  // null: no composition
    bool switched;
    unsigned long autoRegister;
  };
  const Case cases[] = {
      {"config, request id 0", "operationType=\"0\" XMLRequestID=\"0\"", nullptr, true, 1},
      {"install response, version update", "operationType=\"36\"", "clientOperationType=\"33\"",
       false, 0},
      {"install response, other operation", "operationType=\"36\"", "clientOperationType=\"5\"",
       true, 0},
      {"install response without composition operation", "operationType=\"36\"", "", true, 0},
      {"version update", "operationType=\"33\"", nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SetNumber("Session", "nChatterFlag", 0);
    SetNumber("Session", "nAutoRegister", 1);
    const std::string composition =
        c.compositionAttrs == nullptr ? "" : Composition("", "", c.compositionAttrs);
    EXPECT_TRUE(Apply(Setup(c.attrs, "<SimError ErrorCode=\"0\"/>" + composition), false));
    EXPECT_EQ(c.switched ? 1 : 0, switchCalls);
    EXPECT_EQ(c.autoRegister, Number("Session", "nAutoRegister"));
  }
}

TEST_F(InstallResponseTest, AnswerWithAnErrorCode) {
  struct Case {
    const char* name;
    const char* attrs;
    bool pushed;
    unsigned long autoRegister;
    unsigned long requestId;
  };
  const Case cases[] = {
      {"request id, not pushed", "XMLRequestID=\"5\"", false, 1, 5},
      {"no request id", "", false, 3, 9},
      {"request id, pushed", "XMLRequestID=\"5\"", true, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SetNumber("Session", "nAutoRegister", 1);
    SetNumber("Session", "nXMLRequestID", 9);
    EXPECT_FALSE(Apply(Setup(c.attrs, "<SimError ErrorCode=\"17\" ErrorString=\"denied\"/>" +
                                          Composition("GUID=\"GUID-ALPHA\"")),
                       c.pushed));
    EXPECT_EQ("denied", GetText("Session", "sAutoRegisterErrorMsg"));
    EXPECT_EQ(c.autoRegister, Number("Session", "nAutoRegister"));
    EXPECT_EQ(c.requestId, Number("Session", "nXMLRequestID"));
    EXPECT_EQ(0, switchCalls) << "an error answer changes nothing else";
    EXPECT_EQ(1u, Number("Session", "nChatterFlag"));
  }
}

TEST_F(InstallResponseTest, AcknowledgedPushedRequestStoresTheIdAndThePollInterval) {
  SetNumber("Session", "nAutoRegister", 1);
  EXPECT_TRUE(Apply(
      Setup(std::string(kPush) + " XMLRequestID=\"7\"", "<SimError ErrorCode=\"0\"/>"), false));
  EXPECT_EQ(3u, switchFlags) << "send request + firewall only";
  EXPECT_EQ(7u, Number("Session", "nXMLRequestID"));
  EXPECT_EQ(60000u, Number("Session", "nGetResponseInterval"));
  EXPECT_EQ(1u, Number("Session", "nAutoRegister"));
  EXPECT_FALSE(Has("Session", "sAutoRegisterErrorMsg"));
  EXPECT_EQ(1u, Number("Session", "nChatterFlag"));
}

TEST_F(InstallResponseTest, FinalAnswerEndState) {
  SetNumber("Session", "nAutoRegister", 1);
  SetNumber("Session", "nXMLRequestID", 7);
  SetNumber("Session", "nGetResponseInterval", 60000);
  SetNumber("Session", "nHideRegisterMe", 0);
  SetNumber("UpdateFlags", "nPushJobID", 12);
  SetNumber("UpdateFlags", "PushJobStatusCode", 4);
  SetNumber("Firewall", "nIgnoreChatterFlag", 1);
  SetText("Session", "sAutoRegisterErrorMsg", "old failure");
  EXPECT_TRUE(Apply(Setup("",
                          "<SimError ErrorCode=\"0\"/>"
                          "<VelmorInfo><VelmorHostInfo GUID=\"GUID-VL2\"/></VelmorInfo>" +
                              Composition("GUID=\"GUID-ALPHA2\"")),
                    false));
  EXPECT_EQ(1u, switchFlags);
  EXPECT_EQ(0u, Number("Session", "nAutoRegister"));
  EXPECT_EQ(0u, Number("Session", "nXMLRequestID"));
  EXPECT_EQ("", GetText("Session", "sAutoRegisterErrorMsg"));
  EXPECT_TRUE(Has("Session", "sAutoRegisterErrorMsg"));
  EXPECT_EQ(1u, Number("Session", "nHideRegisterMe"));
  EXPECT_EQ(0u, Number("Session", "nChatterFlag"));
  EXPECT_EQ(0u, Number("UpdateFlags", "nPushJobID"));
  EXPECT_EQ(0u, Number("UpdateFlags", "PushJobStatusCode"));
  EXPECT_FALSE(Has("Session", "nGetResponseInterval"));
  EXPECT_FALSE(Has("Firewall", "nIgnoreChatterFlag"));
  EXPECT_EQ("GUID-VL2", GetText("Velmor", "sVLGUID"));
  EXPECT_EQ("GUID-ALPHA2", GetText("Machines/alpha", "sGUID"));
  EXPECT_FALSE(restart);
}

TEST_F(InstallResponseTest, GuidsEqualIgnoringCaseAreNotRewritten) {
  EXPECT_TRUE(Apply(Setup("",
                          "<SimError ErrorCode=\"0\"/>"
                          "<VelmorInfo><VelmorHostInfo GUID=\"guid-vl\"/></VelmorInfo>" +
                              Composition("GUID=\"guid-alpha\"")),
                    false));
  EXPECT_EQ("GUID-VL", GetText("Velmor", "sVLGUID"));
  EXPECT_EQ("GUID-ALPHA", GetText("Machines/alpha", "sGUID"));
}

TEST_F(InstallResponseTest, ActivationDetailsGoToTheUserActivationRecords) {
  EXPECT_TRUE(Apply(Setup("",
                          "<SimError ErrorCode=\"0\"/><clientComposition><userActivationInfo "
                          "activationDetails=\"details-1\"/></clientComposition>"),
                    false));
  EXPECT_EQ("details-1", savedActivation);

  // A failure to record them is only logged.
  oxanswer::Calls().saveActivatedUser = [](std::string&) {
    return std::make_pair(8, std::string("no registry"));
  };
  EXPECT_TRUE(Apply(Setup("",
                          "<SimError ErrorCode=\"0\"/><clientComposition><userActivationInfo "
                          "activationDetails=\"details-2\"/></clientComposition>"),
                    false));
  EXPECT_NE(InstallLog().find("Failed to update UserActivation registry with [8] [no registry]"),
            std::string::npos);

  // The real records refuse a reply they cannot read.
  oxanswer::RestoreAnswerCalls();
  oxanswer::Calls().serverSwitch = [](ClientSetup*, unsigned long) { return 1; };
  EXPECT_TRUE(Apply(Setup("",
                          "<SimError ErrorCode=\"0\"/><clientComposition><userActivationInfo "
                          "activationDetails=\"not a reply\"/></clientComposition>"),
                    false));
  EXPECT_NE(InstallLog().find("Failed to update UserActivation registry with [1]"),
            std::string::npos);
}

class PreimageTest : public InstallResponseTest {
 protected:
  void SetUp() override {
    InstallResponseTest::SetUp();
    preimage = home + "/preimage.xml";
    SetText("Session", "sPreImageFile", preimage);
  }
  std::string preimage;
};

TEST_F(PreimageTest, OnlyPackagesWithAnIdAboveZeroAreMarkedRegistered) {
  ASSERT_TRUE(oxtest::WriteFile(
      preimage,
      Setup("",
            "<clientComposition><components>"
            "<packageInfo packageIdentifier=\"0\"/><packageInfo packageIdentifier=\"-3\"/>"
            "<packageInfo osType=\"linux\"/><packageInfo packageIdentifier=\"5\"/>"
            "<packageInfo packageIdentifier=\"1002\"/></components>"
            "<clientRoles laptopBackupRole=\"1\"/></clientComposition>")));
  EXPECT_TRUE(Apply(Setup("", "<SimError ErrorCode=\"0\"/>"), false));
  EXPECT_EQ(1u, Number("Installer/Subsystems/5", "sREG2VL"));
  EXPECT_EQ(1u, Number("Installer/Subsystems/1002", "sREG2VL"));
  EXPECT_FALSE(Has("Installer/Subsystems/0", "sREG2VL"));
  EXPECT_FALSE(Has("Installer/Subsystems/-3", "sREG2VL"));
  EXPECT_EQ(std::vector<int>({5, 1002}), [] {
    std::vector<int> ids;
    OXPlatformInfo(kInstance).GetListOfInstalledPackages(ids);
    return ids;
  }());
  EXPECT_TRUE(restart) << "a laptop restarts its services";
  EXPECT_NE(0, ::access(preimage.c_str(), F_OK)) << "the file is deleted";
}

TEST_F(PreimageTest, UnreadableFileIsDeletedAndItsReasonRecordedWhenThereIsNoVerdict) {
  ASSERT_TRUE(oxtest::WriteFile(preimage, "<not xml"));
  // An answer without an error record: its local failures decide the result.
  EXPECT_FALSE(Apply(Setup("", ""), false));
  EXPECT_NE(0, ::access(preimage.c_str(), F_OK));
  EXPECT_NE("", GetText("Session", "sAutoRegisterErrorMsg"));
  EXPECT_FALSE(Has("Session", "nAutoRegister"));

  // With a verdict of 0 the answer counts as processed all the same.
  ASSERT_TRUE(oxtest::WriteFile(preimage, "<not xml"));
  EXPECT_TRUE(Apply(Setup("", "<SimError ErrorCode=\"0\"/>"), false));
  EXPECT_EQ("", GetText("Session", "sAutoRegisterErrorMsg"));
  EXPECT_NE(0, ::access(preimage.c_str(), F_OK));
}

TEST_F(InstallResponseTest, ServerSwitchResults) {
  struct Case {
    const char* name;
    bool push;
    int result;
    bool processed;
    const char* reason;  // null: no record step
    bool restart;
  };
  const Case cases[] = {
      {"moved, request sent", false, 0, true, nullptr, false},
      {"no move", false, 1, false, "", false},
      {"move failed", false, -1, false, "Failed to register to destination VL", false},
      {"firewall refreshed", true, 2, false, "", true},
      {"firewall unchanged", true, 0, false, "", false},
      {"firewall failed", true, -20, false,
       "Failed to update VL client names or FW config in client registry", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    switchResult = c.result;
    SetNumber("Session", "nAutoRegister", 1);
    // No error record: a local failure shows in the result.
    EXPECT_EQ(c.processed, Apply(Setup(c.push ? kPush : "", ""), false));
    EXPECT_EQ(c.restart, restart);
    if (c.reason == nullptr) {
      EXPECT_FALSE(Has("Session", "sAutoRegisterErrorMsg"));
      EXPECT_EQ(1u, Number("Session", "nAutoRegister"));
      EXPECT_EQ(1u, Number("Session", "nChatterFlag"));
    } else {
      EXPECT_EQ(c.reason, GetText("Session", "sAutoRegisterErrorMsg"));
    }
  }
}

TEST_F(InstallResponseTest, RenameFromTheAnswer) {
  ASSERT_TRUE(oxtest::WriteFile(home + "/FwConfig.txt", "alpha 10.0.0.1\n"));
  // Names given: the answer's client name.
  EXPECT_TRUE(Apply(Setup("", "<SimError ErrorCode=\"0\"/>" + Composition("clientName=\"beta\"")),
                    false, true));
  EXPECT_TRUE(restart);
  EXPECT_STREQ("beta", OXPlatformInfo(kInstance).getPhysicalMachine());
  EXPECT_EQ("beta 10.0.0.1\n", oxtest::ReadFile(home + "/FwConfig.txt"));
  EXPECT_EQ("GUID-ALPHA", GetText("Machines/beta", "sGUID"));

  // Names not given: only an answer that says the names were updated.
  EXPECT_TRUE(Apply(Setup("", "<SimError ErrorCode=\"0\"/>" + Composition("clientName=\"gamma\"")),
                    false, false));
  EXPECT_FALSE(restart);
  EXPECT_STREQ("beta", OXPlatformInfo(kInstance).getPhysicalMachine());
  EXPECT_TRUE(Apply(Setup("requestFlags=\"8192\"",
                          "<SimError ErrorCode=\"0\"/>" + Composition("clientName=\"gamma\"")),
                    false, false));
  EXPECT_TRUE(restart);
  EXPECT_STREQ("gamma", OXPlatformInfo(kInstance).getPhysicalMachine());
}

TEST_F(InstallResponseTest, FailedRenameIsRecorded) {
  SetText("Machines/beta", "sGUID", "GUID-BETA");  // the new name is taken
  EXPECT_FALSE(Apply(Setup("", Composition("clientName=\"beta\" GUID=\"GUID-NEW\"")), false, true));
  EXPECT_EQ("Failed to update client name in client registry",
            GetText("Session", "sAutoRegisterErrorMsg"));
  EXPECT_EQ("GUID-ALPHA", GetText("Machines/alpha", "sGUID"));
  EXPECT_EQ(1u, Number("Session", "nChatterFlag"));
  EXPECT_FALSE(restart);
}

TEST_F(InstallResponseTest, SoftwareVersionAnswerIsRecordedAsProcessed) {
  SetNumber("Session", "nAutoRegister", 5);
  EXPECT_TRUE(Apply(Setup("operationType=\"33\"", "<SimError ErrorCode=\"0\"/>"), false));
  EXPECT_EQ(0, switchCalls);
  EXPECT_EQ(0u, Number("Session", "nAutoRegister"));
  EXPECT_EQ(1u, Number("Session", "nChatterFlag"));
}

TEST_F(InstallResponseTest, ConcurrentAnswersAreAppliedOneAtATime) {
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  oxanswer::Calls().serverSwitch = [&](ClientSetup*, unsigned long) {
    const int now = ++inside;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    --inside;
    return 1;
  };
  std::vector<std::thread> threads;
  std::atomic<int> processed{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      OXInstallClient own;
      auto answer = Load(Setup("", "<SimError ErrorCode=\"0\"/>"));
      bool restartFlag = false;
      if (own.ProcessClientInstallResponse(answer.get(), false, false, restartFlag)) ++processed;
      FreeMessageObject(own.GetClientSetup());
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(4, processed.load());
  EXPECT_EQ(1, most.load()) << "the server switch ran in two calls at once";
}

}  // namespace
