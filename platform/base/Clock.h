#pragma once

#include <cstdint>

// A reading of the phase clock: whole seconds and the milliseconds within.
struct ClockReading
{
    int64_t seconds;
    uint32_t milliseconds;   // 0..999
};

// The clocks a run reads. The engine takes one as a parameter so that tests
// can run a phase that "lasts four seconds" in milliseconds.
class CClock
{
public:
    virtual ~CClock() = default;
    // Monotonic: successive readings never go back.
    virtual ClockReading Now() = 0;
    // Calendar time in whole seconds since 1970, for the run's minutes.
    virtual int64_t CalendarSeconds() = 0;
    // The same calendar in milliseconds, for telling when a whole second of
    // it turns; a clock without them has its seconds turn on the second.
    virtual int64_t CalendarMilliseconds() { return CalendarSeconds() * 1000; }
    // Returns once Now() has reached that reading, at once when it has
    // passed: a wait that does not keep a core busy.
    virtual void SleepUntil(int64_t nSeconds, uint32_t nMilliseconds) = 0;
};

// CLOCK_MONOTONIC split into seconds and milliseconds; time() for the calendar.
CClock& GetSystemClock();

// The CPU time the calling thread has used, in nanoseconds.
int64_t ThreadCpuNs();
