#include "engine/PhaseRecorder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

LatencySummary SummaryOf(const CLatencyHistogram& histogram)
{
    LatencySummary summary;
    summary.nCount = histogram.Count();
    summary.nMeanNs = histogram.MeanNs();
    summary.nP50Ns = histogram.PercentileNs(0.50);
    summary.nP90Ns = histogram.PercentileNs(0.90);
    summary.nP99Ns = histogram.PercentileNs(0.99);
    summary.nP999Ns = histogram.PercentileNs(0.999);
    summary.nP9999Ns = histogram.PercentileNs(0.9999);
    summary.nMaxNs = histogram.MaxNs();
    return summary;
}

uint32_t IntervalMsFor(uint32_t nPhaseSeconds)
{
    // In whole tenths of a second, so that intervals are easy to read.
    const uint64_t nMs = static_cast<uint64_t>(nPhaseSeconds) * 1000;
    const uint64_t nTenths = (nMs + MAX_PHASE_INTERVALS * 100 - 1) / (MAX_PHASE_INTERVALS * 100);
    return static_cast<uint32_t>(nTenths < 1 ? 100 : nTenths * 100);
}

void CPhaseRecorder::Start(int64_t nStartNs, uint32_t nPhaseSeconds)
{
    m_histogram.Clear();
    m_nStartNs = nStartNs;
    m_nLastCompleteNs = nStartNs;
    m_nLongestGapNs = 0;
    m_nPendingBytes = 0;
    m_nPendingCount = 0;
    const uint32_t nIntervalMs = IntervalMsFor(nPhaseSeconds);
    m_nIntervalNs = static_cast<uint64_t>(nIntervalMs) * 1'000'000;
    // One more for the part of a second a phase runs over.
    m_intervals.assign(static_cast<size_t>(nPhaseSeconds) * 1000 / nIntervalMs + 1, PhaseInterval{});
    FindInterval(nStartNs);
}

void CPhaseRecorder::FindInterval(int64_t nAt)
{
    if (m_intervals.empty())
        return;
    // Before the start counts in the first, after the last in the last.
    const int64_t nSince = nAt > m_nStartNs ? nAt - m_nStartNs : 0;
    const size_t nLast = m_intervals.size() - 1;
    const uint64_t nIndex = std::min<uint64_t>(static_cast<uint64_t>(nSince) / m_nIntervalNs, nLast);
    const auto nIntervalNs = static_cast<int64_t>(m_nIntervalNs);
    m_nCurrent = static_cast<size_t>(nIndex);
    m_nCurrentFromNs = nIndex == 0 ? INT64_MIN : m_nStartNs + static_cast<int64_t>(nIndex) * nIntervalNs;
    m_nCurrentToNs = nIndex == nLast ? INT64_MAX : m_nStartNs + static_cast<int64_t>(nIndex + 1) * nIntervalNs;
    // Those before the current one are done (but for a completion timed out
    // of order now and then, which the phase's final course has).
    if (m_pLive)
        m_pLive->Publish(m_intervals.data(), m_nCurrent);
}

void CPhaseRecorder::FlushPending()
{
    if (m_nPendingCount != 0 && !m_intervals.empty()) {
        m_intervals[m_nCurrent].nBytes += m_nPendingBytes;
        m_intervals[m_nCurrent].nCount += m_nPendingCount;
    }
    m_nPendingBytes = 0;
    m_nPendingCount = 0;
}

void CPhaseRecorder::Finish(int64_t nEndNs)
{
    FlushPending();
    if (nEndNs - m_nLastCompleteNs > m_nLongestGapNs)
        m_nLongestGapNs = nEndNs - m_nLastCompleteNs;
    if (m_intervals.empty() || nEndNs <= m_nStartNs)
        return;
    // Intervals wholly after the end held nothing: gone.
    const auto nUsed = (static_cast<uint64_t>(nEndNs - m_nStartNs) + m_nIntervalNs - 1) / m_nIntervalNs;
    if (nUsed < m_intervals.size())
        m_intervals.resize(nUsed);
}
