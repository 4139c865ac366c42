#pragma once

#include "document/PhaseLength.h"
#include "report/ProgressText.h"

#include <cstdint>

// What a run will do, known at Start.
struct RunPlan
{
    int nFirstRow = 0;                               // the first transfer size's row
    int nSizes = 0;                                  // the sizes measured, each a write then a read phase
    int nFillSteps = 0;                              // the fill's steps: one per buffer written
    int64_t nRunMinutes = 0;                         // a continuous run's minutes; 0 for a single pass
    int64_t nPhaseSeconds = DEFAULT_PHASE_SECONDS;   // the shortest a phase lasts
    // The test file and what each fill step writes. With the file's size a
    // phase's length follows from the rate of its direction (see
    // CRunEstimate); 0: each phase is taken to last as long as the last one
    // of its direction did.
    uint64_t nFileBytes = 0;
    uint64_t nFillStepBytes = 0;
};

// The time a run has left, from what the worker reports and the clock: the
// fill's measured rate, then the phases still to run. Times are milliseconds
// of the clock the phases are aligned to, read on the window thread.
//
// A phase starts at the first change of second after it is begun and runs
// at least the plan's whole seconds; the next phase then waits for the next
// change of second. The worker reads the clock only at the end of each pass
// over the file and every CLOCK_CHECKPOINT requests, so on a device that
// takes a good part of those seconds for one pass (large requests, a slow
// device) a phase runs on to the end of the pass that crosses them: 5.1 s
// at 1.3 s a pass. That length is worked out for each size from the rate
// of its direction, the fill's rate until one is measured, plus what the
// last phase of that direction took after its timed part.
class CRunEstimate
{
public:
    // nCalendarOffsetMs: the calendar's milliseconds less the clock's. A
    // continuous run counts its minutes in whole seconds of the calendar.
    void Begin(const RunPlan& plan, int64_t nNowMs, int64_t nCalendarOffsetMs = 0);
    // A fill step is posted before each buffer is written.
    void OnFillStep(int64_t nNowMs);
    // The file is ready: the first pass begins.
    void OnMeasuring(int64_t nNowMs);
    // A pass begins (each pass clears the results first).
    void OnPass(int64_t nNowMs);
    // A phase has ended; the next one begins. nBytesPerSecond: its rate,
    // 0 when it measured none.
    void OnPhaseEnd(int64_t nNowMs, uint64_t nBytesPerSecond = 0);

    bool IsMeasuring() const { return m_bMeasuring; }
    // The phase under way in its pass, from 0: size nPhase / 2, the write on even.
    int Phase() const { return m_nPhase; }
    RunProgress At(int64_t nNowMs) const;

private:
    // When the phases from nPhase of the current pass on, and any passes a
    // continuous run adds, are expected to end if nPhase begins at nBeginMs.
    int64_t EndOfRun(int nPhase, int64_t nBeginMs, int64_t nNowMs, int64_t nMeasureStartMs) const;
    // From the change of second phase nPhase starts at to the step that says it ended.
    int64_t Duration(int nPhase) const;
    // The timed part of a phase of nPhase's size at dBytesPerMs.
    int64_t TimedMs(int nPhase, double dBytesPerMs) const;
    double BytesPerMs(int nDirection) const;
    int64_t MinimumPhaseMs() const { return m_plan.nPhaseSeconds * 1000; }

    RunPlan m_plan;
    int64_t m_nCalendarOffsetMs = 0;
    int m_nFillStepsSeen = 0;
    int64_t m_nFirstFillStepMs = 0;
    int64_t m_nLastFillStepMs = 0;
    bool m_bMeasuring = false;
    int64_t m_nMeasureStartMs = 0;
    int m_nPass = 0;
    int m_nPhase = 0;
    int64_t m_nPhaseBeginMs = 0;
    int64_t m_aDurationMs[2] = {};   // the write's and the read's length as last measured
    double m_aBytesPerMs[2] = {};    // their rates as last measured; 0: none yet
    int64_t m_aTailMs[2] = {};       // their last phase's time after its timed part
};
