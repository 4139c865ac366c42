#include "engine/BenchPhase.h"

#include "engine/EngineGlobals.h"
#include "engine/OffsetGenerator.h"
#include "engine/PhaseGroup.h"
#include "engine/RunContext.h"
#include "engine/RunEvents.h"
#include "engine/TestFile.h"
#include "engine/TemperatureSampler.h"
#include "engine/TestFileSpace.h"
#include "engine/WorkerCrew.h"
#include "platform/base/Clock.h"
#include "platform/io/IoRequest.h"
#include "platform/storage/DriveTemperature.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Whether a reading has got to a time: a phase started just after a change
// of second ends at a change of second, a phase started by a group's
// barrier its whole seconds later.
bool Reached(const ClockReading& now, const ClockReading& at)
{
    return now.seconds != at.seconds ? now.seconds > at.seconds : now.milliseconds >= at.milliseconds;
}

// The request loop, one instantiation per direction so the loop itself holds
// one call, one flag test and a few additions.
template <bool bRead>
PhaseResult TimedPasses(CTestFile& file, CClock& clock, COffsetGenerator& offsets, uint32_t nSize, ClockReading endAt,
                        uint32_t& nCount, uint64_t& nPhaseBytes)
{
    bool bOk = true;
    for (;;) {
        // A pass starts without the failures of an earlier one.
        file.ClearError();
        offsets.StartPass();
        uint64_t nPassBytes = 0;
        uint32_t nCheckpoint = CLOCK_CHECKPOINT;
        uint64_t nOffset = 0;
        while (offsets.Next(nOffset)) {
            if (!(bRead ? file.ReadAt(nOffset, nSize) : file.WriteAt(nOffset, nSize))) {
                bOk = false;
                break;
            }
            // The request in hand has completed or is in flight; outstanding
            // ones are waited for by the caller.
            if (g_bStopTest.load(std::memory_order_relaxed))
                return PhaseResult::Stopped;
            nPassBytes += nSize;
            ++nCount;
            if (--nCheckpoint == 0) {
                nCheckpoint = CLOCK_CHECKPOINT;
                if (Reached(clock.Now(), endAt))
                    break;
            }
        }
        if (g_bStopTest.load(std::memory_order_relaxed))
            return PhaseResult::Stopped;
        nPhaseBytes += nPassBytes;
        const bool bTimeUp = Reached(clock.Now(), endAt);
        if (!bOk || bTimeUp)
            return PhaseResult::Measured;   // a failure shows in WaitAll
    }
}

// Start just after a change of second, so whole seconds measure the phase.
// Asleep until a millisecond before it, so that only the last millisecond is
// spent reading the clock.
ClockReading StartOfNextSecond(CClock& clock)
{
    const int64_t nFirstSeconds = clock.Now().seconds;
    clock.SleepUntil(nFirstSeconds, 999);
    ClockReading start = clock.Now();
    while (start.seconds == nFirstSeconds)
        start = clock.Now();
    return start;
}

// What the devices below the file did in the phase of nElapsed hundredths.
void RecordDevices(const CTestFile& file, const DeviceCounters& before, bool bRead, int64_t nElapsed,
                   uint64_t nPhaseBytes, PhaseRates& rates)
{
    DeviceCounters after;
    if (!file.ReadDeviceCounters(after))
        return;
    const uint64_t nBefore = bRead ? before.nBytesRead : before.nBytesWritten;
    const uint64_t nAfter = bRead ? after.nBytesRead : after.nBytesWritten;
    // Counters only grow; a device that was replaced meanwhile counts nothing.
    rates.nDeviceShare = ShareOfRequested(nAfter > nBefore ? nAfter - nBefore : 0, nPhaseBytes);
    const uint64_t nPhaseMs = nElapsed > 0 ? static_cast<uint64_t>(nElapsed) * 10 : 0;
    const DeviceLoad load = LoadBetween(before, after, bRead, nPhaseMs);
    rates.detail.nDeviceInFlightHundredths = load.nInFlightHundredths;
    rates.detail.nDeviceRequestBytes = load.nRequestBytes;
}

// The drives' temperature at the start, during and at the end of the phase,
// where both ends could be read.
void RecordTemperatures(const CTestFile& file, int32_t nStartMilliC, CTemperatureSampler& sampler,
                        PhaseDetail& detail)
{
    std::vector<TemperatureSample> samples = sampler.Stop();
    int32_t nEndMilliC = NO_TEMPERATURE;
    if (nStartMilliC == NO_TEMPERATURE || !ReadHottestTemperature(file.TemperatureFiles(), nEndMilliC))
        return;
    detail.nTempStartMilliC = nStartMilliC;
    detail.nTempEndMilliC = nEndMilliC;
    detail.temperatures = std::move(samples);
}

// A window following the run sees the phase begin, and end however it ends.
class CLivePhaseScope
{
public:
    CLivePhaseScope(CLiveCourse* pLive, uint32_t nSize, bool bRead, const CPhaseRecorder& recorder) : m_pLive(pLive)
    {
        if (m_pLive)
            m_pLive->BeginPhase(nSize, bRead, recorder.IntervalMs(), recorder.Intervals().size());
    }
    ~CLivePhaseScope()
    {
        if (m_pLive)
            m_pLive->EndPhase();
    }
    CLivePhaseScope(const CLivePhaseScope&) = delete;
    CLivePhaseScope& operator=(const CLivePhaseScope&) = delete;

private:
    CLiveCourse* m_pLive;
};

std::string ReportIoError(IRunEvents& events, bool bRead, uint32_t nError)
{
    char szText[96];
    std::snprintf(szText, sizeof szText,
                  bRead ? "Error(s) on read file, code %ld (0x%08lx)." : "Error(s) on write file, code %ld (0x%08lx).",
                  static_cast<long>(nError), static_cast<unsigned long>(nError));
    // A full disk says so in words: the code alone sends users searching.
    std::string strText = std::string(szText) + NoSpaceReason(nError);
    events.Emit(Notice{NoticeSeverity::Error, strText});
    return strText;
}

// What one worker did in the phase.
struct WorkerPhase
{
    PhaseResult result = PhaseResult::Measured;
    bool bWaited = true;
    uint64_t nBytes = 0;
    ClockReading end{};       // after its last request completed
    int64_t nEndNs = 0;
    int64_t nCpuNs = -1;      // of its thread over the phase
};

// The phase on worker w, from the common start to the common end second.
void WorkerPasses(const PhaseCrew& crew, uint32_t w, CClock& clock, bool bRead, ClockReading endAt,
                  int64_t nCpuBeforeNs, WorkerPhase& phase)
{
    CTestFile& file = *crew.files[w];
    CRunContext& context = *crew.contexts[w];
    const uint32_t nSize = context.dwTransferSize;
    uint32_t& nCount = bRead ? file.m_nReadCount : file.m_nWriteCount;
    nCount = 0;
    // Both phases of a size walk the same order, so the n-th read lands
    // where the n-th write did, and verification knows what it must find.
    // Each worker walks its own file in an order of its own.
    COffsetGenerator offsets(context.settings.nFileSize, nSize, context.settings.access,
                             context.settings.nAccessSeed + w);
    phase.result = bRead ? TimedPasses<true>(file, clock, offsets, nSize, endAt, nCount, phase.nBytes)
                         : TimedPasses<false>(file, clock, offsets, nSize, endAt, nCount, phase.nBytes);
    phase.bWaited = file.WaitAll();
    file.StopRecording();
    if (!phase.bWaited || phase.result == PhaseResult::Stopped || g_bStopTest.load(std::memory_order_relaxed) ||
        file.Cancelled())
        return;
    phase.end = clock.Now();
    phase.nEndNs = IoClockNs();
    context.recorder.Finish(phase.nEndNs);
    phase.nCpuNs = ThreadCpuNs() - nCpuBeforeNs;
}

int64_t HundredthsSince(const ClockReading& start, const ClockReading& end, bool bAligned)
{
    // The start's milliseconds are left out on purpose where it was taken
    // just after a change of second.
    if (bAligned)
        return (end.seconds - start.seconds) * 100 + end.milliseconds / 10;
    return ((end.seconds - start.seconds) * 1000 + end.milliseconds - start.milliseconds) / 10;
}

bool Later(const ClockReading& a, const ClockReading& b)
{
    return a.seconds != b.seconds ? a.seconds > b.seconds : a.milliseconds > b.milliseconds;
}

void AddInterval(PhaseInterval& sum, const PhaseInterval& interval)
{
    sum.nBytes += interval.nBytes;
    sum.nCount += interval.nCount;
    sum.nTimed += interval.nTimed;
    sum.nLatencySumNs += interval.nLatencySumNs;
    sum.nLatencyMaxNs = std::max(sum.nLatencyMaxNs, interval.nLatencyMaxNs);
}

// Every worker's latencies in one histogram (on the heap: it is large).
std::unique_ptr<CLatencyHistogram> MergedHistogram(const PhaseCrew& crew)
{
    auto pMerged = std::make_unique<CLatencyHistogram>();
    for (const CRunContext* pContext : crew.contexts)
        pMerged->Merge(pContext->recorder.Histogram());
    return pMerged;
}

// The workers' latencies as one histogram, their courses added interval by
// interval; the longest gap and the CPU share are those of the worker that
// waited longest and worked hardest.
void RecordCourse(const PhaseCrew& crew, const std::vector<WorkerPhase>& phases, int64_t nStartNs,
                  PhaseRates& rates)
{
    PhaseDetail& detail = rates.detail;
    const CPhaseRecorder& first = crew.contexts[0]->recorder;
    detail.latency =
        crew.contexts.size() == 1 ? SummaryOf(first.Histogram()) : SummaryOf(*MergedHistogram(crew));
    if (detail.latency.IsMeasured()) {
        detail.nIntervalMs = first.IntervalMs();
        detail.nLongestGapNs = 0;
        for (const CRunContext* pContext : crew.contexts) {
            const CPhaseRecorder& recorder = pContext->recorder;
            detail.nLongestGapNs = std::max(detail.nLongestGapNs, recorder.LongestGapNs());
            if (recorder.Intervals().size() > detail.intervals.size())
                detail.intervals.resize(recorder.Intervals().size());
            for (size_t i = 0; i < recorder.Intervals().size(); ++i)
                AddInterval(detail.intervals[i], recorder.Intervals()[i]);
        }
    }
    for (const WorkerPhase& phase : phases)
        if (phase.nEndNs > nStartNs && phase.nCpuNs >= 0)
            detail.nCpuPercent =
                std::max(detail.nCpuPercent, static_cast<int32_t>(phase.nCpuNs * 100 / (phase.nEndNs - nStartNs)));
}

uint64_t PerSecond(uint64_t nAmount, int64_t nHundredths)
{
    return static_cast<uint64_t>(static_cast<double>(nAmount) * 100.0 / static_cast<double>(nHundredths));
}

// Each worker's own rate, from the common start to its own end.
std::vector<uint64_t> WorkerRates(const std::vector<WorkerPhase>& phases, const ClockReading& start, bool bAligned)
{
    std::vector<uint64_t> rates;
    if (phases.size() < 2)
        return rates;
    for (const WorkerPhase& phase : phases) {
        const int64_t nElapsed = HundredthsSince(start, phase.end, bAligned);
        rates.push_back(nElapsed > 0 ? PerSecond(phase.nBytes, nElapsed) : 0);
    }
    return rates;
}

// Everything a phase sets up before its first request, for every worker.
void StartWorkers(const PhaseCrew& crew, int64_t nStartNs)
{
    for (size_t w = 0; w < crew.files.size(); ++w) {
        CRunContext& context = *crew.contexts[w];
        // The window follows the first worker.
        context.recorder.SetLive(w == 0 ? context.pLiveCourse : nullptr);
        context.recorder.Start(nStartNs, static_cast<uint32_t>(context.settings.nPhaseSeconds));
        crew.files[w]->StartRecording();
        context.StartPhaseCheck();
    }
}

// What the workers found comparing their data goes to the run's state,
// which is the first worker's.
void GatherDataErrors(const PhaseCrew& crew)
{
    for (size_t w = 1; w < crew.contexts.size(); ++w)
        crew.contexts[0]->Absorb(*crew.contexts[w]);
}

// How the workers' phase ended: the first failure is reported, and its
// text kept in strError.
PhaseResult PhaseOutcome(const PhaseCrew& crew, const std::vector<WorkerPhase>& phases, IRunEvents& events,
                         bool bRead, std::string& strError)
{
    for (size_t w = 0; w < phases.size(); ++w)
        if (!phases[w].bWaited) {
            strError = ReportIoError(events, bRead, crew.files[w]->GetError());
            return PhaseResult::IoError;
        }
    // A cancelled request ends its phase like the stop that asked for it.
    bool bStopped = g_bStopTest.load(std::memory_order_relaxed);
    for (size_t w = 0; w < phases.size(); ++w)
        bStopped = bStopped || phases[w].result == PhaseResult::Stopped || crew.files[w]->Cancelled();
    return bStopped ? PhaseResult::Stopped : PhaseResult::Measured;
}

// Where the phase runs with a group, every member's outcome is the worst
// of all: a failure anywhere is reported everywhere, naming where it was.
PhaseResult GroupOutcome(IPhaseGroup& group, PhaseResult local, const std::string& strError, IRunEvents& events)
{
    const uint32_t nBits = group.AnyOf((local == PhaseResult::IoError ? 2u : 0u) |
                                       (local == PhaseResult::Stopped ? 1u : 0u));
    if ((nBits & 2) != 0) {
        events.Emit(Notice{NoticeSeverity::Error, group.Failures(local == PhaseResult::IoError, strError)});
        return PhaseResult::IoError;
    }
    if ((nBits & 1) != 0) {
        // A stop on one member stops the run on all.
        g_bStopTest.store(true);
        return PhaseResult::Stopped;
    }
    return local;
}

// The phase's rates from what the workers did: all bytes and requests over
// the time from the common start to the last end.
struct LocalTotals
{
    uint64_t nBytes = 0;
    uint64_t nCount = 0;
    ClockReading end{};
};
LocalTotals TotalsOf(const PhaseCrew& crew, const std::vector<WorkerPhase>& phases, bool bRead)
{
    LocalTotals totals;
    totals.end = phases[0].end;
    for (size_t w = 0; w < phases.size(); ++w) {
        if (Later(phases[w].end, totals.end))
            totals.end = phases[w].end;
        totals.nBytes += phases[w].nBytes;
        totals.nCount += bRead ? crew.files[w]->m_nReadCount : crew.files[w]->m_nWriteCount;
    }
    return totals;
}

// The rates from bytes and requests over nElapsed hundredths.
PhaseResult SetRates(uint64_t nBytes, uint64_t nCount, int64_t nElapsed, PhaseRates& rates)
{
    rates.nBytes = nBytes;
    rates.nCount = static_cast<uint32_t>(std::min<uint64_t>(nCount, UINT32_MAX));
    if (nElapsed <= 0)
        return PhaseResult::NoTime;   // a clock that went back: no rate to divide out
    rates.nElapsedHundredths = static_cast<uint64_t>(nElapsed);
    rates.nBytesPerSecond = PerSecond(nBytes, nElapsed);
    rates.nIoPerSecond = PerSecond(nCount, nElapsed);
    return PhaseResult::Measured;
}

// This member's phase combined with the group's: the rates, the latency,
// the course and the devices' share become the whole group's.
PhaseResult CombineWithGroup(const PhaseCrew& crew, IPhaseGroup& group, int64_t nElapsed, PhaseRates& rates)
{
    CRunContext& context = *crew.contexts[0];
    const std::unique_ptr<CLatencyHistogram> pHistogram = MergedHistogram(crew);
    PhaseShare share;
    share.nBytes = rates.nBytes;
    share.nCount = rates.nCount;
    share.nElapsedMs = nElapsed * 10;
    share.pHistogram = pHistogram.get();
    share.pIntervals = &rates.detail.intervals;
    share.nLongestGapNs = rates.detail.nLongestGapNs;
    share.nCpuPercent = rates.detail.nCpuPercent;
    share.check = context.PhaseCheck();
    share.workerRates = rates.detail.workerRates;
    if (rates.nDeviceShare >= 0)
        share.nDeviceBytes = static_cast<int64_t>(rates.nBytes * static_cast<uint64_t>(rates.nDeviceShare) / 100);
    share.strDevices = crew.files[0]->DeviceNames();
    group.Combine(share);

    context.SetPhaseCheck(share.check);
    PhaseDetail& detail = rates.detail;
    detail.latency = SummaryOf(*pHistogram);
    detail.nLongestGapNs = share.nLongestGapNs;
    detail.nCpuPercent = share.nCpuPercent;
    detail.workerRates = share.workerRates;
    detail.ranks = share.ranks;
    const PhaseResult result = SetRates(share.nBytes, share.nCount, share.nElapsedMs / 10, rates);
    rates.nDeviceShare =
        share.nDeviceBytes < 0 ? -1 : ShareOfRequested(static_cast<uint64_t>(share.nDeviceBytes), share.nBytes);
    return result;
}

}

PhaseResult RunPhase(const PhaseCrew& crew, IRunEvents& events, CClock& clock, bool bRead, PhaseRates& rates)
{
    rates = PhaseRates{};
    CTestFile& file = *crew.files[0];
    CRunContext& context = *crew.contexts[0];
    const uint32_t nSize = context.dwTransferSize;
    const auto nWorkers = static_cast<uint32_t>(crew.files.size());
    // Before the clock: at a new size the regions are laid out (and with a
    // pattern filled) once, not on the way of the phase's requests.
    for (uint32_t w = 0; w < nWorkers; ++w) {
        crew.contexts[w]->dwTransferSize = nSize;
        crew.files[w]->PrepareRegions(nSize);
    }

    int32_t nStartMilliC = NO_TEMPERATURE;
    if (!ReadHottestTemperature(file.TemperatureFiles(), nStartMilliC))
        nStartMilliC = NO_TEMPERATURE;
    // A group starts at its barrier, not at each host's own change of second.
    const bool bAligned = crew.pGroup == nullptr;
    if (crew.pGroup)
        crew.pGroup->Barrier();
    const ClockReading start = bAligned ? StartOfNextSecond(clock) : clock.Now();
    DeviceCounters devicesBefore;
    const bool bDevices = file.ReadDeviceCounters(devicesBefore);
    const int64_t nCpuBeforeNs = ThreadCpuNs();
    const int64_t nStartNs = IoClockNs();
    StartWorkers(crew, nStartNs);
    const CLivePhaseScope live(context.pLiveCourse, nSize, bRead, context.recorder);
    CTemperatureSampler temperatures;
    temperatures.Start(file.TemperatureFiles(), static_cast<uint32_t>(context.settings.nPhaseSeconds));

    const ClockReading endAt{start.seconds + context.settings.nPhaseSeconds, bAligned ? 0u : start.milliseconds};
    std::vector<WorkerPhase> phases(nWorkers);
    auto task = [&](uint32_t w) {
        WorkerPasses(crew, w, clock, bRead, endAt, w == 0 ? nCpuBeforeNs : ThreadCpuNs(), phases[w]);
    };
    if (crew.pCrew)
        crew.pCrew->Run(task);
    else
        task(0);
    GatherDataErrors(crew);
    std::string strError;
    PhaseResult outcome = PhaseOutcome(crew, phases, events, bRead, strError);
    if (crew.pGroup)
        outcome = GroupOutcome(*crew.pGroup, outcome, strError, events);
    if (outcome != PhaseResult::Measured)
        return outcome;

    const LocalTotals totals = TotalsOf(crew, phases, bRead);
    RecordCourse(crew, phases, nStartNs, rates);
    RecordTemperatures(file, nStartMilliC, temperatures, rates.detail);
    const int64_t nElapsed = HundredthsSince(start, totals.end, bAligned);
    if (bDevices)
        RecordDevices(file, devicesBefore, bRead, nElapsed, totals.nBytes, rates);
    rates.detail.workerRates = WorkerRates(phases, start, bAligned);
    const PhaseResult result = SetRates(totals.nBytes, totals.nCount, nElapsed, rates);
    return crew.pGroup ? CombineWithGroup(crew, *crew.pGroup, nElapsed, rates) : result;
}

PhaseResult RunPhase(CTestFile& file, CRunContext& context, IRunEvents& events, CClock& clock, bool bRead,
                     PhaseRates& rates)
{
    return RunPhase(PhaseCrew{{&file}, {&context}, nullptr}, events, clock, bRead, rates);
}
