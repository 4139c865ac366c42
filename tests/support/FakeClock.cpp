/*
 * Each Now() adds the step to a millisecond count and splits that count: 1,000,250 ms reads as
 * 1000 s and 250 ms.
 */
#include "tests/support/FakeClock.h"

CFakeClock::CFakeClock(uint32_t nStepMs, int64_t nCalendarStepSeconds)
    : m_nStepMs(nStepMs), m_nCalendarStep(nCalendarStepSeconds)
{
}

ClockReading CFakeClock::Now()
{
    ++m_nReads;
    m_nNowMs += m_nStepMs;
    return {static_cast<int64_t>(m_nNowMs / 1000), static_cast<uint32_t>(m_nNowMs % 1000)};
}

int64_t CFakeClock::CalendarSeconds()
{
    m_nCalendar += m_nCalendarStep;
    return m_nCalendar;
}
