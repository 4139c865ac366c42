#include "engine/BenchPhase.h"

#include "BenchRunSupport.h"
#include "TestFileSupport.h"

#include "engine/TestFile.h"
#include "platform/storage/BlockDevices.h"

#include <gtest/gtest.h>

#include <vector>

using namespace benchtest;

namespace {

constexpr uint32_t KiB = 1024;
constexpr uint32_t MiB = 1024 * 1024;

// A test file in the scope's folder, its events presented as a window
// would present them.
struct OpenedFile
{
    explicit OpenedFile(const CRunScope& scope) : strPath(scope.TestFile()) { window.Begin(doc, UNITS_DECIMAL, ""); }
    ~OpenedFile() { file.Close(); }

    std::string strPath;
    CBenchDoc doc;
    CTestFile file;
    CRecordingWindow window;
};

// One phase of the context's transfer size over nFileSize bytes.
PhaseResult Phase(OpenedFile& f, CClock& clock, bool bRead, uint64_t nFileSize, PhaseRates& rates)
{
    f.file.Context().settings.nFileSize = nFileSize;
    return RunPhase(f.file, f.file.Context(), f.window, clock, bRead, rates);
}

bool OpenBuffered(OpenedFile& f, uint64_t nFileSize, uint16_t nDepth = 1)
{
    f.file.Reset();
    const uint32_t nBuffer = nFileSize < MAX_BUFFER_SIZE ? static_cast<uint32_t>(nFileSize) : MAX_BUFFER_SIZE;
    return f.file.Open(&f.window, {.pszPath = f.strPath.c_str(),
                                   .nFileSize = nFileSize,
                                   .nBufferSize = nBuffer,
                                   .nQueueDepth = nDepth});
}

}

// With a clock one second further at every reading, a 64 KiB file in 4 KiB
// requests makes passes of 16 requests until the fourth second, and the
// rates are the counted bytes and requests over the elapsed hundredths,
// truncated.
TEST(BenchPhase, CountsSixteenRequestsPerPassOfASmallFile)
{
    CRunScope scope;
    OpenedFile f(scope);
    ASSERT_TRUE(OpenBuffered(f, 64 * KiB));
    for (bool bRead : {false, true}) {
        SCOPED_TRACE(bRead ? "read phase" : "write phase");
        CFakeClock clock(1000);
        f.file.Context().dwTransferSize = 4 * KiB;
        PhaseRates rates;
        ASSERT_EQ(Phase(f, clock, bRead, 64 * KiB, rates), PhaseResult::Measured);
        // Two readings to align, four pass ends, one final reading; asleep
        // until a millisecond before the second changes, not spinning.
        EXPECT_EQ(clock.Reads(), 7u);
        ASSERT_EQ(clock.Sleeps().size(), 1u);
        EXPECT_EQ(clock.Sleeps()[0].seconds, 1001);   // the first reading: 1 000 000 ms plus one step
        EXPECT_EQ(clock.Sleeps()[0].milliseconds, 999u);
        EXPECT_EQ(rates.nCount, 4u * 16u);
        EXPECT_EQ(bRead ? f.file.m_nReadCount : f.file.m_nWriteCount, 64u);
        EXPECT_EQ(rates.nBytes, 4u * 64 * KiB);
        EXPECT_EQ(rates.nElapsedHundredths, 500u);
        EXPECT_EQ(rates.nBytesPerSecond, 52428u);   // 262144 * 100 / 500 = 52428.8
        EXPECT_EQ(rates.nIoPerSecond, 12u);         // 64 * 100 / 500 = 12.8
    }
    EXPECT_TRUE(f.window.Messages().size() == 1u);   // only the fill's step
}

// The phase lasts the run's whole seconds: with a clock one second further
// at every reading, a phase of N seconds makes N passes of the small file
// and measures N + 1 seconds from its aligned start.
TEST(BenchPhase, LastsTheSecondsTheRunAsksFor)
{
    CRunScope scope;
    OpenedFile f(scope);
    ASSERT_TRUE(OpenBuffered(f, 64 * KiB));
    for (const int64_t nSeconds : {1, 2, 4, 7}) {
        SCOPED_TRACE(nSeconds);
        CFakeClock clock(1000);
        f.file.Context().dwTransferSize = 4 * KiB;
        f.file.Context().settings.nPhaseSeconds = nSeconds;
        PhaseRates rates;
        ASSERT_EQ(Phase(f, clock, false, 64 * KiB, rates), PhaseResult::Measured);
        EXPECT_EQ(rates.nCount, static_cast<uint32_t>(nSeconds) * 16u);
        EXPECT_EQ(rates.nElapsedHundredths, static_cast<uint64_t>(nSeconds + 1) * 100u);
    }
}

// The clock is read at every 1000th request of a pass and at its end, and the
// counter starts again with every pass: with 2048 requests per pass the
// second pass is checked at its own 1000th request, not at the 3000th overall.
TEST(BenchPhase, CheckpointCounterRestartsWithEveryPass)
{
    CRunScope scope;
    OpenedFile f(scope);
    ASSERT_TRUE(OpenBuffered(f, 1 * MiB));
    CHookClock clock(1000);
    std::vector<uint32_t> countsAtReadings;
    clock.SetOnRead([&](const ClockReading&) { countsAtReadings.push_back(f.file.m_nWriteCount); });
    f.file.Context().dwTransferSize = 512;
    PhaseRates rates;
    ASSERT_EQ(Phase(f, clock, false, 1 * MiB, rates), PhaseResult::Measured);
    // Align (2), checkpoints 1000 and 2000, pass end 2048, checkpoint at 1000
    // into pass 2 (the fourth second: the pass ends), its pass end, the final.
    const std::vector<uint32_t> expected = {0, 0, 1000, 2000, 2048, 3048, 3048, 3048};
    EXPECT_EQ(countsAtReadings, expected);
    EXPECT_EQ(rates.nCount, 3048u);
    EXPECT_EQ(rates.nBytes, 3048u * 512u);
    EXPECT_EQ(rates.nElapsedHundredths, 600u);
}

// A 12 MiB size over a 64 MiB file: six requests per pass, the last reaching
// to 72 MiB, every pass starting again at offset 0. The double keeps 64 MiB
// transfers off the disk.
TEST(BenchPhase, LastRequestOfAPassMayReachPastTheFile)
{
    CRunScope scope;
    auto pLog = std::make_shared<QueueLog>();
    OpenedFile f(scope);
    f.file.Reset();
    f.file.SetQueueFactory([pLog] { return std::make_unique<CQueueDouble>(pLog); });
    ASSERT_TRUE(f.file.Open(&f.window, {.pszPath = f.strPath.c_str(),
                                        .nFileSize = 64ull * MiB,
                                        .nBufferSize = 64 * MiB,
                                        .nQueueDepth = 4}));
    const size_t nFill = pLog->requests.size();
    ASSERT_EQ(nFill, 64u);   // the fill, in pieces of 1 MiB

    CFakeClock clock(1000);
    f.file.Context().dwTransferSize = 12 * MiB;
    PhaseRates rates;
    ASSERT_EQ(Phase(f, clock, false, 64ull * MiB, rates), PhaseResult::Measured);
    ASSERT_EQ(pLog->requests.size() - nFill, 4u * 6u);
    for (size_t n = 0; n < 24; ++n) {
        SCOPED_TRACE(n);
        const QueueLog::Request& request = pLog->requests[nFill + n];
        EXPECT_FALSE(request.bRead);
        EXPECT_EQ(request.nBytes, 12u * MiB);
        EXPECT_EQ(request.nOffset, (n % 6) * 12ull * MiB);
    }
    EXPECT_EQ(pLog->requests.back().nOffset + pLog->requests.back().nBytes, 72ull * MiB);
    EXPECT_EQ(rates.nBytes, 4u * 72ull * MiB);
    EXPECT_LE(pLog->nMaxInFlight, 3u);
}

// A clock that goes back between the pass end and the final reading leaves
// no elapsed time: the phase reports that instead of dividing by zero.
TEST(BenchPhase, NoElapsedTimeGivesNoRate)
{
    CRunScope scope;
    OpenedFile f(scope);
    ASSERT_TRUE(OpenBuffered(f, 64 * KiB));
    CScriptedClock clock({10'000, 11'000, 15'000, 11'000});
    f.file.Context().dwTransferSize = 4 * KiB;
    PhaseRates rates;
    EXPECT_EQ(Phase(f, clock, false, 64 * KiB, rates), PhaseResult::NoTime);
    EXPECT_EQ(rates.nBytesPerSecond, 0u);
    EXPECT_EQ(rates.nIoPerSecond, 0u);
    EXPECT_EQ(rates.nCount, 16u);
}

// A failed request ends the phase with the error text carrying the errno in
// decimal and hexadecimal, posted as an error box, or logged when unattended.
TEST(BenchPhase, IoErrorIsReportedWithItsCode)
{
    struct Case
    {
        const char* name;
        bool bRead;
        bool bAtSubmit;
        bool bUnattended;
        const char* expected;
    } cases[] = {
        {"write, completion", false, false, false, "box:Error(s) on write file, code 5 (0x00000005)."},
        {"write, submission", false, true, false, "box:Error(s) on write file, code 5 (0x00000005)."},
        {"read, completion", true, false, false, "box:Error(s) on read file, code 5 (0x00000005)."},
        {"read, unattended", true, false, true, "log:Error(s) on read file, code 5 (0x00000005)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRunScope scope;
        scope.options.bUnattended = c.bUnattended;
        auto pLog = std::make_shared<QueueLog>();
        pLog->nFailSubmitAt = c.bAtSubmit ? 5 : -1;
        pLog->nFailCompleteAt = c.bAtSubmit ? -1 : 5;
        OpenedFile f(scope);
        f.file.Reset();
        f.file.SetQueueFactory([pLog] { return std::make_unique<CQueueDouble>(pLog); });
        ASSERT_TRUE(f.file.Open(&f.window, {.pszPath = f.strPath.c_str(),
                                            .nFileSize = 64 * KiB,
                                            .nBufferSize = 64 * KiB,
                                            .nQueueDepth = 4}));
        CFakeClock clock(1000);
        f.file.Context().dwTransferSize = 4 * KiB;
        PhaseRates rates;
        EXPECT_EQ(Phase(f, clock, c.bRead, 64 * KiB, rates), PhaseResult::IoError);
        EXPECT_EQ(f.file.GetError(), 5u);
        EXPECT_EQ(f.window.Notices(), std::vector<std::string>{c.expected});
        EXPECT_EQ(rates.nBytesPerSecond, 0u);
    }
}

// What reached the device: with direct I/O every byte of a phase passes the
// devices below the file system, so the share is at least 95 % (other
// writers on the same disk can only raise it); where no block device stands
// behind the folder nothing is measured.
TEST(BenchPhase, DirectPhasesShowTheirBytesOnTheDevice)
{
    CRunScope scope;
    const std::string dir = scope.Dir().string() + "/";
    const bool bMeasurable = !BlockDevicesBelow(dir.c_str()).names.empty();
    OpenedFile f(scope);
    f.file.Reset();
    ASSERT_TRUE(f.file.Open(&f.window, {.pszPath = f.strPath.c_str(),
                                        .nFileSize = 1 * MiB,
                                        .nBufferSize = 1 * MiB,
                                        .nQueueDepth = 4,
                                        .bDirectIo = true}));
    for (bool bRead : {false, true}) {
        SCOPED_TRACE(bRead ? "read phase" : "write phase");
        CFakeClock clock(1000);
        f.file.Context().dwTransferSize = 64 * KiB;
        PhaseRates rates;
        ASSERT_EQ(Phase(f, clock, bRead, 1 * MiB, rates), PhaseResult::Measured);
        if (bMeasurable) {
            EXPECT_GE(rates.nDeviceShare, 95);
            EXPECT_LE(rates.nDeviceShare, 999);
        } else {
            EXPECT_EQ(rates.nDeviceShare, -1);
        }
    }
}

// A phase lays the regions out for its own size before its first request:
// after a fill of 64 KiB requests that had one region, the 4 KiB requests
// of a phase at depth 8 take seven regions in turn and those in flight
// never share memory.
TEST(BenchPhase, APhaseGivesEachRequestInFlightARegionOfItsSize)
{
    CRunScope scope;
    auto pLog = std::make_shared<filetest::QueueLog>();
    OpenedFile f(scope);
    f.file.Reset();
    f.file.SetQueueFactory([pLog] { return std::make_unique<filetest::CQueueRecorder>(pLog); });
    ASSERT_TRUE(f.file.Open(&f.window, {.pszPath = f.strPath.c_str(),
                                        .nFileSize = 64 * KiB,
                                        .nBufferSize = 64 * KiB,
                                        .nLargestRequest = 4 * KiB,
                                        .nQueueDepth = 8}));
    EXPECT_EQ(f.file.BufferBytes(), 64 * KiB) << "seven regions of 4 KiB fit in the buffer";
    for (bool bRead : {false, true}) {
        SCOPED_TRACE(bRead ? "read phase" : "write phase");
        const size_t nFirst = pLog->submitted.size();
        CFakeClock clock(1000);
        f.file.Context().dwTransferSize = 4 * KiB;
        PhaseRates rates;
        ASSERT_EQ(Phase(f, clock, bRead, 64 * KiB, rates), PhaseResult::Measured);
        ASSERT_GT(pLog->submitted.size(), nFirst + 7);
        std::vector<const uint8_t*> starts;
        for (size_t i = nFirst; i < pLog->submitted.size(); ++i) {
            EXPECT_EQ(pLog->submitted[i].nSharedWith, 0u) << "request " << i - nFirst;
            starts.push_back(pLog->submitted[i].pBuffer);
        }
        std::sort(starts.begin(), starts.end());
        EXPECT_EQ(std::unique(starts.begin(), starts.end()) - starts.begin(), 7);
    }
}

// The devices' counters around a phase give its requests in flight (time in
// queue over the phase's 5 s) and the size of the requests they completed;
// where they cannot be read, nothing is measured.
TEST(BenchPhase, DeviceLoadIsTimeInQueueOverThePhaseAndBytesPerDeviceRequest)
{
    CRunScope scope;
    OpenedFile f(scope);
    ASSERT_TRUE(OpenBuffered(f, 64 * KiB));
    for (bool bReadable : {true, false}) {
        SCOPED_TRACE(bReadable ? "counters readable" : "no counters");
        int nReadings = 0;
        f.file.SetDeviceCounterSource([&](DeviceCounters& counters) {
            if (!bReadable)
                return false;
            const uint64_t k = nReadings++;
            counters.nBytesWritten = k * 8 * MiB;
            counters.nWritesCompleted = k * 64;   // 128 KiB a request
            counters.nQueueMs = k * 7500;         // 1.5 in flight over 5 s
            counters.bQueueMs = true;
            return true;
        });
        CFakeClock clock(1000);
        f.file.Context().dwTransferSize = 4 * KiB;
        PhaseRates rates;
        ASSERT_EQ(Phase(f, clock, false, 64 * KiB, rates), PhaseResult::Measured);
        ASSERT_EQ(rates.nElapsedHundredths, 500u);
        EXPECT_EQ(rates.detail.nDeviceInFlightHundredths, bReadable ? 150 : -1);
        EXPECT_EQ(rates.detail.nDeviceRequestBytes, bReadable ? 128u * KiB : 0u);
    }
}
