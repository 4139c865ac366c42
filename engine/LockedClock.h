#pragma once

#include "platform/base/Clock.h"

#include <mutex>

// A clock that several workers read at once: each reading is taken alone.
// The phases read it once per thousand requests, so the lock costs nothing
// that shows, and clocks that are not safe across threads (tests' fake
// clocks) still are.
class CLockedClock final : public CClock
{
public:
    explicit CLockedClock(CClock& clock) : m_clock(clock) {}
    ClockReading Now() override
    {
        std::lock_guard lock(m_mutex);
        return m_clock.Now();
    }
    int64_t CalendarSeconds() override
    {
        std::lock_guard lock(m_mutex);
        return m_clock.CalendarSeconds();
    }
    int64_t CalendarMilliseconds() override
    {
        std::lock_guard lock(m_mutex);
        return m_clock.CalendarMilliseconds();
    }
    // Unlocked: a sleeping reader must not hold the others up.
    void SleepUntil(int64_t nSeconds, uint32_t nMilliseconds) override { m_clock.SleepUntil(nSeconds, nMilliseconds); }

private:
    CClock& m_clock;
    std::mutex m_mutex;
};
