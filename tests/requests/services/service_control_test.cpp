#include <gtest/gtest.h>

#include <string>

#include "platform/services/UXService.h"
#include "platform/sys/OxClock.h"
#include "platform/sys/OxClockTestHooks.h"
#include "requests/services/ServiceControl.h"
#include "tests/support/ServiceTestEnvironment.h"

namespace oxtest {
namespace {

using ServiceControlTest = ServiceTestEnvironment;

// Joined to the result code and text, a label ties a log line to the function that wrote it, so
// lines of a restart and of the stops it calls can be counted apart. One side of each join must be
// a std::string, as two char arrays cannot be added.
const char kStartLabel[] = "[bool StartPembroServices(const char*)] ";
const char kStopLabel[] = "[bool StopPembroServices(const char*)] ";
const char kRestartLabel[] = "[bool restartServices(const char*, bool)] ";

TEST_F(ServiceControlTest, StatusIsTheRunningShareOfResidentServices) {
  EXPECT_EQ(0, GetSvcStatus(kInstance)) << "no services at all";
  ServiceSpec specs[] = {DaemonService("a"), DaemonService("b"), DaemonService("c"),
                         DaemonService("d"), DaemonService("extra", false)};
  for (const ServiceSpec& s : specs) AddService(s);
  // Registered but not running also gives 0, so 0 does not tell an idle instance from an empty
  // one.
  EXPECT_EQ(0, GetSvcStatus(kInstance));
  // Three of the four resident services run; the running non-resident one
  // does not count.
  StartNow(specs[0]);
  StartNow(specs[1]);
  StartNow(specs[3]);
  StartNow(specs[4]);
  // 3 of 4 is 75. Counting "extra" as well would give 4 of 5, which is 80, so the number shows
  // that it is left out on both sides.
  EXPECT_EQ(75, GetSvcStatus(kInstance));
  StartNow(specs[2]);
  EXPECT_EQ(100, GetSvcStatus(kInstance));
}

// 100 / 3 is 33.3 and 200 / 3 is 66.7. The second value is the one that tells cutting off from
// rounding, which would give 67.
TEST_F(ServiceControlTest, StatusOfThreeServicesTruncates) {
  ServiceSpec specs[] = {DaemonService("a"), DaemonService("b"), DaemonService("c")};
  for (const ServiceSpec& s : specs) AddService(s);
  StartNow(specs[0]);
  EXPECT_EQ(33, GetSvcStatus(kInstance));
  StartNow(specs[1]);
  EXPECT_EQ(66, GetSvcStatus(kInstance));
}

// Both services run, yet the number of resident ones to divide by is zero; the status must then be
// 0.
TEST_F(ServiceControlTest, StatusWithoutResidentServicesIsZero) {
  ServiceSpec specs[] = {DaemonService("a", false), DaemonService("b", false)};
  for (const ServiceSpec& s : specs) {
    AddService(s);
    StartNow(s);
  }
  EXPECT_EQ(0, GetSvcStatus(kInstance));
}

TEST_F(ServiceControlTest, StartThatBringsEveryServiceUp) {
  for (const char* name : {"cvd", "evmgrc", "clmgr"}) AddService(DaemonService(name));
  EXPECT_TRUE(StartPembroServices(kInstance));
  EXPECT_EQ(100, GetSvcStatus(kInstance));
  // No sleep at all: the status is looked at once before the first wait.
  EXPECT_EQ(0, oxclock::SleepCount());
  const std::string log = LogText();
  for (const char* line : {"0 Start all services", "0 Check service status",
                           "0 All the services have started in the given time"}) {
    EXPECT_NE(std::string::npos, log.find(kStartLabel + std::string(line))) << line;
  }
}

TEST_F(ServiceControlTest, StartThatNeverCompletesStillCountsAsStarted) {
  AddService(DaemonService("cvd"));
  ServiceSpec lazy = DaemonService("lazy");
  // The start command succeeds but the service never comes up.
  lazy.startCommand = ServiceProgram() + " noop";
  AddService(lazy);
  const int64_t before = oxclock::MonotonicMilliseconds();
  // True although "lazy" is down: the result reports that the start commands were accepted, and
  // the timeout shows only in the log.
  EXPECT_TRUE(StartPembroServices(kInstance));
  const int64_t waited = oxclock::MonotonicMilliseconds() - before;
  // A look every second until the minute is over.
  EXPECT_EQ(60, oxclock::SleepCount());
  // 60 sleeps of one second make 60000 ms. The upper bound leaves less than one more sleep of
  // room.
  EXPECT_GE(waited, 60000);
  EXPECT_LT(waited, 61000);
  EXPECT_EQ(1, CountLogLines(kStartLabel +
                             std::string("0 All the services have not started in the given time")));
  // "cvd" runs and "lazy" does not: 1 of 2.
  EXPECT_EQ(50, GetSvcStatus(kInstance));
}

TEST_F(ServiceControlTest, StartStopsPollingOnceAllRun) {
  AddService(DaemonService("cvd"));
  ServiceSpec late = DaemonService("late");
  late.startCommand = ServiceProgram() + " noop";
  AddService(late);
  // The late service comes up while the caller waits its third second.
  oxclock::SetSleepObserver([&](int64_t) {
    // SleepCount already includes the sleep being observed, so this fires in the third one and the
    // next look finds both services up. The service is built anew because the copy in late carries
    // the command that does nothing.
    if (oxclock::SleepCount() == 3) StartNow(DaemonService("late"));
  });
  EXPECT_TRUE(StartPembroServices(kInstance));
  EXPECT_EQ(3, oxclock::SleepCount());
  EXPECT_EQ(1, CountLogLines("All the services have started in the given time"));
}

TEST_F(ServiceControlTest, StartRefusedByTheControllerIsFalse) {
  ServiceSpec broken = DaemonService("broken");
  broken.startCommand = ServiceProgram() + " fail \"disk full\"";
  AddService(broken);
  // Unlike a service that stays down, a start command that fails makes the whole start false, and
  // the wait for the status is skipped: no sleep and no "Check service status" line.
  EXPECT_FALSE(StartPembroServices(kInstance));
  EXPECT_EQ(0, oxclock::SleepCount());
  EXPECT_EQ(1, CountLogLines(kStartLabel + std::string("-1 Exception: Could not start all "
                                                       "services of instance \"Instance001\"")));
  EXPECT_EQ(1, CountLogLines("disk full"));
  EXPECT_EQ(0, CountLogLines("Check service status"));
}

TEST_F(ServiceControlTest, StopStopsAndReportsFailure) {
  const ServiceSpec svc = DaemonService("cvd");
  AddService(svc);
  StartNow(svc);
  EXPECT_TRUE(StopPembroServices(kInstance));
  EXPECT_FALSE(UXService("cvd", kInstance).isRunning());
  // A successful stop logs nothing, so the line counted below can only come from the failing stop.
  EXPECT_EQ("", LogText());

  // The exception for an unknown instance does not reach the caller; it becomes a log line and a
  // false result.
  EXPECT_FALSE(StopPembroServices("Instance404"));
  EXPECT_EQ(1, CountLogLines(kStopLabel + std::string("-1 Exception: Cannot stop services: "
                                                      "instance \"Instance404\" has no services "
                                                      "configured")));
}

TEST_F(ServiceControlTest, RestartWithAStopThatAlwaysFails) {
  ServiceSpec stubborn = DaemonService("stubborn");
  stubborn.stopCommand = ServiceProgram() + " fail \"will not stop\"";
  AddService(stubborn);
  StartNow(stubborn);
  EXPECT_FALSE(restartServices(kInstance, true));
  // 120000 ms over 12 sleeps is 10 seconds each. The 12 stop failures counted below match the
  // sleeps, so the last failed attempt is followed by a wait too.
  EXPECT_EQ(12, oxclock::SleepCount());
  EXPECT_EQ(120000, oxclock::SleptMilliseconds());
  // Three retry lines for twelve attempts: the retry is not logged each time, while the stop's own
  // failure is.
  EXPECT_EQ(3, CountLogLines(kRestartLabel +
                             std::string("-1 Retrying to stop services for Firewall info update")));
  EXPECT_EQ(12, CountLogLines(kStopLabel + std::string("-1 Exception: ")));
  const std::string final = kRestartLabel + std::string(
                                                "-1 Failed to stop services for Firewall info "
                                                "update with error code [-1]");
  EXPECT_EQ(1, CountLogLines(final));
  // The final line comes last.
  const std::string log = LogText();
  // final begins with the restart label, so the two searches meet at one position only if no later
  // line carries that label.
  EXPECT_EQ(log.rfind(final), log.rfind(kRestartLabel));
}

TEST_F(ServiceControlTest, RestartStartSucceedsOnALaterAttempt) {
  ServiceSpec svc = DaemonService("cvd");
  // Copied before the start command is replaced, to keep the command that works for the observer
  // below.
  const ServiceSpec working = svc;
  svc.startCommand = ServiceProgram() + " fail \"not yet\"";
  AddService(svc);
  // The start works from the third attempt on.
  oxclock::SetSleepObserver([&](int64_t) {
    // Attempts one and two fail and are each followed by a sleep. The second sleep puts the
    // working command into the registry, where attempt three picks it up, so the count stays at 2.
    if (oxclock::SleepCount() == 2) SetText("Services/cvd", "sStartCommand", working.startCommand);
  });
  EXPECT_TRUE(restartServices(kInstance, false));
  EXPECT_EQ(2, oxclock::SleepCount());
  EXPECT_EQ(1, CountLogLines("Retrying to start services for Firewall info update"));
  EXPECT_EQ(0, CountLogLines("Failed to start services"));
  EXPECT_EQ(100, GetSvcStatus(kInstance));
}

TEST_F(ServiceControlTest, RestartStopOfRunningServicesSucceedsAtOnce) {
  const ServiceSpec svc = DaemonService("cvd");
  AddService(svc);
  StartNow(svc);
  EXPECT_TRUE(restartServices(kInstance, true));
  EXPECT_EQ(0, oxclock::SleepCount());
  // With true the function only stops: nothing is started again, so the status is 0 afterwards.
  EXPECT_EQ(0, GetSvcStatus(kInstance));
}

TEST_F(ServiceControlTest, RestartEndsOnAnUnexpectedException) {
  ServiceSpec stubborn = DaemonService("stubborn");
  stubborn.stopCommand = ServiceProgram() + " fail x";
  AddService(stubborn);
  StartNow(stubborn);
  // The exception comes out of the sleep, not out of a stop, so it ends the retries after one wait
  // instead of twelve, and the usual final failure line is not written.
  oxclock::SetSleepObserver([](int64_t) { throw std::runtime_error("interrupted"); });
  EXPECT_FALSE(restartServices(kInstance, true));
  EXPECT_EQ(1, oxclock::SleepCount());
  EXPECT_EQ(1, CountLogLines(kRestartLabel + std::string("-1 Exception caught while performing "
                                                         "requested operation")));
  EXPECT_EQ(0, CountLogLines("Failed to stop services"));
}

}  // namespace
}  // namespace oxtest
