/*
 * Serves a single CSystemClock, built on the first call and shared by every caller of
 * GetSystemClock.
 */
#include "platform/Clock.h"

#include <ctime>

namespace {
class CSystemClock final : public CClock
{
public:
    ClockReading Now() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // tv_nsec / 1,000,000 truncates to 0..999, so 999,999,999 ns reads as 999 ms.
        return {static_cast<int64_t>(ts.tv_sec), static_cast<uint32_t>(ts.tv_nsec / 1'000'000)};
    }
    int64_t CalendarSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }
};
}

CClock& GetSystemClock()
{
    static CSystemClock clock;
    return clock;
}
