#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/registry/OXPlatformInfo.h"
#include "platform/services/UXService.h"
#include "platform/sys/OxException.h"
#include "tests/support/ServiceTestEnvironment.h"
#include "tests/support/TestEnvironment.h"

namespace oxtest {
namespace {

class UXServiceTest : public ServiceTestEnvironment {
 protected:
  // Keeps the list order and any repeats, so one comparison checks order, content and the dropping
  // of duplicates.
  static std::vector<std::string> Names(const std::list<UXService>& services) {
    std::vector<std::string> names;
    for (const UXService& s : services) names.push_back(s.getName());
    return names;
  }

  // The message of the OxException that body throws ("" when none).
  template <typename Body>
  static std::string ThrownMessage(Body body) {
    // Only OxException is caught; an exception of another type passes through and fails the test
    // in gtest.
    try {
      body();
    } catch (const OxException& e) {
      return e.getMessage();
    }
    return std::string();
  }

  // F_OK asks only whether the path exists, not whether it can be read.
  bool PathExists(const std::string& path) const { return ::access(path.c_str(), F_OK) == 0; }
};

// A pid that belonged to a process which has ended and been reaped.
pid_t DeadPid() {
  pid_t pid = ::fork();
  // The child leaves with _exit so that it runs no exit handlers and flushes no stdio buffers
  // copied from the test process.
  if (pid == 0) ::_exit(0);
  // Until it is reaped, an ended child stays a zombie whose pid still answers kill(pid, 0), so the
  // wait has to come before the pid is returned.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST_F(UXServiceTest, ListKeepsOrderAndSkipsUnusableNames) {
  // The text splits into seven pieces: the blanks around names are trimmed, while the empty piece,
  // the second "cvd", "a/b" and ".." are dropped, which leaves three.
  SetText("Services", "sServiceNames", " cvd ,evmgrc,, cvd, a/b, .., ClMgrS ");
  EXPECT_EQ((std::vector<std::string>{"cvd", "evmgrc", "ClMgrS"}),
            Names(UXService::getAllServices(kInstance)));
  for (const UXService& s : UXService::getAllServices(kInstance)) {
    EXPECT_EQ(kInstance, s.getInstance());
  }
  // Listing gives an empty result for an unknown or malformed instance name, whereas starting or
  // stopping such an instance throws.
  EXPECT_TRUE(UXService::getAllServices("OtherInstance").empty());
  EXPECT_TRUE(UXService::getAllServices("bad/name").empty());
}

TEST_F(UXServiceTest, SetFocusStoresTheInstance) {
  UXService service("cvd", "");
  service.setFocus("Instance002");
  EXPECT_EQ("Instance002", service.getInstance());
  // Null is accepted and stored as an empty instance name.
  service.setFocus(nullptr);
  EXPECT_EQ("", service.getInstance());
}

TEST_F(UXServiceTest, RunningIsToldByPidFileOrStatusCommand) {
  const std::string pidFile = stateDir + "/svc.pid";
  const std::string livePid = std::to_string(::getpid()) + "\n";
  const std::string endedPid = std::to_string(DeadPid());
  struct Case {
    const char* what;
    bool writePidFile;
    std::string pidFileContents;
    bool usePidFile;
    std::string statusCommand;
    bool running;
  } cases[] = {
      {"live pid", true, livePid, true, "", true},
      {"pid of an ended process", true, endedPid, true, "", false},
      {"no pid file", false, "", true, "", false},
      {"empty pid file", true, "", true, "", false},
      {"not a number", true, "12ab\n", true, "", false},
      {"pid 0 would address a process group", true, "0\n", true, "", false},
      {"negative pid", true, "-1\n", true, "", false},
      {"pid file wins over a status command", false, "", true, "true", false},
      {"status command exits 0", false, "", false, "true", true},
      {"status command exits 1", false, "", false, "false", false},
      {"status command cannot run", false, "", false, stateDir + "/missing", false},
      {"no way to tell", false, "", false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(pidFile.c_str());
    if (c.writePidFile) {
      ASSERT_TRUE(WriteFile(pidFile, c.pidFileContents));
    }
    OXPlatformInfo registry(kInstance);
    (void)registry.delRegKey("Services/svc");  // absent before the first case
    if (c.usePidFile) SetText("Services/svc", "dPidFile", pidFile);
    if (!c.statusCommand.empty()) SetText("Services/svc", "sStatusCommand", c.statusCommand);
    EXPECT_EQ(c.running, UXService("svc", kInstance).isRunning());
  }
}

TEST_F(UXServiceTest, ResidentFlag) {
  // The flag must be set to a nonzero number in the service's own instance: 0, a missing key and
  // the same name under another instance all read as not resident.
  SetNumber("Services/a", "nResident", 1);
  SetNumber("Services/b", "nResident", 0);
  EXPECT_TRUE(UXService("a", kInstance).isResident());
  EXPECT_FALSE(UXService("b", kInstance).isResident());
  EXPECT_FALSE(UXService("missing", kInstance).isResident());
  EXPECT_FALSE(UXService("a", "OtherInstance").isResident());
}

TEST_F(UXServiceTest, StartAllStartsResidentServicesAndStopAllStopsEveryService) {
  const ServiceSpec first = DaemonService("first");
  const ServiceSpec second = DaemonService("second");
  // The false makes this service non-resident, so startAllServices has to pass it by.
  const ServiceSpec onDemand = DaemonService("ondemand", false);
  AddService(first);
  AddService(second);
  AddService(onDemand);

  UXService::startAllServices(kInstance);
  // There is no wait before this check, so startAllServices must not return until the daemons
  // count as running.
  EXPECT_TRUE(UXService("first", kInstance).isRunning());
  EXPECT_TRUE(UXService("second", kInstance).isRunning());
  EXPECT_FALSE(UXService("ondemand", kInstance).isRunning());

  // A second start leaves running services alone (test_service would
  // otherwise start another daemon over the same pid file).
  const std::string firstPid = ReadFile(first.pidFile);
  UXService::startAllServices(kInstance);
  EXPECT_EQ(firstPid, ReadFile(first.pidFile));

  // Started by hand so that stopAllServices is seen to stop a non-resident service too.
  StartNow(onDemand);
  ASSERT_TRUE(UXService("ondemand", kInstance).isRunning());
  UXService::stopAllServices(kInstance);
  for (const ServiceSpec& s : {first, second, onDemand}) {
    SCOPED_TRACE(s.name);
    EXPECT_FALSE(UXService(s.name, kInstance).isRunning());
    // A stale file holding an ended pid would also read as not running, so the removal of the file
    // is checked separately.
    EXPECT_FALSE(PathExists(s.pidFile));
  }
  // Nothing runs, so nothing is stopped and nothing fails.
  UXService::stopAllServices(kInstance);
}

TEST_F(UXServiceTest, FailedStartsAreAllNamedAndDoNotStopTheOthers) {
  ServiceSpec broken = DaemonService("broken");
  // The quotes keep the program path and the message as one argument each; the message must come
  // back in the error text along with exit status 3.
  broken.startCommand = "\"" + ServiceProgram() + "\" fail \"no licence for broken\"";
  ServiceSpec noCommand = DaemonService("nocommand");
  // A resident service without a start command has to be reported as a failure, not skipped.
  noCommand.startCommand.clear();
  const ServiceSpec good = DaemonService("good");
  AddService(broken);
  AddService(noCommand);
  AddService(good);

  // Both failures must arrive in a single exception, and "good", added after them, must still be
  // started.
  const std::string message = ThrownMessage([] { UXService::startAllServices(kInstance); });
  EXPECT_NE(std::string::npos, message.find("Could not start all services of instance "
                                            "\"Instance001\""))
      << message;
  EXPECT_NE(std::string::npos,
            message.find("service \"broken\": the start command \"" + ServiceProgram() +
                         "\" exited with status 3: no licence for broken"))
      << message;
  EXPECT_NE(std::string::npos, message.find("service \"nocommand\": no start command")) << message;
  EXPECT_EQ(std::string::npos, message.find("\"good\"")) << message;
  EXPECT_TRUE(UXService("good", kInstance).isRunning());
}

TEST_F(UXServiceTest, FailedStopThrows) {
  ServiceSpec stubborn = DaemonService("stubborn");
  // The program does not exist, so the failure is in launching the stop command, not in its exit
  // status.
  stubborn.stopCommand = stateDir + "/no-such-program";
  AddService(stubborn);
  // The service has to be running first, because stopAllServices leaves stopped services alone and
  // would not throw.
  StartNow(stubborn);
  const std::string message = ThrownMessage([] { UXService::stopAllServices(kInstance); });
  EXPECT_NE(std::string::npos, message.find("service \"stubborn\": the stop command \"" + stateDir +
                                            "/no-such-program\" could not be run"))
      << message;
}

TEST_F(UXServiceTest, UnusableInstancesThrow) {
  struct Case {
    const char* instance;
    const char* message;
  } cases[] = {
      {"Instance009", "Cannot start services: instance \"Instance009\" has no services configured"},
      {"../etc", "Cannot start services: \"../etc\" is not a valid instance name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instance);
    EXPECT_EQ(c.message, ThrownMessage([&] { UXService::startAllServices(c.instance); }));
    // The stop message differs from the start message in one word, so it is derived: "Cannot start
    // services" becomes "Cannot stop services".
    std::string stop = c.message;
    stop.replace(stop.find("start"), 5, "stop");
    EXPECT_EQ(stop, ThrownMessage([&] { UXService::stopAllServices(c.instance); }));
  }
}

TEST_F(UXServiceTest, CommandsAreNeverInterpretedByAShell) {
  ServiceSpec svc = DaemonService("svc");
  const std::string marker = stateDir + "/shell-ran";
  // A shell expands $(...) even inside double quotes, so running this command through one would
  // create the marker file. Passed on directly, the text reaches the program unchanged and
  // reappears in the error message.
  svc.startCommand = "\"" + ServiceProgram() + "\" fail \"$(touch " + marker + ");x\"";
  AddService(svc);
  const std::string message = ThrownMessage([] { UXService::startAllServices(kInstance); });
  EXPECT_NE(std::string::npos, message.find("$(touch " + marker + ");x")) << message;
  EXPECT_FALSE(PathExists(marker));
}

}  // namespace
}  // namespace oxtest
