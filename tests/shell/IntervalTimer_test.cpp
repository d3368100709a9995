#include "shell/IntervalTimer.h"

#include <gtest/gtest.h>

#include <vector>

namespace murello {
namespace {

TEST(IntervalSeconds, IsHoursMinutesSecondsInWrappingArithmetic) {
    EXPECT_EQ(IntervalSeconds(0, 10, 0), 600u);
    EXPECT_EQ(IntervalSeconds(24, 60, 3600), 93600u);  // the dialog's largest: 26 hours
    EXPECT_EQ(IntervalSeconds(0, 0, 0), 0u);
    EXPECT_EQ(IntervalSeconds(-1, 0, 0), 4294963696u);  // a negative profile value: practically never
    EXPECT_EQ(IntervalSeconds(0, 0, -1), 4294967295u);
}

// The ticks (1-based) of the first `ticks` at which the interval is reached.
std::vector<int> Releases(std::int32_t h, std::int32_t m, std::int32_t s, int ticks) {
    IntervalTimer timer;
    timer.SetTimerId(IDT_INTERVAL);
    std::vector<int> at;
    for (int i = 1; i <= ticks; ++i) {
        if (timer.Count(IDT_INTERVAL, h, m, s)) {
            EXPECT_EQ(timer.ElapsedSeconds(), 0u);
            at.push_back(i);
        }
    }
    return at;
}

TEST(IntervalTimer, ReleasesAtMultiplesOfTheInterval) {
    EXPECT_EQ(Releases(0, 0, 5, 16), (std::vector<int>{5, 10, 15}));
    EXPECT_EQ(Releases(0, 0, 1, 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Releases(0, 0, 0, 3), (std::vector<int>{1, 2, 3}));  // 0 behaves as 1
}

TEST(IntervalTimer, OtherTimersAndAFailedTimerCountNothing) {
    IntervalTimer timer;
    timer.SetTimerId(IDT_INTERVAL);
    EXPECT_FALSE(timer.Count(IDT_INTERVAL + 1, 0, 0, 0));
    EXPECT_EQ(timer.ElapsedSeconds(), 0u);

    IntervalTimer failed;  // SetTimer gave 0: no id matches a real tick
    EXPECT_FALSE(failed.Count(IDT_INTERVAL, 0, 0, 0));
    EXPECT_EQ(failed.ElapsedSeconds(), 0u);
}

TEST(IntervalTimer, AShorterIntervalIsReachedAtTheNextTick) {
    IntervalTimer timer;
    timer.SetTimerId(IDT_INTERVAL);
    for (int i = 0; i < 50; ++i) {
        ASSERT_FALSE(timer.Count(IDT_INTERVAL, 0, 1, 0));
    }
    EXPECT_TRUE(timer.Count(IDT_INTERVAL, 0, 0, 30));
    EXPECT_TRUE(timer.Count(IDT_INTERVAL, 0, 0, 1));
}

}  // namespace
}  // namespace murello
