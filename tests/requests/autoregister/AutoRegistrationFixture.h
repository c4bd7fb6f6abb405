// A pre-imaged client for the auto-registration driver and its tasks: the
// transport instance (registry, log, loopback Velmor on demand) with a home
// holding the pre-image request and a registration helper, virtual time, and
// the driver's outside calls recorded.
//
// The driver's latched type and the task's attempt count live for the whole
// process, so every scenario that calls them runs in a child process of its
// own (InChild), which starts from the untouched state of this one.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/sys/OxClock.h"
#include "platform/sys/OxClockTestHooks.h"
#include "requests/autoregister/AutoRegistration.h"
#include "requests/autoregister/DriverCalls.h"
#include "tests/requests/transport/TransportTestInstance.h"

namespace oxtest {

// What the scripted outside calls saw in this (child) process.
inline std::string& CallTrace() {
  static std::string trace;
  return trace;
}

class AutoRegistrationFixture : public TransportTestInstance {
 protected:
  void SetUp() override {
    TransportTestInstance::SetUp();
    home = root + "/home";
    preImage = home + "/temp/PreImageModeFile.xml";
    argsFile = root + "/helper.args";
    MakeDirectory(home + "/temp");
    SetRegistryString("EventManager", "dEVLOGDIR", root + "/log");
    SetRegistryNumber("Base", "nPLATTYPE", 4);
    SetRegistryString("", "sPhysicalNodeName", "c1");
    SetRegistryString("Machines/c1", "sHOSTNAME", "c1.example");
    saved = oxautoreg::Calls();
    auto& calls = oxautoreg::Calls();
    calls.checkTunnelToConnect = [this](const char*, bool) {
      CallTrace() += "tunnel;";
      return tunnelOpen;
    };
    calls.sendUpdateVersionToVL = [](bool async, const char*) {
      CallTrace() += async ? "version async;" : "version;";
      return true;
    };
    oxclock::UseVirtualTime(true);
  }
  void TearDown() override {
    oxclock::UseVirtualTime(false);
    oxautoreg::Calls() = saved;
    TransportTestInstance::TearDown();
  }

  // Runs body in a child process and returns what it returned.
  static std::string InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      const std::string out = body();
      std::size_t done = 0;
      while (done < out.size()) {
        const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : out + " [child failed]";
  }

  void Registered(bool registered) {
    SetRegistryNumber("Session", "nChatterFlag", registered ? 0 : 1);
  }
  void WritePreImage(const std::string& xml =
                         "<OXInstallManager_ClientSetup operationType=\"0\" "
                         "requestType=\"1\" Focus=\"Instance001\"/>") {
    ASSERT_TRUE(WriteFile(preImage, xml, 0600));
  }
  // A helper that records its arguments, one a line, and writes answer to
  // its "-output" file.
  void WriteRecordingHelper(const std::string& answer = kGoodAnswer) {
    ASSERT_TRUE(WriteFile(root + "/answer.xml", answer));
    ASSERT_TRUE(WriteFile(home + "/SIMCallWrapper",
                          "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile +
                              "'\nwhile [ $# -gt 0 ]; do\n  if [ \"$1\" = -output ]; then cp '" +
                              root + "/answer.xml' \"$2\"; fi\n  shift\ndone\n",
                          0755));
  }
  std::string HelperArgs() const { return ReadFile(argsFile); }

  std::string home, preImage, argsFile;
  bool tunnelOpen = true;
  oxautoreg::DriverCalls saved;
};

}  // namespace oxtest
