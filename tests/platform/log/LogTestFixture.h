// A fresh log folder per test, set through OX_LOG_DIR, and helpers to read
// the lines written there.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace oxlogtest {

class LogFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = oxtest::MakeTempDir("oxlog");
    ASSERT_FALSE(folder_.empty());
    setenv("OX_LOG_DIR", folder_.c_str(), 1);
    unsetenv("OX_LOG_LEVEL");
  }
  void TearDown() override {
    unsetenv("OX_LOG_DIR");
    unsetenv("OX_LOG_LEVEL");
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // The records of a file: a line starting with a tab continues the record
  // before it.
  std::vector<std::string> Records(const std::string& name) const {
    std::vector<std::string> records;
    std::istringstream in(oxtest::ReadFile(Path(name)));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '\t' && !records.empty()) {
        records.back() += "\n" + line;
      } else {
        records.push_back(line);
      }
    }
    return records;
  }

  std::string folder_;
};

}  // namespace oxlogtest
