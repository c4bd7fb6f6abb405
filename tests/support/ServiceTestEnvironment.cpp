/*
 * Gives each test its own instance, describes services in that instance's registry and runs them
 * through their own command lines. A spec usually starts in DaemonService, which places its pid
 * file in the state folder made by SetUp; AddService then writes it to the registry and remembers
 * the pid file. TearDown signals the processes named in the remembered files before it drops the
 * instance.
 */
#include "tests/support/ServiceTestEnvironment.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/sys/OxClock.h"
#include "platform/sys/OxProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestInstance.h"

namespace oxtest {

void ServiceTestEnvironment::SetUp() {
  instance_ = std::make_unique<TestInstance>();
  root = instance_->registryRoot;
  home = instance_->home;
  logDir = instance_->logDir;
  stateDir = MakeTempDir("oxsvcstate");
  ASSERT_FALSE(stateDir.empty());
}

void ServiceTestEnvironment::TearDown() {
  // No daemon outlives its test.
  for (const std::string& pidFile : pidFiles_) {
    std::ifstream in(pidFile);
    long pid = 0;
    // A missing or unreadable file fails the extraction and is passed over. The check for a
    // positive number matters because kill treats 0 and negative values as process groups, and 0
    // would signal the test's own group.
    if (in >> pid && pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
  }
  instance_.reset();
}

std::string ServiceTestEnvironment::ServiceProgram() {
  return std::string(OX_TEST_BINARY_DIR) + "/test_service";
}

ServiceSpec ServiceTestEnvironment::DaemonService(const std::string& name, bool resident) const {
  ServiceSpec spec;
  spec.name = name;
  spec.resident = resident;
  // The name alone decides the path, so services within one test need different names: "a" gives
  // "a.pid" in the state folder.
  spec.pidFile = stateDir + "/" + name + ".pid";
  // Quoted, so the controller's argument splitting is part of every test.
  const std::string program = "\"" + ServiceProgram() + "\"";
  spec.startCommand = program + " start \"" + spec.pidFile + "\"";
  spec.stopCommand = program + " stop \"" + spec.pidFile + "\"";
  return spec;
}

void ServiceTestEnvironment::AddService(const ServiceSpec& spec) {
  const std::string key = "Services/" + spec.name;
  SetNumber(key.c_str(), "nResident", spec.resident ? 1 : 0);
  // An empty field writes no value at all, so a test can describe a service without, say, a stop
  // command by clearing it in the spec.
  if (!spec.startCommand.empty()) SetText(key.c_str(), "sStartCommand", spec.startCommand);
  if (!spec.stopCommand.empty()) SetText(key.c_str(), "sStopCommand", spec.stopCommand);
  if (!spec.pidFile.empty()) {
    SetText(key.c_str(), "dPidFile", spec.pidFile);
    pidFiles_.push_back(spec.pidFile);
  }
  if (!spec.statusCommand.empty()) SetText(key.c_str(), "sStatusCommand", spec.statusCommand);
  names_.push_back(spec.name);
  // The full list is rebuilt and overwritten on each call: adding "a" and then "b" leaves "a, b".
  // Adding the same name twice lists it twice.
  std::string list;
  for (const std::string& n : names_) list += (list.empty() ? "" : ", ") + n;
  SetText("Services", "sServiceNames", list);
}

// Does not remember the pid file; TearDown reaches this daemon only if the spec also went through
// AddService.
void ServiceTestEnvironment::StartNow(const ServiceSpec& spec) {
  std::string errors;
  ASSERT_EQ(0, OxProcess::system(spec.startCommand.c_str(), nullptr, &errors)) << errors;
}

std::string ServiceTestEnvironment::WriteHomeScript(const std::string& name,
                                                    const std::string& body) const {
  const std::string path = home + "/" + name;
  EXPECT_TRUE(WriteFile(path, "#!/bin/sh\n" + body, 0755));
  ::chmod(path.c_str(), 0755);
  return path;
}

// A failed ASSERT returns from this helper only, so the calling test continues with the failure
// recorded.
void ServiceTestEnvironment::SetText(const char* key, const char* name,
                                     const std::string& value) const {
  OXPlatformInfo registry(kInstance);
  ASSERT_NE(0, registry.setRegString(key, name, value.c_str())) << registry.getLastErrorMsg();
}

void ServiceTestEnvironment::SetNumber(const char* key, const char* name,
                                       unsigned long value) const {
  OXPlatformInfo registry(kInstance);
  ASSERT_NE(0, registry.setNumber(key, name, value)) << registry.getLastErrorMsg();
}

std::string ServiceTestEnvironment::LogText() const {
  return ReadFile(logDir + "/OxInstallClient.log");
}

std::string ServiceTestEnvironment::EventsText() const { return ReadFile(logDir + "/events.log"); }

// Counts a line once however often it holds the text; an empty text matches every line.
int ServiceTestEnvironment::CountLogLines(const std::string& text) const {
  std::istringstream in(LogText());
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.find(text) != std::string::npos) ++count;
  }
  return count;
}

}  // namespace oxtest
