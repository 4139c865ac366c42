#include "engine/BenchmarkThread.h"

#include "engine/BenchPhase.h"
#include "engine/EngineGlobals.h"
#include "engine/RunContext.h"
#include "engine/RunEvents.h"
#include "engine/TestFile.h"
#include "engine/TestFileSpace.h"
#include "platform/base/Clock.h"

#include <algorithm>

namespace {

// One phase and its result. False when the sweep must end here.
bool MeasureAndReport(const BenchRun& run, CClock& clock, int32_t i, int32_t k, bool bRead, bool& bIoError)
{
    PhaseRates rates;
    const PhaseResult result = RunPhase(*run.pTestFile, *run.pContext, *run.pEvents, clock, bRead, rates);
    if (result == PhaseResult::IoError)
        bIoError = true;
    if (result == PhaseResult::IoError || g_bStopTest.load())
        return false;
    const BarDirection direction = bRead ? BAR_READ : BAR_WRITE;
    // What comparing a verifying read phase's data found goes with its rates.
    if (bRead && run.pContext->settings.bVerify)
        rates.check = run.pContext->PhaseCheck();
    if (result == PhaseResult::Measured)
        run.pEvents->Emit(PhaseMeasured{i, k, direction, rates});
    else
        run.pEvents->Emit(PhaseUnmeasured{i, k, direction});   // no time measured: nothing stored
    return true;
}

// Opens and fills the test file. False when the run must end here, with
// the event that says why emitted.
bool PrepareTestFile(const BenchRun& run, uint32_t& nResult)
{
    const RunSettings& settings = run.pContext->settings;
    CTestFile& file = *run.pTestFile;
    const uint32_t nBufferSize =
        settings.nFileSize < MAX_BUFFER_SIZE ? static_cast<uint32_t>(settings.nFileSize) : MAX_BUFFER_SIZE;
    // The buffers hold a region per request in flight for the largest size
    // the run measures, not more.
    uint32_t nLargestRequest = 0;
    uint32_t aSizes[NUM_TRANSFER_SIZES] = {};
    int nSizes = 0;
    for (int32_t i = settings.rows.first; i <= settings.rows.last; ++i) {
        nLargestRequest = std::max(nLargestRequest, settings.aSizes[static_cast<size_t>(i)]);
        aSizes[nSizes++] = settings.aSizes[static_cast<size_t>(i)];
    }
    file.UseContext(*run.pContext);
    if (!file.Open(run.pEvents, {.pszPath = run.pContext->strTestFile.c_str(),
                                 .nFileSize = settings.nFileSize,
                                 .nBufferSize = nBufferSize,
                                 .nLargestRequest = nLargestRequest,
                                 .nQueueDepth = settings.nQueueDepth,
                                 .nPattern = settings.nPattern,
                                 .bDirectIo = settings.bDirectIo,
                                 .bWriteThrough = settings.bWriteThrough,
                                 .bVerify = settings.bVerify,
                                 .bTimeRequests = settings.bTimeRequests,
                                 .nWriteExtent = RunWriteExtent(settings.nFileSize, nBufferSize, aSizes, nSizes)})) {
        nResult = 1;
        run.pEvents->Emit(RunEnded{RunOutcome::OpenFailed});   // Open has reported why
        return false;
    }
    if (g_bStopTest.load() || file.Cancelled()) {
        // Stopped while the file was filled: nothing was measured.
        nResult = 0;
        run.pEvents->Emit(RunEnded{RunOutcome::StoppedPreparing});
        return false;
    }
    return true;
}

// The outcome of a run whose sweeps are over.
RunOutcome OutcomeOf(const CRunContext& context, const CTestFile& file)
{
    if (g_bStopTest.load())
        return RunOutcome::StoppedByUser;
    if (context.DataErrorCount() == 0 && file.GetError() == 0)
        return RunOutcome::Completed;
    if (context.settings.bContinuous && context.DataErrorCount() != 0)
        return RunOutcome::StoppedOnDataErrors;
    return RunOutcome::EndedWithErrors;
}

}

uint32_t BenchmarkThread(const BenchRun& run)
{
    CRunContext& context = *run.pContext;
    const RunSettings& settings = context.settings;
    CTestFile& file = *run.pTestFile;
    IRunEvents& events = *run.pEvents;
    CClock& clock = run.pClock ? *run.pClock : GetSystemClock();

    uint32_t nResult = 0;
    if (!PrepareTestFile(run, nResult))
        return nResult;
    events.Emit(RunPrepared{});

    bool bIoError = false;
    const int64_t nRunStart = clock.CalendarSeconds();
    for (;;) {
        context.ClearDataErrors();
        events.Emit(SweepStarted{});
        for (int32_t i = settings.rows.first, k = 0; i <= settings.rows.last; ++i, ++k) {
            context.dwTransferSize = settings.aSizes[static_cast<size_t>(i)];
            if (!MeasureAndReport(run, clock, i, k, false, bIoError))
                break;
            if (!MeasureAndReport(run, clock, i, k, true, bIoError))
                break;
        }

        const int64_t nMinutes = (clock.CalendarSeconds() - nRunStart) / 60;
        if (!(settings.bContinuous && nMinutes < settings.nRunMinutes && !g_bStopTest.load() && !bIoError &&
              context.DataErrorCount() == 0))
            break;
    }

    if (settings.bVerify && file.GetError() == 0)
        events.Emit(DataErrors{context.DataErrors(), context.DataErrorOffsets(), context.DataErrorsCounted(),
                               context.ReadsWithErrors()});
    events.Emit(RunEnded{OutcomeOf(context, file)});
    return 0;
}
