// A temporary product instance for session tests: its own registry root,
// focus "Instance001", a file-transfer directory, the test authority's TLS
// files (so every session runs over TLS), and shortened session time-outs
// (restored afterwards).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "platform/session/SessionTimeouts.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestInstance.h"

namespace oxtest {

class SessionTestInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    TestInstance::Options options;
    options.virtualTime = false;
    options.registerTransferDir = true;
    instance_ = std::make_unique<TestInstance>(options);
    root = instance_->base;
    xferDir = instance_->transferDir;
    // 10 ms per session second: the 300 s default becomes 3 s.
    oxnet::SetSessionMillisecondsPerSecond(10);
  }
  void TearDown() override {
    oxnet::SetSessionMillisecondsPerSecond(0);
    instance_.reset();
  }

  void SetRegistryNumber(const char* key, const char* name, unsigned long value) {
    OXPlatformInfo registry;
    ASSERT_NE(0, registry.setNumber(key, name, value));
  }
  void SetRegistryString(const char* key, const char* name, const std::string& value) {
    OXPlatformInfo registry;
    ASSERT_NE(0, registry.setString(key, name, value.c_str(), value.size()));
  }
  static void MakeDirectory(const std::string& path) { ::mkdir(path.c_str(), 0755); }

  std::string root;
  std::string xferDir;

 private:
  std::unique_ptr<TestInstance> instance_;
};

}  // namespace oxtest
