// A temporary product instance for session tests: its own registry root,
// focus "Instance001", a file-transfer directory, and shortened session
// time-outs (restored afterwards).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "platform/net/SessionTimeouts.h"
#include "platform/registry/OXPI_Focus.h"
#include "platform/registry/OXPlatformInfo.h"
#include "tests/support/TestEnvironment.h"

namespace oxtest {

class SessionTestInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempDir("oxnet");
    ::setenv("OX_REGISTRY_ROOT", (root + "/registry").c_str(), 1);
    ::setenv("OX_LOG_DIR", (root + "/log").c_str(), 1);
    MakeDirectory(root + "/log");
    OXPI_Focus::setFocus("Instance001");
    xferDir = root + "/xfer";
    MakeDirectory(xferDir);
    OXPlatformInfo registry;
    ASSERT_NE(0, registry.setString("Session", "dFILEXFERDIR", xferDir.c_str(), xferDir.size()));
    // 10 ms per session second: the 300 s default becomes 3 s.
    oxnet::SetSessionMillisecondsPerSecond(10);
  }
  void TearDown() override { oxnet::SetSessionMillisecondsPerSecond(0); }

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
};

}  // namespace oxtest
