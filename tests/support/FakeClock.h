#pragma once

#include "platform/Clock.h"

#include <cstdint>

// A clock that moves only when read: every Now() advances it by a fixed step,
// every CalendarSeconds() by its own step.
class CFakeClock final : public CClock
{
public:
    explicit CFakeClock(uint32_t nStepMs = 1, int64_t nCalendarStepSeconds = 0);
    ClockReading Now() override;
    int64_t CalendarSeconds() override;

    void SetStepMs(uint32_t nStepMs) { m_nStepMs = nStepMs; }
    void SetCalendarStepSeconds(int64_t nStep) { m_nCalendarStep = nStep; }
    void AdvanceMs(uint64_t nMs) { m_nNowMs += nMs; }
    void AdvanceCalendar(int64_t nSeconds) { m_nCalendar += nSeconds; }
    uint64_t NowMs() const { return m_nNowMs; }
    uint64_t Reads() const { return m_nReads; }

private:
    uint64_t m_nNowMs = 1'000'000;   // away from 0 so second changes are ordinary
    uint32_t m_nStepMs;
    int64_t m_nCalendar = 1'700'000'000;
    int64_t m_nCalendarStep;
    uint64_t m_nReads = 0;
};
