// A product instance of its own for each services test: a registry root, a
// home directory, a log folder, virtual time, and services that are real
// daemons (the test_service program) described in the instance's registry.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestInstance.h"

namespace oxtest {

struct ServiceSpec {
  std::string name;
  bool resident = true;
  std::string startCommand;
  std::string stopCommand;
  std::string pidFile;
  std::string statusCommand;
};

class ServiceTestEnvironment : public ::testing::Test {
 protected:
  static constexpr const char* kInstance = "Instance001";

  void SetUp() override;
  void TearDown() override;

  // The test_service program.
  static std::string ServiceProgram();

  // A service run by test_service: started as a daemon with a pid file in
  // the state folder, stopped by signal.
  ServiceSpec DaemonService(const std::string& name, bool resident = true) const;
  // Writes a service's description and appends it to the instance's list.
  void AddService(const ServiceSpec& spec);
  // Runs a service's start command now (the test_service daemon comes up).
  void StartNow(const ServiceSpec& spec);

  // Writes an executable script into the home directory.
  std::string WriteHomeScript(const std::string& name, const std::string& body) const;
  // Sets a registry value of the instance.
  void SetText(const char* key, const char* name, const std::string& value) const;
  void SetNumber(const char* key, const char* name, unsigned long value) const;

  std::string LogText() const;
  std::string EventsText() const;
  // Lines of the install log that hold text.
  int CountLogLines(const std::string& text) const;

  std::string root;
  std::string home;
  std::string logDir;
  std::string stateDir;

 private:
  std::unique_ptr<TestInstance> instance_;
  std::vector<std::string> names_;
  std::vector<std::string> pidFiles_;
};

}  // namespace oxtest
