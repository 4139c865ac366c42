#include "engine/BenchmarkThread.h"

#include "engine/BenchPhase.h"
#include "engine/EngineGlobals.h"
#include "engine/RunContext.h"
#include "engine/RunEvents.h"
#include "engine/TestFile.h"
#include "engine/TestFileSpace.h"
#include "engine/WorkerCrew.h"
#include "engine/LockedClock.h"
#include "engine/PhaseGroup.h"
#include "engine/WorkerFiles.h"
#include "platform/base/Clock.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

// The workers of a run: the first is the caller's test file and the run's
// own state, the others come from the worker files.
class CRunWorkers
{
public:
    explicit CRunWorkers(const BenchRun& run)
        : m_pFiles(run.pWorkerFiles ? run.pWorkerFiles : &m_ownFiles)
    {
        const uint32_t nWorkers = std::clamp<uint32_t>(run.pContext->settings.nWorkers, 1, MAX_WORKERS);
        m_crew.files.push_back(run.pTestFile);
        m_crew.contexts.push_back(run.pContext);
        m_crew.pGroup = run.pGroup;
        if (nWorkers == 1)
            return;
        m_pFiles->Make(nWorkers);
        for (uint32_t w = 1; w < nWorkers; ++w) {
            CWorkerFiles::Worker& worker = m_pFiles->At(w);
            worker.context.settings = run.pContext->settings;
            worker.context.strTestFile = WorkerTestFilePath(run.pContext->strTestFile, w);
            m_crew.files.push_back(&worker.file);
            m_crew.contexts.push_back(&worker.context);
        }
        m_crew.pCrew = &m_threads;
    }
    ~CRunWorkers() { m_ownFiles.Close(); }
    CRunWorkers(const CRunWorkers&) = delete;
    CRunWorkers& operator=(const CRunWorkers&) = delete;

    const PhaseCrew& Crew() const { return m_crew; }
    uint32_t Count() const { return static_cast<uint32_t>(m_crew.files.size()); }
    // The threads of the workers beyond the first; false where they could not be made.
    bool StartThreads() { return m_threads.Start(Count()); }
    bool AnyCancelled() const
    {
        return std::any_of(m_crew.files.begin(), m_crew.files.end(), [](const CTestFile* p) { return p->Cancelled(); });
    }
    uint32_t FirstError() const
    {
        for (const CTestFile* pFile : m_crew.files)
            if (pFile->GetError() != 0)
                return pFile->GetError();
        return 0;
    }

private:
    CWorkerFiles m_ownFiles;
    CWorkerFiles* m_pFiles;
    CWorkerCrew m_threads;
    PhaseCrew m_crew;
};

// One phase and its result. False when the sweep must end here.
bool MeasureAndReport(const BenchRun& run, const CRunWorkers& workers, CClock& clock, int32_t i, int32_t k, bool bRead,
                      bool& bIoError)
{
    PhaseRates rates;
    const PhaseResult result = RunPhase(workers.Crew(), *run.pEvents, clock, bRead, rates);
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

// What a worker's file is opened with.
TestFileSettings FileSettingsOf(const RunSettings& settings, const char* pszPath, uint32_t w, uint32_t nWorkers)
{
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
    return {.pszPath = pszPath,
            .nFileSize = settings.nFileSize,
            .nBufferSize = nBufferSize,
            .nLargestRequest = nLargestRequest,
            .nQueueDepth = settings.nQueueDepth,
            .nPattern = settings.nPattern,
            .bDirectIo = settings.bDirectIo,
            .bWriteThrough = settings.bWriteThrough,
            .bVerify = settings.bVerify,
            .bTimeRequests = settings.bTimeRequests,
            .nWriteExtent = RunWriteExtent(settings.nFileSize, nBufferSize, aSizes, nSizes),
            .nRunFiles = nWorkers,
            .bSharedFolder = w != 0,
            // The workers share the memory one worker may take for regions.
            .nRegionsCap = nWorkers > 1 ? MAX_REGIONS_BUFFER_SIZE / nWorkers : 0,
            .bDeferFill = nWorkers > 1};
}

// What the further workers report while they fill: their failures, told by
// the run's thread once the fill is over; their progress is the first's.
class CFillNotices final : public IRunEvents
{
public:
    void Emit(RunEvent event) override
    {
        if (std::holds_alternative<Notice>(event))
            m_notices.push_back(std::get<Notice>(std::move(event)));
    }
    std::vector<Notice> m_notices;
};

// Several workers make their files one after another (the first locks the
// folder and checks the room for all), then fill them at once. A failure
// of one cancels the others' fills.
bool OpenWorkerFiles(const BenchRun& run, CRunWorkers& workers)
{
    const PhaseCrew& crew = workers.Crew();
    const uint32_t nWorkers = workers.Count();
    for (uint32_t w = 0; w < nWorkers; ++w) {
        crew.files[w]->UseContext(*crew.contexts[w]);
        const TestFileSettings settings =
            FileSettingsOf(run.pContext->settings, crew.contexts[w]->strTestFile.c_str(), w, nWorkers);
        if (!crew.files[w]->Open(run.pEvents, settings))
            return false;
    }
    if (!workers.StartThreads()) {
        run.pEvents->Emit(Notice{NoticeSeverity::Error, "Unable to start the workers."});
        return false;
    }
    std::vector<CFillNotices> notices(nWorkers);
    std::atomic<bool> bFailed{false};
    crew.pCrew->Run([&](uint32_t w) {
        IRunEvents* pEvents = w == 0 ? run.pEvents : &notices[w];
        if (crew.files[w]->FillFile(pEvents))
            return;
        bFailed.store(true);
        for (CTestFile* pFile : crew.files)
            pFile->RequestCancel();
    });
    for (const CFillNotices& sink : notices)
        for (const Notice& notice : sink.m_notices)
            run.pEvents->Emit(notice);
    return !bFailed.load();
}

// Opens and fills the test files. False when the run must end here, with
// the event that says why emitted.
bool PrepareTestFiles(const BenchRun& run, CRunWorkers& workers, uint32_t& nResult)
{
    CTestFile& file = *run.pTestFile;
    bool bOpened = false;
    if (workers.Count() == 1) {
        file.UseContext(*run.pContext);
        bOpened = file.Open(run.pEvents, FileSettingsOf(run.pContext->settings, run.pContext->strTestFile.c_str(), 0, 1));
    } else {
        bOpened = OpenWorkerFiles(run, workers);
    }
    bool bStopped = bOpened && (g_bStopTest.load() || workers.AnyCancelled());
    if (run.pGroup) {
        // Every member goes on only if all can; where one cannot, each says
        // which and why, and ends as it would have alone.
        const uint32_t nBits = run.pGroup->AnyOf((bOpened ? 0u : 2u) | (bStopped ? 1u : 0u));
        if ((nBits & 2) != 0) {
            run.pEvents->Emit(Notice{NoticeSeverity::Error,
                                     run.pGroup->Failures(!bOpened, run.pContext->strLastMessage)});
            bOpened = false;
        }
        bStopped = bOpened && (nBits & 1) != 0;
    }
    if (!bOpened) {
        nResult = 1;
        run.pEvents->Emit(RunEnded{RunOutcome::OpenFailed});   // Open has reported why
        return false;
    }
    if (bStopped) {
        // Stopped while the file was filled: nothing was measured.
        nResult = 0;
        run.pEvents->Emit(RunEnded{RunOutcome::StoppedPreparing});
        return false;
    }
    return true;
}

// The outcome of a run whose sweeps are over.
// The outcome of a run whose sweeps are over; a group's is that of all of
// its members.
RunOutcome OutcomeOf(const BenchRun& run, const CRunContext& context, const CRunWorkers& workers)
{
    uint32_t nBits = (g_bStopTest.load() ? 1u : 0u) | (context.DataErrorCount() != 0 ? 2u : 0u) |
                     (workers.FirstError() != 0 ? 4u : 0u);
    if (run.pGroup)
        nBits = run.pGroup->AnyOf(nBits);
    if ((nBits & 1) != 0)
        return RunOutcome::StoppedByUser;
    if (nBits == 0)
        return RunOutcome::Completed;
    if (context.settings.bContinuous && (nBits & 2) != 0)
        return RunOutcome::StoppedOnDataErrors;
    return RunOutcome::EndedWithErrors;
}

// Whether a continuous run goes on with another sweep; a group's members
// go on together or not at all.
bool AnotherSweep(const BenchRun& run, bool bGoOn)
{
    return run.pGroup ? run.pGroup->AnyOf(bGoOn ? 0u : 1u) == 0 : bGoOn;
}

}

uint32_t BenchmarkThread(const BenchRun& run)
{
    CRunContext& context = *run.pContext;
    const RunSettings& settings = context.settings;
    IRunEvents& events = *run.pEvents;
    CClock& runClock = run.pClock ? *run.pClock : GetSystemClock();
    CRunWorkers workers(run);
    // Workers read the clock from their own threads.
    CLockedClock lockedClock(runClock);
    CClock& clock = workers.Count() > 1 ? lockedClock : runClock;

    uint32_t nResult = 0;
    if (!PrepareTestFiles(run, workers, nResult))
        return nResult;
    events.Emit(RunPrepared{});

    bool bIoError = false;
    const int64_t nRunStart = clock.CalendarSeconds();
    for (;;) {
        context.ClearDataErrors();
        events.Emit(SweepStarted{});
        for (int32_t i = settings.rows.first, k = 0; i <= settings.rows.last; ++i, ++k) {
            context.dwTransferSize = settings.aSizes[static_cast<size_t>(i)];
            if (!MeasureAndReport(run, workers, clock, i, k, false, bIoError))
                break;
            if (!MeasureAndReport(run, workers, clock, i, k, true, bIoError))
                break;
        }

        const int64_t nMinutes = (clock.CalendarSeconds() - nRunStart) / 60;
        if (!settings.bContinuous ||
            !AnotherSweep(run, nMinutes < settings.nRunMinutes && !g_bStopTest.load() && !bIoError &&
                                   context.DataErrorCount() == 0))
            break;
    }

    if (settings.bVerify && workers.FirstError() == 0)
        events.Emit(DataErrors{context.DataErrors(), context.DataErrorOffsets(), context.DataErrorsCounted(),
                               context.ReadsWithErrors()});
    events.Emit(RunEnded{OutcomeOf(run, context, workers)});
    return 0;
}
