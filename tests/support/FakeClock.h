#pragma once

#include "platform/base/Clock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// A clock that moves only when read: every Now() advances it by a fixed step,
// every CalendarSeconds() by its own step.
class CFakeClock final : public CClock
{
public:
    explicit CFakeClock(uint32_t nStepMs = 1, int64_t nCalendarStepSeconds = 0);
    ClockReading Now() override;
    int64_t CalendarSeconds() override;
    // Its time moves only when read: a sleep is only recorded.
    void SleepUntil(int64_t nSeconds, uint32_t nMilliseconds) override
    {
        m_sleeps.push_back({nSeconds, nMilliseconds});
    }
    const std::vector<ClockReading>& Sleeps() const { return m_sleeps; }

    void AdvanceMs(uint64_t nMs) { m_nNowMs += nMs; }
    void AdvanceCalendar(int64_t nSeconds) { m_nCalendar += nSeconds; }
    uint64_t Reads() const { return m_nReads; }

private:
    uint64_t m_nNowMs = 1'000'000;   // away from 0 so second changes are ordinary
    uint32_t m_nStepMs;
    int64_t m_nCalendar = 1'700'000'000;
    int64_t m_nCalendarStep;
    uint64_t m_nReads = 0;
    std::vector<ClockReading> m_sleeps;
};

// A fake clock whose readings a test can watch (or act on) as they are taken.
class CHookClock final : public CClock
{
public:
    explicit CHookClock(uint32_t nStepMs, int64_t nCalendarStep = 0) : m_fake(nStepMs, nCalendarStep) {}
    ClockReading Now() override
    {
        const ClockReading reading = m_fake.Now();
        if (m_onRead)
            m_onRead(reading);
        return reading;
    }
    int64_t CalendarSeconds() override { return m_fake.CalendarSeconds(); }
    void SleepUntil(int64_t nSeconds, uint32_t nMilliseconds) override { m_fake.SleepUntil(nSeconds, nMilliseconds); }
    void SetOnRead(std::function<void(const ClockReading&)> hook) { m_onRead = std::move(hook); }
    CFakeClock& Fake() { return m_fake; }

private:
    CFakeClock m_fake;
    std::function<void(const ClockReading&)> m_onRead;
};

// A clock that plays back given millisecond readings, then steps a second
// per reading: for clocks that misbehave.
class CScriptedClock final : public CClock
{
public:
    explicit CScriptedClock(std::vector<uint64_t> readingsMs) : m_readings(std::move(readingsMs)) {}
    ClockReading Now() override
    {
        m_nLastMs = m_nNext < m_readings.size() ? m_readings[m_nNext++] : m_nLastMs + 1000;
        return {static_cast<int64_t>(m_nLastMs / 1000), static_cast<uint32_t>(m_nLastMs % 1000)};
    }
    int64_t CalendarSeconds() override { return 1'700'000'000; }
    void SleepUntil(int64_t, uint32_t) override {}

private:
    std::vector<uint64_t> m_readings;
    size_t m_nNext = 0;
    uint64_t m_nLastMs = 0;
};
