#pragma once

#include "document/PhaseDetail.h"
#include "engine/LatencyHistogram.h"
#include "engine/LiveCourse.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The percentiles of a histogram.
LatencySummary SummaryOf(const CLatencyHistogram& histogram);

// The intervals a phase is cut into: 100 ms, or longer for long phases, so
// that a phase keeps at most MAX_PHASE_INTERVALS of them.
constexpr uint32_t MAX_PHASE_INTERVALS = 3000;
uint32_t IntervalMsFor(uint32_t nPhaseSeconds);

// What the requests of one phase did: every request's latency, the phase's
// course in intervals and the longest time nothing completed. Everything is
// allocated by Start, before the phase; Record neither allocates nor reads
// the clock (it is given the times the queue read).
class CPhaseRecorder
{
public:
    // From nStartNs on (the clock of the requests' times) for a phase of
    // nPhaseSeconds.
    void Start(int64_t nStartNs, uint32_t nPhaseSeconds);
    // Complete intervals are handed to live as the phase goes on (null: to
    // nobody).
    void SetLive(CLiveCourse* pLive) { m_pLive = pLive; }
    // A request that was not timed (0 for both times) counts in the
    // interval of the last time known.
    void Record(int64_t nIssueNs, int64_t nCompleteNs, uint64_t nBytes)
    {
        if (nIssueNs == 0 || nCompleteNs == 0) {
            // Kept aside until the next time is known: two additions.
            m_nPendingBytes += nBytes;
            ++m_nPendingCount;
            return;
        }
        FlushPending();
        const uint64_t nNs = nCompleteNs > nIssueNs ? static_cast<uint64_t>(nCompleteNs - nIssueNs) : 0;
        m_histogram.Record(nNs);
        if (nCompleteNs - m_nLastCompleteNs > m_nLongestGapNs)
            m_nLongestGapNs = nCompleteNs - m_nLastCompleteNs;
        if (nCompleteNs > m_nLastCompleteNs)
            m_nLastCompleteNs = nCompleteNs;
        if (m_intervals.empty())
            return;
        // Most completions fall in the interval of the one before: no
        // division. Those after the phase's end (waited for at its end)
        // count in its last interval.
        if (nCompleteNs < m_nCurrentFromNs || nCompleteNs >= m_nCurrentToNs)
            FindInterval(nCompleteNs);
        PhaseInterval& interval = m_intervals[m_nCurrent];
        interval.nBytes += nBytes;
        ++interval.nCount;
        ++interval.nTimed;
        interval.nLatencySumNs += nNs;
        if (nNs > interval.nLatencyMaxNs)
            interval.nLatencyMaxNs = nNs;
    }
    // The phase ended at nEndNs: its intervals end there, and the time since
    // the last completion counts as a gap too.
    void Finish(int64_t nEndNs);

    const CLatencyHistogram& Histogram() const { return m_histogram; }
    const std::vector<PhaseInterval>& Intervals() const { return m_intervals; }
    uint32_t IntervalMs() const { return static_cast<uint32_t>(m_nIntervalNs / 1'000'000); }
    // Where the phase's first interval starts.
    int64_t StartNs() const { return m_nStartNs; }
    // The longest time in the phase in which no request completed.
    int64_t LongestGapNs() const { return m_nLongestGapNs; }

private:
    // Makes the interval of nAt the current one.
    void FindInterval(int64_t nAt);
    // The untimed requests since the last timed one go into the current interval.
    void FlushPending();

    CLatencyHistogram m_histogram;
    std::vector<PhaseInterval> m_intervals;
    int64_t m_nStartNs = 0;
    uint64_t m_nIntervalNs = 100'000'000;
    int64_t m_nLastCompleteNs = 0;
    int64_t m_nLongestGapNs = 0;
    // The interval the last completion fell in, and its times.
    size_t m_nCurrent = 0;
    int64_t m_nCurrentFromNs = 0;
    int64_t m_nCurrentToNs = 0;
    uint64_t m_nPendingBytes = 0;
    uint32_t m_nPendingCount = 0;
    CLiveCourse* m_pLive = nullptr;
};
