#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "message/EntryGuard.h"
#include "platform/sys/OxException.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(EntryGuardTest, EveryKindOfThrowBecomesTheFailureResult) {
  std::string logs = oxtest::MakeTempDir("guard-log");
  setenv("OX_LOG_DIR", logs.c_str(), 1);
  const struct {
    const char* kind;
    void (*thrower)();
    const char* logged;
  } cases[] = {
      {"service", [] { throw OxException("registry gone"); }, "service exception: registry gone"},
      {"memory", [] { throw std::bad_alloc(); }, "out of memory"},
      {"standard", [] { throw std::runtime_error("broken"); }, "exception: broken"},
      {"text", [] { throw "plain text"; }, "exception: plain text"},
      {"string", [] { throw std::string("a string"); }, "exception: a string"},
      {"other", [] { throw 42; }, "unknown exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    int result = oxguard::Guarded("GuardedEntry", -7, [&] {
      c.thrower();
      return 0;
    });
    EXPECT_EQ(-7, result);
    std::string log = oxtest::ReadFile(logs + "/OxInstallClient.log");
    EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
  }
  unsetenv("OX_LOG_DIR");
}

TEST(EntryGuardTest, ResultOfWorkPassesThrough) {
  EXPECT_EQ(5, oxguard::Guarded("GuardedEntry", -1, [] { return 5; }));
  bool ran = false;
  oxguard::GuardedVoid("GuardedEntry", [&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace
