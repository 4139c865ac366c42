/*
 * Backs CClock with POSIX clocks: the monotonic clock for phase readings and waits, so setting the
 * calendar never moves a phase; the real-time clock and time() for calendar values; and the thread
 * CPU clock for ThreadCpuNs. GetSystemClock hands out one process-wide instance.
 */
#include "platform/base/Clock.h"

#include <cerrno>
#include <ctime>

namespace {
class CSystemClock final : public CClock
{
public:
    ClockReading Now() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Nanoseconds truncate to milliseconds in 0..999, e.g. 1999999 ns gives 1 ms.
        return {static_cast<int64_t>(ts.tv_sec), static_cast<uint32_t>(ts.tv_nsec / 1'000'000)};
    }
    int64_t CalendarSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }
    int64_t CalendarMilliseconds() override
    {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
    }
    void SleepUntil(int64_t nSeconds, uint32_t nMilliseconds) override
    {
        // An absolute deadline on the clock Now() reads, so a reading already past returns at
        // once.
        const timespec until{static_cast<time_t>(nSeconds), static_cast<long>(nMilliseconds) * 1'000'000};
        // A signal handled meanwhile interrupts the wait; the same deadline
        // is waited for again.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
};
}

int64_t ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

CClock& GetSystemClock()
{
    // Built on the first call and shared by every caller after it.
    static CSystemClock clock;
    return clock;
}
