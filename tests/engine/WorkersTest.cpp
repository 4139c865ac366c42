// Runs of several workers: each with its own test file, queue and buffers,
// their phases started together and measured as one.
#include "BenchRunSupport.h"

#include "engine/BenchmarkThread.h"
#include "engine/RunContext.h"
#include "engine/TestFile.h"
#include "engine/WorkerFiles.h"
#include "tests/support/FaultFs.h"
#include "tests/support/LoopMount.h"
#include "tests/support/TmpfsDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <set>
#include <sys/stat.h>

using namespace benchtest;

namespace {

constexpr int32_t ROW_64K = 7;

// A run of doc's settings in folder strFolder, with the workers' files
// kept by the test until it has looked at them.
struct WorkersRun
{
    CBenchDoc doc;
    CTestFile file;
    CWorkerFiles workers;
    CRunContext context;
    CRecordingWindow window;
    uint32_t nResult = 99;

    void Go(const std::string& strFolder, CClock& clock)
    {
        context = CRunContext{};
        context.strTestFile = strFolder + "/benchtst.$$$";
        context.settings = RunSettingsOf(doc, "30");
        window.Begin(doc, RateUnitAt(0), "30");
        BenchRun run{&context, &file, &window, &clock};
        run.pWorkerFiles = &workers;
        // Bounded: a run whose workers wait for each other for ever fails
        // the test instead of hanging it.
        std::future<uint32_t> worker = std::async(std::launch::async, [run] { return BenchmarkThread(run); });
        if (worker.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
            g_bStopTest = true;
            file.RequestCancel();
            workers.RequestCancel();
            ADD_FAILURE() << "the run did not end within 120 s";
        }
        nResult = worker.get();
    }
    void Close()
    {
        file.Close();
        workers.Close();
    }
    std::vector<CTestFile*> Files()
    {
        std::vector<CTestFile*> files{&file};
        for (uint32_t w = 1; w <= workers.Count(); ++w)
            files.push_back(&workers.At(w).file);
        return files;
    }
};

void SetUpDocument(CBenchDoc& doc, uint32_t nWorkers, uint16_t nDepth, bool bDirect)
{
    SmallTest(doc, ROW_64K, ROW_64K);
    doc.filesize = 4u << 20;
    doc.workers = nWorkers;
    doc.queuedepth = doc.chosenqueuedepth = nDepth;
    doc.directio = bDirect ? 1 : 0;
}

// The notices the run emitted, as the worker said them.
std::vector<std::string> NoticesOf(const CRecordingWindow& window)
{
    std::vector<std::string> texts;
    for (const RunEvent& event : window.Events())
        if (const auto* pNotice = std::get_if<Notice>(&event))
            texts.push_back(pNotice->text);
    return texts;
}

struct Span
{
    uintptr_t from;
    uintptr_t to;
};

bool Overlap(const Span& a, const Span& b)
{
    return a.from < b.to && b.from < a.to;
}

}

// Four workers at depth 8 on ext4, past the page cache: four distinct test
// files of the file size, buffers of their own, every phase measured as one
// with each worker's rate beside it, and the bytes reaching the device.
TEST(Workers, FourWorkersOnExt4EachWithItsOwnFileAndMemory)
{
    const std::string strWhy = CLoopMount::Unavailable(LoopLayer::LOOP, "mkfs.ext4 -q");
    if (!strWhy.empty())
        GTEST_SKIP() << strWhy;
    CLoopMount mount;
    if (const std::string strFailed = mount.Make(LoopLayer::LOOP, "ext4", "mkfs.ext4 -q", 96u << 20);
        !strFailed.empty())
        GTEST_SKIP() << strFailed;
    CRunScope scope;
    scope.options.bUnattended = 1;
    scope.options.bKeepTestFile = 1;   // the files stay, to be looked at
    WorkersRun run;
    SetUpDocument(run.doc, 4, 8, true);
    CFakeClock clock(20);
    run.Go(mount.MountDir(), clock);
    ASSERT_EQ(run.nResult, 0u);
    EXPECT_TRUE(NoticesOf(run.window).empty()) << NoticesOf(run.window).front();

    // Four files, each its own inode and of the file size.
    std::set<ino_t> inodes;
    for (const char* pszName : {"benchtst.$$$", "benchtst2.$$$", "benchtst3.$$$", "benchtst4.$$$"}) {
        struct stat st
        {
        };
        ASSERT_EQ(stat((mount.MountDir() + "/" + pszName).c_str(), &st), 0) << pszName;
        EXPECT_EQ(static_cast<uint64_t>(st.st_size), run.doc.filesize) << pszName;
        inodes.insert(st.st_ino);
    }
    EXPECT_EQ(inodes.size(), 4u);

    // No two workers' buffers share a byte.
    std::vector<Span> spans;
    for (CTestFile* pFile : run.Files())
        for (const uint8_t* p : {pFile->WriteBuffer(), pFile->ReadBuffer()}) {
            ASSERT_NE(p, nullptr);
            const auto from = reinterpret_cast<uintptr_t>(p);
            spans.push_back({from, from + pFile->BufferBytes()});
        }
    ASSERT_EQ(spans.size(), 8u);
    for (size_t i = 0; i < spans.size(); ++i)
        for (size_t j = i + 1; j < spans.size(); ++j)
            EXPECT_FALSE(Overlap(spans[i], spans[j])) << "buffers " << i << " and " << j;
    run.Close();

    const RateEntry& row = run.doc.rates[ROW_64K];
    for (const PhaseDetail* pPhase : {&row.writephase, &row.readphase}) {
        ASSERT_EQ(pPhase->workerRates.size(), 4u);
        uint64_t nSum = 0;
        for (const uint64_t nRate : pPhase->workerRates) {
            EXPECT_GT(nRate, 0u);
            nSum += nRate;
        }
        // All bytes over the longest worker's time: no more than the
        // workers' own rates together, no less than the fastest alone.
        const uint64_t nAggregate = pPhase == &row.writephase ? row.writebps : row.readbps;
        EXPECT_LE(nAggregate, nSum + nSum / 100);
        EXPECT_GE(nAggregate, *std::max_element(pPhase->workerRates.begin(), pPhase->workerRates.end()));
    }
    // Past the page cache, what the workers asked for is what the device did.
    EXPECT_GE(row.writedevice, 90);
    EXPECT_GE(row.readdevice, 90);
}

// The phase of three workers is all of their bytes and requests over the
// time from the common start to the last end; its latency holds every
// worker's requests.
TEST(Workers, ThePhaseAddsUpEveryWorkersBytesAndRequests)
{
    CRunScope scope;
    WorkersRun run;
    SetUpDocument(run.doc, 3, 4, false);
    CFakeClock clock(5);
    run.Go(scope.Dir(), clock);
    ASSERT_EQ(run.nResult, 0u);
    std::vector<CTestFile*> files = run.Files();
    ASSERT_EQ(files.size(), 3u);
    uint64_t nReads = 0;
    for (CTestFile* pFile : files)
        nReads += pFile->m_nReadCount;
    run.Close();

    std::vector<PhaseRates> phases;
    for (const RunEvent& event : run.window.Events())
        if (const auto* pMeasured = std::get_if<PhaseMeasured>(&event))
            phases.push_back(pMeasured->rates);
    ASSERT_EQ(phases.size(), 2u);
    const PhaseRates& read = phases[1];
    EXPECT_GT(nReads, 0u);
    EXPECT_EQ(read.nCount, nReads);
    EXPECT_EQ(read.nIoPerSecond, static_cast<uint64_t>(static_cast<double>(nReads) * 100.0 /
                                                       static_cast<double>(read.nElapsedHundredths)));
    // Every request of every worker is in the course, and its latency
    // where it was timed (fast ones are sampled).
    uint64_t nInCourse = 0;
    for (const PhaseInterval& interval : read.detail.intervals)
        nInCourse += interval.nCount;
    EXPECT_EQ(nInCourse, nReads);
    EXPECT_GT(read.detail.latency.nCount, 0u);
    EXPECT_LE(read.detail.latency.nCount, nReads);
    ASSERT_EQ(read.detail.workerRates.size(), 3u);
    // Each worker's rate is over its own part of the phase's time, never
    // more than the phase's.
    uint64_t nSum = 0;
    for (const uint64_t nRate : read.detail.workerRates)
        nSum += nRate;
    EXPECT_GE(nSum, read.nBytesPerSecond);
}

// One worker is the run as it always was: no spread is kept, no second
// file is made.
TEST(Workers, OneWorkerKeepsNoSpreadAndMakesOneFile)
{
    CRunScope scope;
    scope.options.bKeepTestFile = 1;
    WorkersRun run;
    SetUpDocument(run.doc, 1, 4, false);
    CFakeClock clock(5);
    run.Go(scope.Dir(), clock);
    ASSERT_EQ(run.nResult, 0u);
    run.Close();
    EXPECT_TRUE(run.doc.rates[ROW_64K].writephase.workerRates.empty());
    EXPECT_EQ(run.workers.Count(), 0u);
    size_t nFiles = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scope.Dir()))
        ++nFiles;
    EXPECT_EQ(nFiles, 1u);
}

// The first worker checks that the target has room for every worker's file
// before any is filled: 4 files of 5 MiB do not fit in 16 MiB.
TEST(Workers, RoomIsCheckedForEveryWorkersFileBeforeTheFill)
{
    CTempDir dir;
    CTmpfsDisk disk(dir.Path() / "disk");
    if (const std::string strWhy = disk.Mount("workers"); !strWhy.empty())
        GTEST_SKIP() << "cannot mount a tmpfs: " << strWhy;
    CRunScope scope;
    scope.options.bUnattended = 1;
    WorkersRun run;
    SetUpDocument(run.doc, 4, 4, false);
    run.doc.filesize = 5u << 20;
    CFakeClock clock(5);
    run.Go(disk.Dir(), clock);
    run.Close();
    EXPECT_EQ(run.nResult, 1u);
    const std::vector<std::string> notices = NoticesOf(run.window);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("space"), std::string::npos) << notices[0];
    EXPECT_TRUE(run.window.OfKind(SHOWN_DRAWBAR).empty());
    EXPECT_TRUE(std::filesystem::is_empty(disk.Dir()));
}

// Over the fault file system: each worker compares what it reads with what
// it wrote, so errors in one worker's file are found and counted, and a
// request failing in one worker ends the run as an I/O error does.
class WorkersOnFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_FAULTFS();
        m_pFs = std::make_unique<CFaultFs>();
        ASSERT_TRUE(m_pFs->Mounted()) << m_pFs->Error();
    }

    std::unique_ptr<CFaultFs> m_pFs;
};

TEST_F(WorkersOnFaults, EachWorkerVerifiesItsOwnData)
{
    struct Case
    {
        const char* pszCorrupted;   // the file whose reads are corrupted; null: none
        bool bErrors;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"benchtst3.$$$", true}}) {
        SCOPED_TRACE(c.pszCorrupted ? c.pszCorrupted : "no corruption");
        m_pFs->Clear();
        if (c.pszCorrupted) {
            m_pFs->Set("match", c.pszCorrupted);
            m_pFs->Set("corrupt_every", "7");
        }
        CRunScope scope;
        scope.options.bUnattended = 1;
        WorkersRun run;
        SetUpDocument(run.doc, 3, 4, false);
        run.doc.filesize = 1u << 20;
        run.doc.verifydata = 1;
        run.doc.pattern = 3;
        CFakeClock clock(50);
        run.Go(m_pFs->MountDir().string(), clock);
        run.Close();
        EXPECT_EQ(run.nResult, 0u);
        const DataCheck check = run.doc.rates[ROW_64K].readcheck;
        ASSERT_TRUE(check.IsChecked());
        EXPECT_EQ(check.HasErrors(), c.bErrors) << check.nErrors;
        EXPECT_EQ(run.context.DataErrorsCounted() != 0, c.bErrors);
        for (const uint64_t nOffset : run.context.DataErrorOffsets())
            EXPECT_LT(nOffset, run.doc.filesize);
    }
}

TEST_F(WorkersOnFaults, AFailingWorkerEndsTheRunAndLeavesNoFile)
{
    m_pFs->Set("match", "benchtst2.$$$");
    m_pFs->Set("read_error", "EIO");
    CRunScope scope;
    scope.options.bUnattended = 1;
    WorkersRun run;
    SetUpDocument(run.doc, 3, 4, false);
    run.doc.filesize = 1u << 20;
    CFakeClock clock(50);
    run.Go(m_pFs->MountDir().string(), clock);
    run.Close();
    m_pFs->Clear();
    EXPECT_EQ(run.nResult, 0u);
    const std::vector<std::string> notices = NoticesOf(run.window);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Error(s) on read file, code 5 (0x00000005).");
    // The write phase was measured; the read phase was not.
    const std::vector<ShownMessage> bars = run.window.OfKind(SHOWN_DRAWBAR);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].direction, BAR_WRITE);
    EXPECT_TRUE(std::filesystem::is_empty(m_pFs->MountDir()));
}
