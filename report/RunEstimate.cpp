#include "report/RunEstimate.h"

#include "document/BenchTables.h"

#include <algorithm>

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

void CRunEstimate::OnPhaseEnd(int64_t nNowMs)
{
    if (!m_bMeasuring)
        return;
    // What the phase took from its start; never less than the minimum, which
    // a clock that is not the phases' own could show.
    const int64_t nTook = nNowMs - NextSecond(m_nPhaseBeginMs);
    m_aDurationMs[m_nPhase % 2] = std::max(MinimumPhaseMs(), nTook);
    ++m_nPhase;
    m_nPhaseBeginMs = nNowMs;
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
