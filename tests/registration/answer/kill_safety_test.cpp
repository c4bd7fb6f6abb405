// A kill at any point of a client rename (the answer's or the server-driven
// one) leaves the old name or the new one everywhere, or a state that the
// next call finishes. (The move to another
// Velmor has its kill test beside its other tests.)
#include <sys/stat.h>

#include <functional>
#include <string>

#include "registration/client/OXInstallClient.h"
#include "tests/registration/answer/AnswerFixture.h"
#include "tests/support/KillDriver.h"

namespace oxtest {
namespace {

using OXInstallManager::ClientSetup;

// More changes than either piece of work makes: the driver ends when the
// work finishes before the kill.
const int kMostKills = 200;

bool FolderExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FirstWords(const std::string& text) {
  std::string words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
    words += line.substr(0, line.find(' ')) + ";";
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return words;
}

class RenameKillTest : public AnswerFixture {
 protected:
  void SetUp() override {
    AnswerFixture::SetUp();
    SetText("Base", "dBASEHOME", home);
    SetNumber("Installer/Machines/alpha/Subsystems/1002", "nBITS", 64);
    ASSERT_TRUE(WriteFile(home + "/FwConfig.txt", "alpha 10.0.0.1\nother 10.0.0.2\n"));
    ASSERT_TRUE(WriteFile(home + "/FwConfigInstall.txt", "alpha install\n"));
    oxanswer::Calls().serverSwitch = [](ClientSetup*, unsigned long) { return 1; };
    oxanswer::Calls().saveActivatedUser = [](std::string&) {
      return std::make_pair(0, std::string());
    };
  }

  // The answer that renames alpha to beta.
  void Rename() {
    bool restart = false;
    auto answer =
        Load(Setup("", "<SimError ErrorCode=\"0\"/>" + Composition("clientName=\"beta\"")));
    (void)client->ProcessClientInstallResponse(answer.get(), false, true, restart);
  }

  // A later pushed answer that carries the client's GUID must be taken, and
  // the registry and the firewall files must all name one client.
  void ExpectWholeAfterTheNextAnswer(int n) {
    SCOPED_TRACE("killed before change " + std::to_string(n));
    bool restart = false;
    auto answer =
        Load(Setup("", "<SimError ErrorCode=\"0\"/>" + Composition("GUID=\"GUID-ALPHA\"")));
    EXPECT_TRUE(client->ProcessClientInstallResponse(answer.get(), true, false, restart));
    const std::string name = GetText("", "sPhysicalNodeName");
    const std::string other = name == "alpha" ? "beta" : "alpha";
    EXPECT_TRUE(name == "alpha" || name == "beta") << name;
    EXPECT_EQ("GUID-ALPHA", GetText(("Machines/" + name).c_str(), "sGUID"));
    EXPECT_TRUE(FolderExists(root + "/" + kInstance + "/Installer/Machines/" + name));
    EXPECT_FALSE(FolderExists(root + "/" + kInstance + "/Machines/" + other));
    EXPECT_FALSE(FolderExists(root + "/" + kInstance + "/Installer/Machines/" + other));
    EXPECT_EQ(name + ";other;", FirstWords(ReadFile(home + "/FwConfig.txt")));
    EXPECT_EQ(name + ";", FirstWords(ReadFile(home + "/FwConfigInstall.txt")));
    EXPECT_FALSE(Has("Session", "sClientRenamePending"));
  }

  // Kills rename before its first change, its second, ... until one runs to
  // its end; check looks after each, which must leave alpha renamed to beta.
  void KillAtEveryChange(const std::function<void()>& rename,
                         const std::function<void(int)>& check) {
    int n = 1;
    for (; n <= kMostKills; ++n) {
      const KillOutcome outcome = RunAndKillBeforeChange(n, rename);
      ASSERT_NE(KillOutcome::kFailed, outcome);
      check(n);
      if (outcome == KillOutcome::kFinished) break;
      Fresh();
    }
    EXPECT_LE(n, kMostKills) << "the rename never finished";
    EXPECT_GT(n, 5) << "the driver stopped too few writes";
    EXPECT_EQ("beta", GetText("", "sPhysicalNodeName"));
  }
};

TEST_F(RenameKillTest, AKillAtAnyWriteLeavesOneNameEverywhere) {
  if (!KillDriverSupported()) GTEST_SKIP() << "no kill driver on this machine";
  KillAtEveryChange([this] { Rename(); }, [this](int n) { ExpectWholeAfterTheNextAnswer(n); });
}

// Names equal to the ones a killed rename left: the record finishes the
// firewall files all the same.
TEST_F(RenameKillTest, TheNextRenameFinishesTheFilesOfAKilledOne) {
  SetText("Session", "sClientRenamePending", "alpha/beta");
  ASSERT_NE(0, OXPlatformInfo(kInstance).renameClientName("alpha", "beta"));
  EXPECT_TRUE(client->renameClientName("beta", "beta"));
  EXPECT_EQ("beta;other;", FirstWords(ReadFile(home + "/FwConfig.txt")));
  EXPECT_EQ("beta;", FirstWords(ReadFile(home + "/FwConfigInstall.txt")));
  EXPECT_FALSE(Has("Session", "sClientRenamePending"));
}

// The server-driven rename (setClientInfo) of alpha to beta, with the real
// firewall files: the next call finishes what a kill left, counting the
// rename once.
class ServerRenameKillTest : public RenameKillTest {
 protected:
  void SetUp() override {
    RenameKillTest::SetUp();
    SetNumber("Oxd", "nCNameChangedTrigger", 4);
    SetNumber("Oxd", "nFwConfigLoaded", 1);
  }
  bool Update(const std::string& entity) {
    auto request = Load(Setup("", Composition(entity)));
    return client->setClientInfo(request.get());
  }
  void Rename() { (void)Update("clientName=\"alpha\" newName=\"beta\""); }

  // After the next call (one that renames nothing) the registry, the files
  // and the counters name one client.
  void ExpectWholeAfterTheNextCall(int n) {
    SCOPED_TRACE("killed before change " + std::to_string(n));
    EXPECT_TRUE(Update("clientName=\"nobody\""));
    const std::string name = GetText("", "sPhysicalNodeName");
    const bool renamed = name == "beta";
    EXPECT_TRUE(renamed || name == "alpha") << name;
    EXPECT_TRUE(FolderExists(root + "/" + kInstance + "/Installer/Machines/" + name));
    EXPECT_FALSE(FolderExists(root + "/" + kInstance + "/Installer/Machines/" +
                              (renamed ? "alpha" : "beta")));
    EXPECT_EQ(name + " 10.0.0.1\nother 10.0.0.2\n", ReadFile(home + "/FwConfig.txt"));
    EXPECT_EQ(name + " install\n", ReadFile(home + "/FwConfigInstall.txt"));
    EXPECT_EQ(renamed ? 5u : 4u, Number("Oxd", "nCNameChangedTrigger"));
    EXPECT_EQ(renamed ? 0u : 1u, Number("Oxd", "nFwConfigLoaded"));
    EXPECT_FALSE(Has("Session", "sClientRenamePending"));
  }
};

TEST_F(ServerRenameKillTest, AKillAtAnyWriteIsFinishedByTheNextCall) {
  if (!KillDriverSupported()) GTEST_SKIP() << "no kill driver on this machine";
  KillAtEveryChange([this] { Rename(); }, [this](int n) { ExpectWholeAfterTheNextCall(n); });
}

// A rename with a new host name, killed at any point: the same request sent
// again (the Velmor had no reply) ends with the new name and its host name,
// however far the killed call got.
TEST_F(ServerRenameKillTest, AKilledRenameAndHostChangeIsDoneByTheSameRequestAgain) {
  if (!KillDriverSupported()) GTEST_SKIP() << "no kill driver on this machine";
  const std::string entity = "clientName=\"alpha\" newName=\"beta\" hostName=\"beta.example\"";
  int n = 1;
  for (; n <= kMostKills; ++n) {
    SCOPED_TRACE("killed before change " + std::to_string(n));
    const KillOutcome outcome = RunAndKillBeforeChange(n, [&] { (void)Update(entity); });
    ASSERT_NE(KillOutcome::kFailed, outcome);
    EXPECT_TRUE(Update(entity));
    EXPECT_EQ("beta", GetText("", "sPhysicalNodeName"));
    EXPECT_EQ("beta.example", GetText("Machines/beta", "sHOSTNAME"));
    EXPECT_EQ("beta;other;", FirstWords(ReadFile(home + "/FwConfig.txt")));
    EXPECT_FALSE(Has("Session", "sClientRenamePending"));
    if (outcome == KillOutcome::kFinished) break;
    Fresh();
  }
  EXPECT_GT(n, 5) << "the driver stopped too few writes";
}

// The server-driven rename of the Velmor's host: killed at any point, the
// same request sent again (the Velmor had no reply) leaves the new name
// stored and the firewall files naming it, not the old one.
TEST_F(ServerRenameKillTest, AKilledVelmorRenameIsDoneByTheSameRequestAgain) {
  if (!KillDriverSupported()) GTEST_SKIP() << "no kill driver on this machine";
  const std::string files = "vl1.example 8400\nalpha 10.0.0.1\n";
  const std::string renamed = "vl2.example 8400\nalpha 10.0.0.1\n";
  const auto prepare = [&] {
    SetText("Velmor", "sVLHOSTNAME", "vl1.example");
    ASSERT_TRUE(WriteFile(home + "/FwConfig.txt", files));
  };
  const auto rename = [this] {
    auto request = Load(Setup("",
                              "<VelmorInfo><VelmorHostInfo hostName=\"vl2.example\"/>"
                              "</VelmorInfo>" +
                                  Composition("clientName=\"alpha\"")));
    return client->setClientInfo(request.get());
  };
  prepare();
  int n = 1;
  for (; n <= kMostKills; ++n) {
    SCOPED_TRACE("killed before change " + std::to_string(n));
    const KillOutcome outcome = RunAndKillBeforeChange(n, [&] { (void)rename(); });
    ASSERT_NE(KillOutcome::kFailed, outcome);
    EXPECT_TRUE(rename());
    EXPECT_EQ("vl2.example", GetText("Velmor", "sVLHOSTNAME"));
    EXPECT_EQ(renamed, ReadFile(home + "/FwConfig.txt"));
    if (outcome == KillOutcome::kFinished) break;
    Fresh();
    prepare();
  }
  EXPECT_GT(n, 1) << "the driver stopped no write";
}

}  // namespace
}  // namespace oxtest
