// The operating-system type: asked once per process and kept, and the
// predicates over it. The kept type outlives a test, so every case runs in a
// process of its own (a death-test child that reports through its exit code).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "requests/queries/VelmorQueries.h"
#include "tests/requests/queries/QueryTestInstance.h"

namespace oxtest {
namespace {

using Predicate = int (*)(bool*);

struct NamedPredicate {
  const char* name;
  Predicate predicate;
};

const NamedPredicate kPredicates[] = {
    {"IsNAS", IsNAS},
    {"IsWindows", IsWindows},
    {"IsWindows2008OrHigher", IsWindows2008OrHigher},
    {"IsNetware", IsNetware},
    {"IsUnix", IsUnix},
    {"IsHP", IsHP},
    {"IsSolaris", IsSolaris},
    {"IsAIX", IsAIX},
    {"IsTRU64", IsTRU64},
    {"IsLinux", IsLinux},
    {"IsLinuxIA64", IsLinuxIA64},
    {"IsLinuxMainFrame", IsLinuxMainFrame},
};

// One letter per predicate above, in order: 1 = true.
struct Row {
  int osType;
  const char* truths;
};

const Row kRows[] = {
    {1, "100000000000"},  {12, "011000000000"}, {13, "010000000000"}, {19, "010000000000"},
    {20, "000000000000"}, {21, "000100000000"}, {31, "000010000000"}, {32, "000011000000"},
    {33, "000010100000"}, {34, "000010010000"}, {35, "000010001000"}, {50, "000010000100"},
    {51, "000010000110"}, {52, "000010000101"},
};

class OsTypeTest : public QueryTestInstance {
 protected:
  void SetUp() override {
    // A fresh process for each child: the kept type starts unread.
    savedStyle_ = ::testing::FLAGS_gtest_death_test_style;
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    QueryTestInstance::SetUp();
  }
  void TearDown() override {
    QueryTestInstance::TearDown();
    ::testing::FLAGS_gtest_death_test_style = savedStyle_;
  }

  // In the child: how many predicates disagree with the row (printed).
  int CheckRow(const Row& row) {
    if (!StartVelmor()) return 99;
    Answer(SIM_QUERY_OS_INFO, QueryAnswer("osType=\"" + std::to_string(row.osType) + "\""));
    int wrong = 0;
    for (size_t i = 0; i < sizeof kPredicates / sizeof kPredicates[0]; ++i) {
      bool out = !(row.truths[i] == '1');
      int result = kPredicates[i].predicate(&out);
      if (result != 0 || out != (row.truths[i] == '1')) {
        std::fprintf(stderr, "%s: result %d, %d for type %d\n", kPredicates[i].name, result, out,
                     row.osType);
        ++wrong;
      }
    }
    // Twelve predicates, one question.
    if (velmor->Requests().size() != 1) {
      std::fprintf(stderr, "%zu queries\n", velmor->Requests().size());
      ++wrong;
    }
    return wrong;
  }

  int CheckKeptType() {
    oxnet::SetSessionMillisecondsPerSecond(1);
    SetRegistryNumber("Session", "nOXDPORT",
                      static_cast<unsigned long>(UnusedLoopbackPort(LoopbackFamily::IPv4)));
    int wrong = 0;
    int type = 77;
    bool out = true;
    // No Velmor: the query fails, nothing is kept, the predicates say false.
    if (GetOSInfo(&type) != -1 || type != 77) ++wrong;
    if (IsWindows(&out) != -1 || out) ++wrong;
    if (!Logged("Failed to get client OS information in VL. Error code is missing")) ++wrong;
    if (!StartVelmor()) return 99;
    Answer(SIM_QUERY_OS_INFO, QueryAnswer("osType=\"51\""));
    if (GetOSInfo(&type) != 0 || type != 51) ++wrong;
    ClearLog();
    // The Velmor's answer changes; the kept type does not, and nobody asks.
    Answer(SIM_QUERY_OS_INFO, QueryAnswer("osType=\"12\""));
    type = 0;
    if (GetOSInfo(&type) != 0 || type != 51) ++wrong;
    if (velmor->Requests().size() != 1) ++wrong;
    if (Logged("Received a request to get client OS information")) ++wrong;
    if (wrong != 0) std::fprintf(stderr, "%d checks failed\n", wrong);
    return wrong;
  }

 private:
  std::string savedStyle_;
};

TEST_F(OsTypeTest, PredicatesOverTheOsTypes) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.osType);
    EXPECT_EXIT(::_exit(CheckRow(row)), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(OsTypeTest, TypeIsAskedUntilAnsweredThenKeptForTheProcess) {
  EXPECT_EXIT(::_exit(CheckKeptType()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace oxtest
