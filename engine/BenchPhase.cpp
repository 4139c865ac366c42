#include "engine/BenchPhase.h"

#include "engine/EngineGlobals.h"
#include "engine/OffsetGenerator.h"
#include "engine/RunContext.h"
#include "engine/RunEvents.h"
#include "engine/TestFile.h"
#include "engine/TemperatureSampler.h"
#include "engine/TestFileSpace.h"
#include "platform/base/Clock.h"
#include "platform/io/IoRequest.h"
#include "platform/storage/DriveTemperature.h"

#include <cstdio>
#include <string>

namespace {

// The request loop, one instantiation per direction so the loop itself holds
// one call, one flag test and a few additions.
template <bool bRead>
PhaseResult TimedPasses(CTestFile& file, CClock& clock, COffsetGenerator& offsets, uint32_t nSize, int64_t nEndSeconds,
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
                if (clock.Now().seconds >= nEndSeconds)
                    break;
            }
        }
        if (g_bStopTest.load(std::memory_order_relaxed))
            return PhaseResult::Stopped;
        nPhaseBytes += nPassBytes;
        const bool bTimeUp = clock.Now().seconds >= nEndSeconds;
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

// What the recorder kept of the phase, and the worker's share of its time.
void RecordCourse(CPhaseRecorder& recorder, int64_t nStartNs, int64_t nCpuBeforeNs, PhaseRates& rates)
{
    const int64_t nEndNs = IoClockNs();
    recorder.Finish(nEndNs);
    PhaseDetail& detail = rates.detail;
    detail.latency = SummaryOf(recorder.Histogram());
    if (detail.latency.IsMeasured()) {
        detail.intervals = recorder.Intervals();
        detail.nIntervalMs = recorder.IntervalMs();
        detail.nLongestGapNs = recorder.LongestGapNs();
    }
    const int64_t nCpuNs = ThreadCpuNs() - nCpuBeforeNs;
    if (nEndNs > nStartNs && nCpuNs >= 0)
        detail.nCpuPercent = static_cast<int32_t>(nCpuNs * 100 / (nEndNs - nStartNs));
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

void ReportIoError(IRunEvents& events, bool bRead, uint32_t nError)
{
    char szText[96];
    std::snprintf(szText, sizeof szText,
                  bRead ? "Error(s) on read file, code %ld (0x%08lx)." : "Error(s) on write file, code %ld (0x%08lx).",
                  static_cast<long>(nError), static_cast<unsigned long>(nError));
    // A full disk says so in words: the code alone sends users searching.
    events.Emit(Notice{NoticeSeverity::Error, std::string(szText) + NoSpaceReason(nError)});
}

}

PhaseResult RunPhase(CTestFile& file, CRunContext& context, IRunEvents& events, CClock& clock, bool bRead,
                     PhaseRates& rates)
{
    rates = PhaseRates{};
    const uint32_t nSize = context.dwTransferSize;
    const uint64_t nFileSize = context.settings.nFileSize;
    // Before the clock: at a new size the regions are laid out (and with a
    // pattern filled) once, not on the way of the phase's requests.
    file.PrepareRegions(nSize);

    int32_t nStartMilliC = NO_TEMPERATURE;
    if (!ReadHottestTemperature(file.TemperatureFiles(), nStartMilliC))
        nStartMilliC = NO_TEMPERATURE;
    const ClockReading start = StartOfNextSecond(clock);
    DeviceCounters devicesBefore;
    const bool bDevices = file.ReadDeviceCounters(devicesBefore);
    const int64_t nCpuBeforeNs = ThreadCpuNs();
    const int64_t nStartNs = IoClockNs();
    context.recorder.SetLive(context.pLiveCourse);
    context.recorder.Start(nStartNs, static_cast<uint32_t>(context.settings.nPhaseSeconds));
    const CLivePhaseScope live(context.pLiveCourse, nSize, bRead, context.recorder);
    CTemperatureSampler temperatures;
    temperatures.Start(file.TemperatureFiles(), static_cast<uint32_t>(context.settings.nPhaseSeconds));
    file.StartRecording();
    context.StartPhaseCheck();

    uint32_t& nCount = bRead ? file.m_nReadCount : file.m_nWriteCount;
    nCount = 0;
    uint64_t nPhaseBytes = 0;
    const int64_t nEndSeconds = start.seconds + context.settings.nPhaseSeconds;
    // Both phases of a size walk the same order, so the n-th read lands
    // where the n-th write did, and verification knows what it must find.
    COffsetGenerator offsets(nFileSize, nSize, context.settings.access, context.settings.nAccessSeed);
    PhaseResult result = bRead ? TimedPasses<true>(file, clock, offsets, nSize, nEndSeconds, nCount, nPhaseBytes)
                               : TimedPasses<false>(file, clock, offsets, nSize, nEndSeconds, nCount, nPhaseBytes);

    const bool bWaited = file.WaitAll();
    file.StopRecording();
    if (!bWaited) {
        ReportIoError(events, bRead, file.GetError());
        return PhaseResult::IoError;
    }
    // A cancelled request ends its phase like the stop that asked for it.
    if (result == PhaseResult::Stopped || g_bStopTest.load(std::memory_order_relaxed) || file.Cancelled())
        return PhaseResult::Stopped;

    const ClockReading end = clock.Now();
    RecordCourse(context.recorder, nStartNs, nCpuBeforeNs, rates);
    RecordTemperatures(file, nStartMilliC, temperatures, rates.detail);
    // The start's milliseconds are left out on purpose: it was taken just
    // after a change of second.
    const int64_t nElapsed = (end.seconds - start.seconds) * 100 + end.milliseconds / 10;
    if (bDevices)
        RecordDevices(file, devicesBefore, bRead, nElapsed, nPhaseBytes, rates);
    rates.nBytes = nPhaseBytes;
    rates.nCount = nCount;
    if (nElapsed <= 0)
        return PhaseResult::NoTime;   // a clock that went back: no rate to divide out
    rates.nElapsedHundredths = static_cast<uint64_t>(nElapsed);
    rates.nBytesPerSecond =
        static_cast<uint64_t>(static_cast<double>(nPhaseBytes) * 100.0 / static_cast<double>(nElapsed));
    rates.nIoPerSecond = static_cast<uint64_t>(static_cast<double>(nCount) * 100.0 / static_cast<double>(nElapsed));
    return PhaseResult::Measured;
}
