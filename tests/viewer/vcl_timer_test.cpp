// The timer layer keeps the class library's meaning of interval and enabling.
#include <limits>

#include "platform/vcl_timer.h"
#include "window_fixture.h"

namespace ebook {
namespace {

TEST(VclTimerTest, FiresEveryIntervalWhileEnabled) {
  VclTimer timer;
  int fired = 0;
  timer.OnTimer = [&] { ++fired; };
  EXPECT_EQ(timer.interval(), 1000u);
  timer.setInterval(20);
  timer.setEnabled(true);
  EXPECT_TRUE(WaitUntil([&] { return fired >= 2; }, 5000));
  timer.setEnabled(false);
  const int stopped_at = fired;
  Pump(100);
  EXPECT_EQ(fired, stopped_at);
}

TEST(VclTimerTest, IntervalZeroOrPastThePlatformRangeNeverFires) {
  for (uint32_t interval : {0u, static_cast<uint32_t>(std::numeric_limits<int>::max()) + 1u,
                            std::numeric_limits<uint32_t>::max()}) {
    VclTimer timer;
    int fired = 0;
    timer.OnTimer = [&] { ++fired; };
    timer.setInterval(interval);
    timer.setEnabled(true);
    EXPECT_TRUE(timer.enabled());
    EXPECT_FALSE(timer.armed()) << interval;
    Pump(50);
    EXPECT_EQ(fired, 0) << interval;
  }
}

TEST(VclTimerTest, EnablingAnEnabledTimerKeepsItsCountdown) {
  VclTimer timer;
  timer.setInterval(5000);
  timer.setEnabled(true);
  Pump(300);
  timer.setEnabled(true);
  EXPECT_LE(timer.remaining(), 4800);
  // A new interval starts a new countdown.
  timer.setInterval(6000);
  EXPECT_GT(timer.remaining(), 5000);
  // So does enabling it again after a stop.
  timer.setEnabled(false);
  EXPECT_FALSE(timer.armed());
  timer.setEnabled(true);
  EXPECT_GT(timer.remaining(), 5000);
}

}  // namespace
}  // namespace ebook
