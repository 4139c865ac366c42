#include "report/RunEstimate.h"

#include "document/BenchTables.h"
#include "engine/BenchPhase.h"

#include <algorithm>
#include <cmath>

namespace {

// The first change of second after nMs, where a phase begun then starts timing.
int64_t FloorDiv(int64_t n, int64_t d)
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

int64_t NextSecond(int64_t nMs)
{
    return (FloorDiv(nMs, 1000) + 1) * 1000;
}

}

void CRunEstimate::Begin(const RunPlan& plan, int64_t nNowMs, int64_t nCalendarOffsetMs)
{
    *this = CRunEstimate{};
    m_plan = plan;
    m_nCalendarOffsetMs = nCalendarOffsetMs;
    m_aDurationMs[0] = m_aDurationMs[1] = MinimumPhaseMs();
    m_nPhaseBeginMs = nNowMs;
}

void CRunEstimate::OnFillStep(int64_t nNowMs)
{
    if (m_bMeasuring)
        return;
    if (m_nFillStepsSeen++ == 0)
        m_nFirstFillStepMs = nNowMs;
    m_nLastFillStepMs = nNowMs;
}

void CRunEstimate::OnMeasuring(int64_t nNowMs)
{
    m_bMeasuring = true;
    m_nMeasureStartMs = nNowMs;
    m_nPass = 0;
    m_nPhase = 0;
    m_nPhaseBeginMs = nNowMs;
}

void CRunEstimate::OnPass(int64_t nNowMs)
{
    if (!m_bMeasuring)
        return;
    ++m_nPass;
    m_nPhase = 0;
    m_nPhaseBeginMs = nNowMs;
}

void CRunEstimate::OnPhaseEnd(int64_t nNowMs, uint64_t nBytesPerSecond)
{
    if (!m_bMeasuring)
        return;
    // What the phase took from its start; never less than the minimum, which
    // a clock that is not the phases' own could show.
    const int64_t nTook = nNowMs - NextSecond(m_nPhaseBeginMs);
    const int d = m_nPhase % 2;
    m_aDurationMs[d] = std::max(MinimumPhaseMs(), nTook);
    if (nBytesPerSecond > 0) {
        m_aBytesPerMs[d] = static_cast<double>(nBytesPerSecond) / 1000.0;
        // Waiting for the last requests, recording the phase, the message's
        // way to the window: the same again after each phase of this direction.
        m_aTailMs[d] = std::max<int64_t>(0, nTook - TimedMs(m_nPhase, m_aBytesPerMs[d]));
    }
    ++m_nPhase;
    m_nPhaseBeginMs = nNowMs;
}

double CRunEstimate::BytesPerMs(int nDirection) const
{
    if (m_aBytesPerMs[nDirection] > 0)
        return m_aBytesPerMs[nDirection];
    // Until a phase of the direction has measured, the other direction's
    // rate at the same sizes stands for it, and before that the fill's:
    // each step is posted before its buffer is written.
    if (m_aBytesPerMs[1 - nDirection] > 0)
        return m_aBytesPerMs[1 - nDirection];
    if (m_nFillStepsSeen < 2 || m_nLastFillStepMs <= m_nFirstFillStepMs)
        return 0;
    const double dBytes = static_cast<double>(m_plan.nFillStepBytes) * (m_nFillStepsSeen - 1);
    return dBytes / static_cast<double>(m_nLastFillStepMs - m_nFirstFillStepMs);
}

int64_t CRunEstimate::TimedMs(int nPhase, double dBytesPerMs) const
{
    const int64_t nMinimumMs = MinimumPhaseMs();
    const int nRow = std::clamp(m_plan.nFirstRow + nPhase / 2, 0, NUM_TRANSFER_SIZES - 1);
    const uint64_t nSize = g_TransferSizes[nRow].bytes;
    if (m_plan.nFileBytes == 0 || dBytesPerMs <= 0 || nSize == 0)
        return nMinimumMs;
    // The clock is read after every CLOCK_CHECKPOINT requests of a pass and
    // at its end; the phase ends at the first reading at or past the minimum.
    const uint64_t nRequests = (m_plan.nFileBytes + nSize - 1) / nSize;
    const double dRequestMs = static_cast<double>(nSize) / dBytesPerMs;
    const double dPassMs = static_cast<double>(nRequests) * dRequestMs;
    const double dMinimum = static_cast<double>(nMinimumMs);
    const double dPasses = std::floor(dMinimum / dPassMs);
    const double dInPass = dMinimum - dPasses * dPassMs;
    double dTimed = dPasses * dPassMs;
    if (dInPass > 0) {
        const double dCheckpoint = std::ceil(dInPass / (CLOCK_CHECKPOINT * dRequestMs));
        dTimed += dCheckpoint * CLOCK_CHECKPOINT < static_cast<double>(nRequests) ? dCheckpoint * CLOCK_CHECKPOINT * dRequestMs
                                                                                   : dPassMs;
    }
    return std::max(nMinimumMs, static_cast<int64_t>(std::llround(dTimed)));
}

int64_t CRunEstimate::Duration(int nPhase) const
{
    const int d = nPhase % 2;
    const double dBytesPerMs = BytesPerMs(d);
    if (m_plan.nFileBytes == 0 || dBytesPerMs <= 0)
        return m_aDurationMs[d];
    return TimedMs(nPhase, dBytesPerMs) + m_aTailMs[d];
}

int64_t CRunEstimate::EndOfRun(int nPhase, int64_t nBeginMs, int64_t nNowMs, int64_t nMeasureStartMs) const
{
    const int nPhases = 2 * m_plan.nSizes;
    if (nPhases <= 0)
        return nNowMs;
    // The phase under way ends when expected, or now if it is late; after
    // a pass's last phase the pass is over.
    int64_t nEnd = nNowMs;
    if (nPhase < nPhases) {
        nEnd = std::max(NextSecond(nBeginMs) + Duration(nPhase), nNowMs);
        for (int q = nPhase + 1; q < nPhases; ++q)
            nEnd = NextSecond(nEnd) + Duration(q);
    }
    // A continuous run starts another pass while its minutes have not
    // passed when one ends, counted in whole seconds of the calendar from
    // the second measuring began in; each pass adds a start per phase, each
    // a whole number of seconds after the one before.
    const int64_t nStartSecond = FloorDiv(nMeasureStartMs + m_nCalendarOffsetMs, 1000);
    const int64_t nRunEnd = (nStartSecond + m_plan.nRunMinutes * 60) * 1000 - m_nCalendarOffsetMs;
    if (m_plan.nRunMinutes > 0 && nEnd < nRunEnd) {
        int64_t nPassMs = 0;
        for (int q = 0; q < nPhases; ++q)
            nPassMs += Duration(q) / 1000 * 1000 + 1000;
        nEnd += (nRunEnd - nEnd + nPassMs - 1) / nPassMs * nPassMs;
    }
    return nEnd;
}

RunProgress CRunEstimate::At(int64_t nNowMs) const
{
    RunProgress progress;
    progress.nSizes = m_plan.nSizes;
    if (!m_bMeasuring) {
        progress.stage = RunStage::Filling;
        // The rate shows once a buffer has been written: each step is posted
        // before its buffer, so the last one seen is still being written.
        if (m_nFillStepsSeen < 2 || m_plan.nSizes <= 0)
            return progress;
        const int64_t nPerStep = (m_nLastFillStepMs - m_nFirstFillStepMs) / (m_nFillStepsSeen - 1);
        const int nStepsLeft = std::max(0, m_plan.nFillSteps - m_nFillStepsSeen + 1);
        const int64_t nFillEnd = std::max(m_nLastFillStepMs + nPerStep * nStepsLeft, nNowMs);
        progress.bTimeKnown = true;
        progress.nLeftMs = EndOfRun(0, nFillEnd, nNowMs, nFillEnd) - nNowMs;
        return progress;
    }
    const int nPhase = std::clamp(m_nPhase, 0, std::max(0, 2 * m_plan.nSizes - 1));
    const int nRow = std::clamp(m_plan.nFirstRow + nPhase / 2, 0, NUM_TRANSFER_SIZES - 1);
    progress.stage = nPhase % 2 == 0 ? RunStage::Writing : RunStage::Reading;
    progress.pszSize = g_TransferSizes[nRow].label;
    progress.nSize = nPhase / 2 + 1;
    progress.nPass = m_plan.nRunMinutes > 0 ? std::max(1, m_nPass) : 0;
    progress.bTimeKnown = m_plan.nSizes > 0;
    progress.nLeftMs = EndOfRun(m_nPhase, m_nPhaseBeginMs, nNowMs, m_nMeasureStartMs) - nNowMs;
    return progress;
}
