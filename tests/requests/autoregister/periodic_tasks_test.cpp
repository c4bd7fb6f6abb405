#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/log/OXSimLog.h"
#include "platform/registry/OXPlatformInfo.h"
#include "registration/switch/ServerSwitchPending.h"
#include "registration/switch/ServerSwitchUndo.h"
#include "tests/requests/autoregister/AutoRegistrationFixture.h"

namespace oxtest {
namespace {

class PeriodicTasksTest : public AutoRegistrationFixture {
 protected:
  void SetUp() override {
    AutoRegistrationFixture::SetUp();
    WritePreImage();
    tunnelOpen = false;  // each send stops at the tunnel: counted, nothing run
  }
};

// One tick after `attempts` earlier sends, from the row's registry state.
struct Row {
  const char* name;
  bool registered;
  unsigned long autoRegister;
  // Sends made before the measured tick in the same process; the N of the row names.
  int attempts;
  // Not 0 while an answer is awaited. After a failed answer, N=1 at 120 s sends with id 7, but
  // without an id it only lengthens the wait to 3600.
  unsigned long requestId;
  unsigned long responseInterval;
  // Interval in seconds before the tick, which can decide whether it sends. For A=2 and N=1, a
  // tick at 120 sends nothing and sets 3600; a tick at 3600 sends.
  int frequency;
  // Expected.
  bool sends;
  int newFrequency;
  int result;
};

TEST_F(PeriodicTasksTest, RegistrationScheduleRowByRow) {
  const Row rows[] = {
      {"registered, pending pre-image, first tick", true, 1, 0, 0, 0, 300, true, 300, 0},
      {"registered, pending update, N=2", true, 5, 2, 0, 0, 300, true, 300, 0},
      {"registered, pending update, N=3", true, 5, 3, 0, 0, 300, true, 3600, 0},
      {"registered, A=2, first tick", true, 2, 0, 0, 0, 300, true, 300, 0},
      {"registered, A=2, N=1 at 120 s", true, 2, 1, 0, 0, 120, false, 3600, 0},
      {"registered, A=2, N=1 at an hour", true, 2, 1, 0, 0, 3600, true, 3600, 0},
      {"registered, A=2, N=2 at an hour", true, 2, 2, 0, 0, 3600, true, 86400, 0},
      {"failed answer, no request, N=1 at 120 s", false, 3, 1, 0, 0, 120, false, 3600, 0},
      {"failed answer, no request, N=2 at an hour", false, 3, 2, 0, 0, 3600, true, 86400, 0},
      {"failed answer, no request, first send", false, 3, 0, 0, 0, 300, true, 120, 0},
      {"failed answer, awaited request, N=1", false, 3, 1, 7, 0, 120, true, 120, 0},
      {"unregistered, first send always 120 s", false, 1, 0, 0, 0, 900, true, 120, 0},
      {"unregistered, N=2", false, 1, 2, 0, 0, 900, true, 900, 0},
      {"unregistered, N=3", false, 1, 3, 0, 0, 120, true, 600, 0},
      {"unregistered, N=4", false, 1, 4, 0, 0, 120, true, 600, 0},
      {"unregistered, N=5", false, 1, 5, 0, 0, 600, true, 3600, 0},
      {"unregistered, N=6", false, 1, 6, 0, 0, 600, true, 3600, 0},
      {"unregistered, N=7", false, 1, 7, 0, 0, 3600, true, 86400, 0},
      {"awaited answer's interval replaces the table", false, 2, 4, 7, 60000, 600, true, 60000, 0},
      {"nothing pending", true, 0, 3, 0, 0, 300, false, 300, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Registered(row.registered);
    // Clears what the row before left in the registry, so that every replayed tick starts from a
    // plain pending registration.
    SetRegistryNumber("Session", "nXMLRequestID", 0);
    SetRegistryNumber("Session", "nGetResponseInterval", 0);
    SetRegistryNumber("Session", "nAutoRegister", 1);
    const std::string got = InChild([&] {
      OxPeriodicTaskStatus status(60);
      // Earlier ticks of a pending pre-image registration: each one sends.
      for (int i = 0; i < row.attempts; ++i) ProcessInstallRequest_OnTimer(&status);
      SetRegistryNumber("Session", "nAutoRegister", row.autoRegister);
      SetRegistryNumber("Session", "nXMLRequestID", row.requestId);
      SetRegistryNumber("Session", "nGetResponseInterval", row.responseInterval);
      // The replayed ticks changed the interval, so the row's own value goes in last.
      status.setFrequency(row.frequency);
      // Taken after the replay, so only a send by the last tick counts.
      const std::size_t before = CallTrace().size();
      const int result = ProcessInstallRequest_OnTimer(&status);
      return std::to_string(CallTrace().size() - before > 0) + " " +
             std::to_string(status.getFrequency()) + " " + std::to_string(result);
    });
    // A bool prints as 1 or 0, so the first row expects "1 300 0".
    EXPECT_EQ(std::to_string(row.sends) + " " + std::to_string(row.newFrequency) + " " +
                  std::to_string(row.result),
              got);
  }
}

TEST_F(PeriodicTasksTest, FirstSendOfAPendingWorkResetsTheUpdateFlag) {
  Registered(true);
  SetRegistryNumber("Session", "nAutoRegister", 5);
  SetRegistryNumber("UpdateFlags", "bNeedUpdate", 1);
  InChild([] {
    OxPeriodicTaskStatus status(300);
    ProcessInstallRequest_OnTimer(&status);
    return std::string();
  });
  OXPlatformInfo registry;
  // Neither 0 nor the 1 set above, so an untouched variable cannot pass for a reset flag.
  unsigned long flag = 7;
  registry.getNumber("UpdateFlags", "bNeedUpdate", &flag);
  EXPECT_EQ(0u, flag);
}

// A move to another Velmor that a killed process left (its undo record, as
// the move writes it) is put back before the tick sends anything.
TEST_F(PeriodicTasksTest, ATickUndoesAMoveThatAKilledProcessLeft) {
  Registered(true);
  SetRegistryNumber("Session", "nAutoRegister", 1);
  SetRegistryString("Velmor", "sVLCLIENTNAME", "vl2");
  SetRegistryString("Velmor", "sVLHOSTNAME", "vl2.example");
  WritePreImage("<OXInstallManager_ClientSetup operationType=\"0\" hostName=\"vl2.example\"/>");
  const std::string record = home + "/temp/ServerSwitchUndo";
  MakeDirectory(record);
  ASSERT_TRUE(WriteFile(record + "/sVLCLIENTNAME", "vl1"));
  ASSERT_TRUE(WriteFile(record + "/sVLHOSTNAME", "vl1.example"));
  const std::string before =
      "<OXInstallManager_ClientSetup operationType=\"0\" requestType=\"1\"/>";
  ASSERT_TRUE(WriteFile(record + "/PreImageModeFile", before, 0600));
  InChild([] {
    OxPeriodicTaskStatus status(300);
    ProcessInstallRequest_OnTimer(&status);
    return std::string();
  });
  OXPlatformInfo registry;
  std::string client, host;
  registry.getString("Velmor", "sVLCLIENTNAME", &client);
  registry.getString("Velmor", "sVLHOSTNAME", &host);
  EXPECT_EQ("vl1", client);
  EXPECT_EQ("vl1.example", host);
  EXPECT_EQ(before, ReadFile(preImage));
  struct stat info {};
  EXPECT_NE(0, ::stat(record.c_str(), &info)) << "the record is gone";
}

// Looking for a record of a killed change is no fault when the pre-image
// request's path is not recorded: the default path is used without the
// error line that a failed read of the path writes.
TEST_F(PeriodicTasksTest, LookingForALeftRecordLogsNoErrorWhenThePathIsNotRecorded) {
  OXPlatformInfo registry;
  (void)registry.delRegField("Session", "sPreImageFile");  // absent already in most instances
  const std::string before = LogText();
  InChild([] {
    OXSimLog log("test");
    oxswitch::RollBackInterruptedMove(log);
    oxswitch::FinishInterruptedSwitch(log);
    return std::string();
  });
  EXPECT_EQ(before, LogText());
}

TEST_F(PeriodicTasksTest, ServicePackTaskBacksOffAndEndsOnSuccess) {
  // One outcome for each of the five timer calls below; a sixth call would read past the end.
  std::vector<bool> outcomes = {false, false, false, false, true};
  std::size_t next = 0;
  oxautoreg::Calls().synchClientConfigOnVL = [&](const char*) { return outcomes[next++]; };
  OxPeriodicTaskStatus status(60);
  EXPECT_EQ(0, CheckForServicePackUpdate_OnStart(&status));
  ASSERT_NE(nullptr, status.refUserData());
  std::vector<int> frequencies;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(0, CheckForServicePackUpdate_OnTimer(&status));
    frequencies.push_back(status.getFrequency());
  }
  // Failures 1 and 2 set an hour, failures 3 and 4 a day.
  EXPECT_EQ((std::vector<int>{3600, 3600, 86400, 86400}), frequencies);
  EXPECT_EQ(4u, static_cast<WendrelUpdateStaticStorage*>(status.refUserData())->failureCount);
  EXPECT_EQ(1, CheckForServicePackUpdate_OnTimer(&status));
  EXPECT_EQ(1, CheckForServicePackUpdate_OnStop(&status));
  EXPECT_EQ(nullptr, status.refUserData());
  EXPECT_TRUE(g_bQuitServicePackUpdateCheck);
}

}  // namespace
}  // namespace oxtest
