// What a phase records of its requests on real file systems: latency that
// adds up to the phase's time (Little's law), a slow request seen in the
// tail and in its interval, and no device view where there is no device.
#include "engine/BenchPhase.h"

#include "BenchRunSupport.h"
#include "TestFileSupport.h"

#include "engine/LiveCourse.h"
#include "engine/TestFile.h"
#include "tests/support/FaultFs.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace benchtest;

namespace {

constexpr uint32_t KiB = 1024;
constexpr uint64_t MS = 1'000'000;

struct PhaseRun
{
    PhaseResult result = PhaseResult::NoTime;
    PhaseRates rates;
    std::string strMessage;
    int64_t nStartNs = 0;   // of the phase, on IoClockNs
};

// Opens a test file of nFileSize in strFolder and runs one phase of nSize
// requests on the system clock for nSeconds, calling beforePhase once the
// file is filled.
PhaseRun RunOnePhase(const std::string& strFolder, uint64_t nFileSize, uint32_t nSize, uint16_t nDepth, bool bDirect,
                     bool bRead, int64_t nSeconds, const std::function<void(CTestFile&)>& beforePhase = {})
{
    PhaseRun run;
    CBenchDoc doc;
    CRecordingWindow window;
    window.Begin(doc, UNITS_DECIMAL, "");
    CTestFile file;
    file.Reset();
    const std::string strPath = strFolder + "/benchtst.$$$";
    if (!file.Open(&window, {.pszPath = strPath.c_str(),
                             .nFileSize = nFileSize,
                             .nBufferSize = static_cast<uint32_t>(std::min<uint64_t>(nFileSize, 1u << 20)),
                             .nLargestRequest = nSize,
                             .nQueueDepth = nDepth,
                             .bDirectIo = bDirect})) {
        run.strMessage = file.Context().strLastMessage;
        return run;
    }
    CRunContext& context = file.Context();
    context.settings.nFileSize = nFileSize;
    context.settings.nPhaseSeconds = nSeconds;
    context.dwTransferSize = nSize;
    if (beforePhase)
        beforePhase(file);
    run.result = RunPhase(file, context, window, GetSystemClock(), bRead, run.rates);
    run.nStartNs = context.recorder.StartNs();
    file.Close();
    return run;
}

// The sum of the latencies over the phase's time: the requests in flight on
// average. Latency counts from the request's issue, so at depth 1, where
// one request follows another at once, they fill the phase.
double InFlightOnAverage(const PhaseRates& rates)
{
    const LatencySummary& latency = rates.detail.latency;
    return static_cast<double>(latency.nMeanNs) * static_cast<double>(latency.nCount) /
           (static_cast<double>(rates.nElapsedHundredths) * 1e7);
}

// Passes every part to a real queue and integrates, on a clock of its own,
// the parts between their start and the report of their completion: what
// the program really had in flight, against which the latencies must add up.
class CInFlightMeter final : public CIoQueue
{
public:
    CInFlightMeter() : m_pInner(CreateIoQueue()) {}
    const char* Name() const override { return m_pInner->Name(); }
    int SetupParts(int fd, unsigned nDepth) override { return m_pInner->SetupParts(fd, nDepth); }
    int StartPart(unsigned nTag, uint8_t* pBuffer, uint32_t nBytes, uint64_t nOffset, bool bWrite) override
    {
        Advance();
        const int ret = m_pInner->StartPart(nTag, pBuffer, nBytes, nOffset, bWrite);
        if (ret == 0)
            ++m_nInFlight;
        return ret;
    }
    int WaitParts(IoPartDone* pDone, unsigned nMax, unsigned nMin) override
    {
        const int n = m_pInner->WaitParts(pDone, nMax, nMin);
        Advance();
        if (n > 0)
            m_nInFlight -= static_cast<unsigned>(n);
        return n;
    }
    void TeardownParts() override { m_pInner->TeardownParts(); }
    void CancelParts() override { m_pInner->CancelParts(); }

    // From now on (the fill before the phase is not counted).
    void Restart()
    {
        m_fRequestNs = 0;
        m_nLastNs = IoClockNs();
    }
    double RequestNs() const { return m_fRequestNs; }

private:
    void Advance()
    {
        const int64_t nNow = IoClockNs();
        m_fRequestNs += static_cast<double>(m_nInFlight) * static_cast<double>(nNow - m_nLastNs);
        m_nLastNs = nNow;
    }

    std::unique_ptr<CIoQueue> m_pInner;
    unsigned m_nInFlight = 0;
    int64_t m_nLastNs = 0;
    double m_fRequestNs = 0;
};

} // namespace

// At depth 32 the latencies add up to what a meter between the queue and the
// kernel saw in flight, within 2 %: no time is lost or counted twice where
// completions are read per batch. What was in flight is below 31 by the time
// completed slots wait to be issued again, one submission after another.
TEST(PhaseLatency, AtDepth32TheLatenciesAddUpToWhatWasInFlight)
{
    CRunScope scope;
    CBenchDoc doc;
    CRecordingWindow window;
    window.Begin(doc, UNITS_DECIMAL, "");
    CTestFile file;
    file.Reset();
    CInFlightMeter* pMeter = nullptr;
    file.SetQueueFactory([&pMeter]() -> std::unique_ptr<CIoQueue> {
        auto pQueue = std::make_unique<CInFlightMeter>();
        pMeter = pQueue.get();
        return pQueue;
    });
    const std::string strPath = scope.Dir().string() + "/benchtst.$$$";
    if (!file.Open(&window, {.pszPath = strPath.c_str(),
                             .nFileSize = 64ull << 20,
                             .nBufferSize = 1u << 20,
                             .nLargestRequest = 4 * KiB,
                             .nQueueDepth = 32,
                             .bDirectIo = true}))
        GTEST_SKIP() << "the temporary directory does not take direct I/O: " << file.Context().strLastMessage;
    ASSERT_NE(pMeter, nullptr);
    CRunContext& context = file.Context();
    context.settings.nFileSize = 64ull << 20;
    context.settings.nPhaseSeconds = 1;
    context.dwTransferSize = 4 * KiB;
    pMeter->Restart();
    PhaseRates rates;
    ASSERT_EQ(RunPhase(file, context, window, GetSystemClock(), true, rates), PhaseResult::Measured);
    const double fMeasured = pMeter->RequestNs();
    file.Close();
    const LatencySummary& latency = rates.detail.latency;
    const double fLatencies = static_cast<double>(latency.nMeanNs) * static_cast<double>(latency.nCount);
    EXPECT_NEAR(fLatencies / fMeasured, 1.0, 0.02);
    const double fInFlight = InFlightOnAverage(rates);
    EXPECT_LE(fInFlight, 31 * 1.02);
    EXPECT_GT(fInFlight, 4.0);
}

// Little's law on ext4 (or whatever takes direct I/O here): mean latency x
// request rate is the requests in flight on average. At depth 1, where each
// request follows the last at once, that is 1. At depth 32 it is at most 31
// (below by the time completed slots wait to be issued again, one
// submission after another; checked against what was in flight in the test
// above). The device's own queue is no bound: its counters count whatever
// else uses the disk meanwhile, a test running beside this one too.
TEST(PhaseLatency, LatenciesAddUpToTheRequestsInFlight)
{
    CRunScope scope;
    for (const uint16_t nDepth : {uint16_t{1}, uint16_t{32}}) {
        SCOPED_TRACE(nDepth);
        const PhaseRun run = RunOnePhase(scope.Dir().string(), 64ull << 20, 4 * KiB, nDepth, true, true, 1);
        if (run.result == PhaseResult::NoTime && !run.strMessage.empty())
            GTEST_SKIP() << "the temporary directory does not take direct I/O: " << run.strMessage;
        ASSERT_EQ(run.result, PhaseResult::Measured);
        const LatencySummary& latency = run.rates.detail.latency;
        // Every request of a device is timed (each takes far longer than the clock).
        EXPECT_EQ(latency.nCount, run.rates.nCount);
        const double fInFlight = InFlightOnAverage(run.rates);
        if (nDepth == 1) {
            EXPECT_NEAR(fInFlight, 1.0, 0.02);
        } else {
            EXPECT_LE(fInFlight, 31 * 1.02);
            EXPECT_GT(fInFlight, 4.0);
        }
        EXPECT_LE(latency.nP50Ns, latency.nP99Ns);
        EXPECT_LE(latency.nP99Ns, latency.nMaxNs);
        EXPECT_GE(run.rates.detail.nCpuPercent, 0);
        EXPECT_GT(run.rates.detail.intervals.size(), 8u);
    }
}

// On a file system with no block device (tmpfs): latency and course are
// measured, the device's queue is not.
TEST(PhaseLatency, WithoutADeviceLatencyIsMeasuredAndTheDeviceQueueIsNot)
{
    if (!std::filesystem::is_directory("/dev/shm"))
        GTEST_SKIP() << "no /dev/shm (tmpfs) on this machine";
    CRunScope scope;
    CTempDir shm("/dev/shm");
    const PhaseRun run = RunOnePhase(shm.Path().string(), 1u << 20, 4 * KiB, 4, false, false, 1);
    ASSERT_EQ(run.result, PhaseResult::Measured) << run.strMessage;
    const PhaseDetail& detail = run.rates.detail;
    EXPECT_TRUE(detail.latency.IsMeasured());
    EXPECT_GT(detail.latency.nCount, 0u);
    EXPECT_LE(detail.latency.nCount, run.rates.nCount);
    EXPECT_FALSE(detail.intervals.empty());
    uint64_t nCount = 0;
    for (const PhaseInterval& interval : detail.intervals)
        nCount += interval.nCount;
    EXPECT_EQ(nCount, run.rates.nCount);
    EXPECT_EQ(detail.nDeviceInFlightHundredths, -1);
    EXPECT_EQ(run.rates.nDeviceShare, -1);
    EXPECT_FALSE(detail.HasTemperature());
    EXPECT_TRUE(detail.temperatures.empty());
}

// A drive's sensor (here a file standing in for one) is read at the phase's
// start, once a second while it runs, and at its end.
TEST(PhaseLatency, TheDrivesTemperatureIsReadAtStartOnceASecondAndAtEnd)
{
    CRunScope scope;
    CTempDir sensor;
    const std::string strSensor = sensor.File("temp1_input");
    std::ofstream(strSensor) << "45500\n";
    const PhaseRun run = RunOnePhase(scope.Dir().string(), 1u << 20, 4 * KiB, 1, false, false, 2,
                                     [&strSensor](CTestFile& file) { file.SetTemperatureFiles({strSensor}); });
    ASSERT_EQ(run.result, PhaseResult::Measured) << run.strMessage;
    const PhaseDetail& detail = run.rates.detail;
    EXPECT_EQ(detail.nTempStartMilliC, 45500);
    EXPECT_EQ(detail.nTempEndMilliC, 45500);
    ASSERT_GE(detail.temperatures.size(), 1u);
    EXPECT_LE(detail.temperatures.size(), 3u);
    EXPECT_NEAR(detail.temperatures[0].nAtMs, 1000.0, 200.0);
    EXPECT_EQ(detail.temperatures[0].nMilliC, 45500);
}

// A request the file system holds for 600 ms inside a 2-second phase shows
// in the maximum, and in the interval where it completed.
TEST(PhaseLatency, ASlowRequestShowsInTheMaximumAndItsInterval)
{
    SKIP_WITHOUT_FAULTFS();
    CRunScope scope;
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    // The phase starts at the next whole second of the system clock, or the
    // one after on a busy machine; 2.2 s from now lies inside the phase
    // either way. The helper slows the file system then, for 100 ms.
    std::thread slower;
    int64_t nSlowFromNs = 0;
    const auto startSlower = [&fs, &slower, &nSlowFromNs](CTestFile&) {
        const ClockReading now = GetSystemClock().Now();
        slower = std::thread([&fs, &nSlowFromNs, now] {
            GetSystemClock().SleepUntil(now.seconds + 2, 200);
            nSlowFromNs = IoClockNs();
            fs.Set("delay_ms", "600");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            fs.Clear();
        });
    };
    const PhaseRun run = RunOnePhase(fs.MountDir().string(), 256 * KiB, 4 * KiB, 1, false, false, 2, startSlower);
    if (slower.joinable())
        slower.join();
    ASSERT_EQ(run.result, PhaseResult::Measured) << run.strMessage;
    const PhaseDetail& detail = run.rates.detail;
    EXPECT_GE(detail.latency.nMaxNs, 550 * MS);
    EXPECT_LT(detail.latency.nP50Ns, 50 * MS);
    size_t nSlow = detail.intervals.size();
    for (size_t i = 0; i < detail.intervals.size(); ++i)
        if (detail.intervals[i].nLatencyMaxNs >= 550 * MS)
            nSlow = i;
    // Issued in the 100 ms the file system was slow, done 600 ms later.
    ASSERT_GT(nSlowFromNs, run.nStartNs);
    const auto nSlowFrom = static_cast<size_t>((nSlowFromNs - run.nStartNs) / static_cast<int64_t>(100 * MS));
    EXPECT_GE(nSlow, nSlowFrom + 5);
    EXPECT_LE(nSlow, nSlowFrom + 8);
    EXPECT_GE(detail.nLongestGapNs, static_cast<int64_t>(550 * MS));
    // FUSE has no device below it, and no drive sensor.
    EXPECT_EQ(detail.nDeviceInFlightHundredths, -1);
    EXPECT_FALSE(detail.HasTemperature());
}

// A window following the run sees the phase under way grow interval by
// interval while the worker goes on, and what it saw is what the phase kept.
TEST(PhaseLatency, AFollowingWindowSeesTheCourseGrowWhileThePhaseRuns)
{
    CRunScope scope;
    CLiveCourse live;
    std::atomic<bool> bDone{false};
    std::vector<size_t> seen;
    std::thread window([&live, &bDone, &seen] {
        CLiveCourse::Phase phase;
        while (!bDone.load()) {
            if (live.Copy(phase) && phase.bUnderWay)
                seen.push_back(phase.intervals.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const PhaseRun run = RunOnePhase(scope.Dir().string(), 1u << 20, 4 * KiB, 1, false, false, 1,
                                     [&live](CTestFile& file) { file.Context().pLiveCourse = &live; });
    bDone = true;
    window.join();
    ASSERT_EQ(run.result, PhaseResult::Measured) << run.strMessage;
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.back(), seen.front()) << "the course grew while it was watched";
    CLiveCourse::Phase phase;
    ASSERT_TRUE(live.Copy(phase));
    EXPECT_FALSE(phase.bUnderWay);
    EXPECT_EQ(phase.nSerial, 1u);
    EXPECT_EQ(phase.nTransferSize, 4 * KiB);
    EXPECT_TRUE(phase.bRead == false);
    EXPECT_EQ(phase.nIntervalMs, 100u);
    // All but the last few, which completed as the phase ended, and the same.
    const std::vector<PhaseInterval>& kept = run.rates.detail.intervals;
    ASSERT_GE(phase.intervals.size(), 8u);
    ASSERT_LE(phase.intervals.size(), kept.size());
    for (size_t i = 0; i + 1 < phase.intervals.size(); ++i)
        EXPECT_EQ(phase.intervals[i], kept[i]) << i;
}
