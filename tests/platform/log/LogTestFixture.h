// A fresh log folder per test, set through OX_LOG_DIR, and helpers to read
// the lines written there.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"
#include "tests/support/TestInstance.h"

namespace oxlogtest {

class LogFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oxtest::TestInstance::Options options;
    options.focus = false;
    options.virtualTime = false;
    options.registerHome = false;
    instance_ = std::make_unique<oxtest::TestInstance>(options);
    folder_ = instance_->logDir;
  }
  void TearDown() override { instance_.reset(); }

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
  std::unique_ptr<oxtest::TestInstance> instance_;
};

}  // namespace oxlogtest
