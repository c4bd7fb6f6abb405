// A write that sets one value changes only that value's line of the text the
// writer keeps: over long random runs of every kind of change, the file on
// disk is after each step exactly what serialising the expected values
// gives, and a process that reads it afresh finds those values.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/RegistryReadCache.h"
#include "platform/registry/RegistryValueFile.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/DurableFileTestHooks.h"
#include "tests/platform/registry/RegistryFixture.h"

namespace oxtest {
namespace {

using oxregistry::RegValue;
using oxregistry::ValueType;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The values the key must hold, changed the way the registry documents:
// a set replaces the value of that name (ignoring case) in its place with
// the new spelling, or adds it last; a removal takes it out.
class Expected {
 public:
  void Set(const std::string& name, ValueType type, const std::string& text) {
    RegValue value;
    value.name = name;
    value.type = type;
    value.text = text;
    for (RegValue& v : values_) {
      if (SameName(v.name, name)) {
        v = value;
        return;
      }
    }
    values_.push_back(value);
  }
  bool Remove(const std::string& name) {
    for (size_t i = 0; i < values_.size(); ++i) {
      if (SameName(values_[i].name, name)) {
        values_.erase(values_.begin() + static_cast<long>(i));
        return true;
      }
    }
    return false;
  }
  const std::vector<RegValue>& values() const { return values_; }

 private:
  std::vector<RegValue> values_;
};

// Names of every kind: plain, ones needing escapes, bytes above ASCII.
const char* const kNames[] = {"sPlain",       "nCount",   "sWith\tTab", "sBack\\slash",
                              "sLine\nBreak", "sCtl\x01", "sDel\x7f",   "s\xc3\xa9t\xc3\xa9",
                              "dFolder",      "lBig",     "iSmall",     "s"};

std::string RandomCase(const std::string& name, std::mt19937& random) {
  std::string out = name;
  for (char& c : out) {
    if (random() % 3 == 0) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

// Texts empty, short and long, with every byte that takes an escape, NUL
// inside (never as trailing padding, which setString drops) and UTF-8.
std::string RandomText(std::mt19937& random) {
  static const char kBytes[] = {'a',    'b',    'Z',    ' ',  '0',    '\\',   '\t', '\n', '\r',
                                '\x01', '\x1f', '\x7f', '\0', '\xc3', '\xa9', '%',  '#'};
  const size_t lengths[] = {0, 1, 7, 8, 9, 30, 300};
  const size_t length = lengths[random() % (sizeof lengths / sizeof lengths[0])];
  std::string text;
  for (size_t i = 0; i < length; ++i) text.push_back(kBytes[random() % sizeof kBytes]);
  if (!text.empty() && text.back() == '\0') text.back() = 'z';
  return text;
}

// Fails every fsync: the durable write then fails after writing its
// temporary file, and the old file must stay as it was.
ssize_t RealWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FailingFsync(int) {
  errno = EIO;
  return -1;
}
const oxfile::testing::Calls kFailingFsync = {RealWrite, FailingFsync, ::rename};

// Reads a value of a key over and over on a thread of its own while it lives.
class Reader {
 public:
  explicit Reader(const std::string& key)
      : thread_([this, key] {
          OXPlatformInfo reg;
          std::string text;
          while (!stop_.load()) (void)reg.getString(key.c_str(), "sFirst", &text);
        }) {}
  ~Reader() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class RewriteTest : public RegistryTest {
 protected:
  void TearDown() override {
    oxfile::testing::SetCalls(nullptr);
    RegistryTest::TearDown();
  }

  // The file is the serialised expected values, and every value reads back
  // as expected, through this process's kept parse and (now and then) a
  // fresh process's.
  void Check(const std::string& key, const Expected& expected, bool freshProcess,
             const std::string& step) {
    const std::string written = oxregistry::SerialiseValues(expected.values());
    ASSERT_EQ(written, ReadFile(ValuesFile(key))) << step;
    OXPlatformInfo reg;
    EXPECT_TRUE(ReadsAll(reg, key, expected)) << step;
    if (freshProcess) {
      EXPECT_EQ(0, RunInChild([&] {
                  oxregistry::ClearReadCache();
                  OXPlatformInfo child;
                  return ReadsAll(child, key, expected);
                }))
          << step;
    }
  }

  // Every expected value reads back, looked up by its name in lower case.
  static bool ReadsAll(OXPlatformInfo& reg, const std::string& key, const Expected& expected) {
    for (const RegValue& v : expected.values()) {
      std::string lowered = v.name;
      for (char& c : lowered) c = Lower(c);
      std::string text;
      if (reg.getString(key.c_str(), lowered.c_str(), &text) != 1 || text != v.text) return false;
    }
    return true;
  }
};

TEST_F(RewriteTest, EveryStepWritesExactlyTheSerialisedValues) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string key = "Rewrite/Seed" + std::to_string(seed);
    const char* const kKey = key.c_str();
    OXPlatformInfo setup;
    std::mt19937 random(seed);
    Expected expected;
    ASSERT_EQ(1, setup.setRegString(kKey, "sFirst", "first"));
    expected.Set("sFirst", ValueType::kString, "first");

    // A reader of the key all along: a writer must never change a parse a
    // reader still holds. It stops for each check in a forked child (a child
    // of fork must not start beside other threads).
    std::unique_ptr<Reader> reader;
    for (int step = 0; step < 300; ++step) {
      if (reader == nullptr) reader = std::make_unique<Reader>(key);
      OXPlatformInfo reg;
      const std::string name =
          RandomCase(kNames[random() % (sizeof kNames / sizeof kNames[0])], random);
      const std::string label = "step " + std::to_string(step) + " name " + name;
      switch (random() % 10) {
        case 0:
        case 1:
        case 2: {
          const std::string text = RandomText(random);
          ASSERT_EQ(1, reg.setString(kKey, name.c_str(), text.data(), text.size())) << label;
          expected.Set(name, ValueType::kString, text);
          break;
        }
        case 3: {
          const std::string text = RandomText(random);
          ASSERT_EQ(1, reg.setDirectory(kKey, name.c_str(), text.data(), text.size())) << label;
          expected.Set(name, ValueType::kDirectory, text);
          break;
        }
        case 4: {
          const unsigned long number = random() % 3 == 0 ? 0 : random();
          ASSERT_EQ(1, reg.setNumber(kKey, name.c_str(), number)) << label;
          expected.Set(name, ValueType::kNumber, std::to_string(number));
          break;
        }
        case 5: {
          const int number = static_cast<int>(random() % 2000001) - 1000000;
          ASSERT_EQ(1, reg.setRegInt(kKey, name.c_str(), number)) << label;
          expected.Set(name, ValueType::kInt, std::to_string(number));
          const long long big = -static_cast<long long>(random()) * 1000003;
          ASSERT_EQ(1, reg.setLongLong(kKey, "lBig", big)) << label;
          expected.Set("lBig", ValueType::kInt64, std::to_string(big));
          break;
        }
        case 6: {
          const bool present = expected.Remove(name);
          EXPECT_EQ(present ? 1 : 0, reg.delRegField(kKey, name.c_str())) << label;
          break;
        }
        case 7:
          // A fresh process's view: nothing kept.
          oxregistry::ClearReadCache();
          break;
        case 8: {
          // Another writer replaces the file: what is kept here is stale.
          expected.Set(name, ValueType::kString, RandomText(random));
          const std::string temp = ValuesFile(kKey) + ".other";
          ASSERT_TRUE(WriteFile(temp, oxregistry::SerialiseValues(expected.values()), 0600));
          ASSERT_EQ(0, ::rename(temp.c_str(), ValuesFile(kKey).c_str()));
          break;
        }
        default: {
          // A write that fails leaves the file and what the next write
          // starts from as they were.
          oxfile::testing::SetCalls(&kFailingFsync);
          const std::string text = RandomText(random);
          EXPECT_EQ(0, reg.setString(kKey, name.c_str(), text.data(), text.size())) << label;
          oxfile::testing::SetCalls(nullptr);
          break;
        }
      }
      const bool freshProcess = step % 25 == 0;
      if (freshProcess) reader.reset();
      Check(key, expected, freshProcess, label);
      if (HasFatalFailure()) return;
    }
    reader.reset();
    Check(key, expected, true, "end");
  }
}

// A key of many values: setting values at its start, middle and end, to
// texts longer and shorter than before, moves the lines after them, and the
// file stays what serialising gives.
TEST_F(RewriteTest, LinesAfterAChangedOneMoveWithIt) {
  const std::string key = "Rewrite/Many";
  const char* const kKey = key.c_str();
  OXPlatformInfo reg;
  Expected expected;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "sValue" + std::to_string(i);
    const std::string text = "text " + std::to_string(i);
    ASSERT_EQ(1, reg.setRegString(kKey, name.c_str(), text.c_str()));
    expected.Set(name, ValueType::kString, text);
  }
  const struct {
    int at;
    const char* text;
  } cases[] = {{0, "a much longer text than the one before"},
               {0, ""},
               {100, "x\ty"},
               {199, "last\nline"},
               {100, "mid"},
               {1, "\\"},
               {199, ""},
               {198, "end of it all, long again"}};
  for (const auto& c : cases) {
    const std::string name = "SVALUE" + std::to_string(c.at);
    ASSERT_EQ(1, reg.setRegString(kKey, name.c_str(), c.text));
    expected.Set(name, ValueType::kString, c.text);
    ASSERT_EQ(oxregistry::SerialiseValues(expected.values()), ReadFile(ValuesFile(kKey)))
        << name << " = " << c.text;
  }
  Check(key, expected, true, "end");
}

}  // namespace
}  // namespace oxtest
