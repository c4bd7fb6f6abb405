// A registry root of its own for each test, and helpers to run code in a
// child process.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestInstance.h"

namespace oxtest {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A bare registry: no focus, no values written, real time.
    TestInstance::Options options;
    options.focus = false;
    options.virtualTime = false;
    options.registerHome = false;
    instance_ = std::make_unique<TestInstance>(options);
    root = instance_->registryRoot;
  }
  void TearDown() override { instance_.reset(); }

  // The values file of a key (path as stored, without encoding).
  std::string ValuesFile(const std::string& keyPath, const std::string& instance = "Instance001") {
    return root + "/" + instance + (keyPath.empty() ? "" : "/" + keyPath) + "/.values";
  }

  std::string root;

 private:
  std::unique_ptr<TestInstance> instance_;
};

// Runs body in a forked child and returns its exit status (body's result: 0
// for true, 1 for false; 2 and up for a crash or signal). The child leaves
// with _exit so the parent's clean-up handlers do not run twice.
inline bool PathExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

inline int RunInChild(const std::function<bool()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body() ? 0 : 1);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 100;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 2;
}

}  // namespace oxtest
