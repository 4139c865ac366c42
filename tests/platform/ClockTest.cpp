#include "platform/base/Clock.h"

#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

TEST(Clock, SystemClockNeverGoesBack)
{
    CClock& clock = GetSystemClock();
    ClockReading prev = clock.Now();
    for (int i = 0; i < 10000; ++i) {
        const ClockReading now = clock.Now();
        ASSERT_LT(now.milliseconds, 1000u);
        ASSERT_GE(now.seconds * 1000 + now.milliseconds, prev.seconds * 1000 + prev.milliseconds);
        prev = now;
    }
    EXPECT_GT(clock.CalendarSeconds(), 1'600'000'000);
}

// The wait before a phase: it returns only once the reading is reached (also
// with signals arriving meanwhile), and at once for a reading already past.
TEST(Clock, SystemClockSleepsUntilTheReadingAndNotForPastOnes)
{
    CClock& clock = GetSystemClock();
    const ClockReading now = clock.Now();
    const uint64_t nTargetMs = static_cast<uint64_t>(now.seconds) * 1000 + now.milliseconds + 30;
    clock.SleepUntil(static_cast<int64_t>(nTargetMs / 1000), static_cast<uint32_t>(nTargetMs % 1000));
    const ClockReading after = clock.Now();
    EXPECT_GE(static_cast<uint64_t>(after.seconds) * 1000 + after.milliseconds, nTargetMs);
    clock.SleepUntil(now.seconds - 5, 0);   // long past: returns at once
}

TEST(Clock, FakeClockMovesByItsStepOnEveryRead)
{
    CFakeClock clock(250);
    const ClockReading a = clock.Now();
    const ClockReading b = clock.Now();
    EXPECT_EQ((b.seconds * 1000 + b.milliseconds) - (a.seconds * 1000 + a.milliseconds), 250);
    EXPECT_EQ(clock.Reads(), 2u);
    clock.AdvanceMs(1000);
    EXPECT_EQ(clock.Now().seconds, b.seconds + 1);
}
