/*
 * Runs restartClientServices() against a shell script that takes the place of the instance's
 * Pembro command, and checks the return value, the log and the raised events. The script writes
 * its arguments to a file, so an empty file text means that the command was not run. Each test
 * first arranges the registry, the current instance and the script, since the call takes no
 * arguments and finds everything there. Failures are told apart by the text in the log's "Error
 * string" brackets.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "requests/services/ClientServicesRestart.h"
#include "tests/support/ServiceTestEnvironment.h"
#include "tests/support/TestEnvironment.h"

namespace oxtest {
namespace {

// The prefix of the function's log lines. It is joined to a std::string in the tests, as two
// character arrays cannot be added.
const char kLabel[] = "[int restartClientServices()] ";

class ClientRestartTest : public ServiceTestEnvironment {
 protected:
  // The base set-up comes first, as the path below is built on its state directory. Platform type
  // 4 makes this an ordinary client; a test for the management server adds bit 1.
  void SetUp() override {
    ServiceTestEnvironment::SetUp();
    argsFile = stateDir + "/pembro.args";
    SetText("", "sPhysicalNodeName", "c7");
    SetNumber("Base", "nPLATTYPE", 4);
  }
  // A restart command that records its arguments, one a line.
  void WritePembro(const std::string& tail) {
    // printf repeats its format for each argument, so an argument with spaces stays on one line.
    // The arguments are recorded before tail runs, and tail decides the exit status and any error
    // output.
    WriteHomeScript("Pembro", "printf '%s\\n' \"$@\" > '" + argsFile + "'\n" + tail);
  }
  std::string argsFile;
};

TEST_F(ClientRestartTest, RestartsTheCurrentInstanceAndRaisesTheInfoEvent) {
  WritePembro("exit 0\n");
  EXPECT_EQ(0, restartClientServices());
  EXPECT_EQ("-instance\nInstance001\nrestart\n", ReadFile(argsFile));
  EXPECT_EQ(1, CountLogLines(kLabel + std::string("0 Attempting service restart post name change "
                                                  "operation")));
  const std::string events = EventsText();
  EXPECT_NE(std::string::npos,
            events.find("INFO 0x44000119 The services of client c7 were restarted after a name "
                        "change."))
      << events;
  // Success raises the information event alone; the failure test checks the opposite.
  EXPECT_EQ(std::string::npos, events.find("CRITICAL"));
}

TEST_F(ClientRestartTest, FailedRestartRaisesTheCriticalEvent) {
  // What the command writes to its error output ends up between the brackets of the log line; the
  // exit status 4 is what makes the restart fail.
  WritePembro("echo 'cvd did not stop' >&2\nexit 4\n");
  EXPECT_EQ(-1, restartClientServices());
  EXPECT_EQ(
      1, CountLogLines(kLabel + std::string("-1 Failed to start services.Error string [cvd did not "
                                            "stop]")));
  const std::string events = EventsText();
  EXPECT_NE(std::string::npos,
            events.find("CRITICAL 0x440001C7 The services of client c7 could not be restarted"))
      << events;
  EXPECT_EQ(std::string::npos, events.find("INFO"));
}

TEST_F(ClientRestartTest, FailuresWithoutErrorOutputStillSayWhy) {
  // With no error output to quote, the reason is the exit status, or that the command could not be
  // run.
  struct Case {
    const char* what;
    bool writeScript;
    std::string expected;
  } cases[] = {
      {"silent non-zero exit", true, "Error string [exit status 9]"},
      {"no restart command", false, "Error string [Cannot run \"" + home + "/Pembro\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink((home + "/Pembro").c_str());
    // The script of the round before was just removed, so the second row really has no command to
    // run.
    if (c.writeScript) WritePembro("exit 9\n");
    EXPECT_EQ(-1, restartClientServices());
    EXPECT_EQ(1, CountLogLines(c.expected)) << LogText();
  }
}

TEST_F(ClientRestartTest, OnTheManagementServerNothingIsRun) {
  // The script would succeed if it were called, so only the platform check can keep the arguments
  // file from being written.
  WritePembro("exit 0\n");
  SetNumber("Base", "nPLATTYPE", 1 | 4);
  // Skipping the restart counts as success, and no event is raised.
  EXPECT_EQ(0, restartClientServices());
  EXPECT_EQ("", ReadFile(argsFile));
  EXPECT_EQ("", EventsText());
  EXPECT_EQ(
      1, CountLogLines(kLabel + std::string("0 Services will not be started as the platform is a "
                                            "VL.")));
}

TEST_F(ClientRestartTest, InstanceNameIsOneArgumentWhateverItHolds) {
  // A shell would split this at the space and run "touch x" as a second command. As one argument
  // it comes back whole on a single line.
  const std::string instance = "Inst 2; touch x";
  OXPI_Focus::setFocus(instance.c_str());
  {
    // The new instance has a registry of its own and needs a home directory there, or the restart
    // command would not be found.
    OXPlatformInfo registry(instance.c_str());
    ASSERT_NE(0, registry.setRegString("Base", "dBASEHOME", home.c_str()));
  }
  WritePembro("exit 0\n");
  EXPECT_EQ(0, restartClientServices());
  EXPECT_EQ("-instance\n" + instance + "\nrestart\n", ReadFile(argsFile));
}

TEST_F(ClientRestartTest, WithoutCurrentInstanceTheDefaultInstanceIsRestarted) {
  OXPI_Focus::setFocus("");
  WritePembro("exit 0\n");
  EXPECT_EQ(0, restartClientServices());
  // The command is still given an instance name; it is not called with an empty one.
  EXPECT_EQ("-instance\nInstance001\nrestart\n", ReadFile(argsFile));
}

TEST_F(ClientRestartTest, WithoutHomeDirectoryTheRestartFails) {
  OXPlatformInfo registry(kInstance);
  // delRegField returns non-zero when it succeeded.
  ASSERT_NE(0, registry.delRegField("Base", "dBASEHOME"));
  EXPECT_EQ(-1, restartClientServices());
  EXPECT_EQ(1, CountLogLines("Error string [The instance Instance001 has no home directory]"));
  // The critical event is raised even though no command could be started.
  EXPECT_NE(std::string::npos, EventsText().find("CRITICAL 0x440001C7"));
}

TEST_F(ClientRestartTest, WithoutPhysicalMachineTheEventNamesNoClient) {
  OXPlatformInfo registry(kInstance);
  ASSERT_NE(0, registry.delRegField("", "sPhysicalNodeName"));
  WritePembro("exit 0\n");
  EXPECT_EQ(0, restartClientServices());
  // The two spaces before "were" are where the name would stand. A missing name changes the text
  // only, not the restart or its result.
  EXPECT_NE(std::string::npos,
            EventsText().find("INFO 0x44000119 The services of client  were restarted"));
}

}  // namespace
}  // namespace oxtest
