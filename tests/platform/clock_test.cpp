#include <gtest/gtest.h>

#include "platform/sys/OxClock.h"
#include "platform/sys/OxClockTestHooks.h"

namespace {

class VirtualClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oxclock::UseVirtualTime(true);
    oxclock::ResetSleepStatistics();
  }
  void TearDown() override {
    oxclock::SetSleepObserver({});
    oxclock::UseVirtualTime(false);
  }
};

TEST_F(VirtualClockTest, SleepAdvancesBothClocksWithoutWaiting) {
  const int64_t mono = oxclock::MonotonicMilliseconds();
  const int64_t wall = oxclock::WallSeconds();
  oxclock::SleepMilliseconds(30 * 60 * 1000);  // half an hour
  EXPECT_EQ(oxclock::MonotonicMilliseconds() - mono, 30 * 60 * 1000);
  EXPECT_GE(oxclock::WallSeconds() - wall, 30 * 60 - 1);
  EXPECT_EQ(oxclock::SleepCount(), 1);
  EXPECT_EQ(oxclock::SleptMilliseconds(), 30 * 60 * 1000);
}

TEST_F(VirtualClockTest, ObserverSeesEverySleepIncludingTheLegacyCall) {
  std::vector<int64_t> seen;
  oxclock::SetSleepObserver([&](int64_t ms) { seen.push_back(ms); });
  RYSLEEP_InTeRnAl(30000, __FILE__, __LINE__);
  // A negative request still reaches the observer, but as 0: the list ends up {30000, 0}, not
  // {30000, -5}.
  oxclock::SleepMilliseconds(-5);
  EXPECT_EQ(seen, (std::vector<int64_t>{30000, 0}));
}

TEST(RealClockTest, ShortSleepReallyWaits) {
  ASSERT_FALSE(oxclock::IsVirtualTime());
  const int64_t before = oxclock::MonotonicMilliseconds();
  oxclock::SleepMilliseconds(20);
  EXPECT_GE(oxclock::MonotonicMilliseconds() - before, 20);
}

}  // namespace
