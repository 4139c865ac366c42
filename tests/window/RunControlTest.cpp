#include "RunControlSupport.h"

#include "document/BenchTables.h"
#include "document/ContextLines.h"
#include "engine/EngineGlobals.h"
#include "platform/io/IoDrain.h"
#include "tests/support/FaultFs.h"
#include "window/ResultsTable.h"
#include "window/ToolTipText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTextDocument>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace runtest;

// A run passes from idle through initialising and measuring back to idle:
// the button's text and state, the status text, the progress bar and the
// greyed settings and menus at each state; the results in the table and the
// test file gone at the end.
TEST_F(RunControlTest, StartInitializesMeasuresAndReturnsToIdle)
{
    m_view.OnInitialUpdate();
    ExpectSettingsEnabled(true, true);
    EXPECT_EQ(Text(IDC_START), "&Start");
    EXPECT_FALSE(m_view.IsRunning());

    WorkerGate gate;
    m_clock.SetOnRead([&](const ClockReading&) { gate.Hold(); });
    ClickStart();

    // Initialising: the worker has not yet said that measuring begins. The
    // fill can be cancelled like the phases.
    EXPECT_TRUE(m_view.IsRunning());
    EXPECT_EQ(Text(IDC_STATUS), "Initializing test file...");
    EXPECT_TRUE(Item(IDC_STATUS)->isVisibleTo(&m_view));
    EXPECT_TRUE(Item(IDC_PROGRESS)->isVisibleTo(&m_view));
    EXPECT_EQ(Text(IDC_START), "Cancel");
    EXPECT_TRUE(Item(IDC_START)->isEnabled());
    EXPECT_EQ(Progress()->maximum(), 0);   // a file below 64 MiB
    ExpectSettingsEnabled(false, false);
    EXPECT_EQ(m_menuCalls, std::vector<bool>{false});
    EXPECT_EQ(m_view.Run().Context().strTestFile, TestFilePath().string());
    EXPECT_EQ(m_strSectorTarget, m_doc.drive + "/");

    // Measuring, with the worker held in its first phase.
    ASSERT_EQ(gate.reached.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_TRUE(WaitMeasuring());
    EXPECT_EQ(Text(IDC_STATUS), "Benchmark in progress...");
    EXPECT_TRUE(Item(IDC_START)->isEnabled());
    EXPECT_EQ(Progress()->maximum(), 4);   // two phases for each of two sizes
    EXPECT_EQ(Progress()->value(), 0);
    ExpectSettingsEnabled(false, false);
    EXPECT_TRUE(m_view.IsRunning());

    gate.release.set_value();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Text(IDC_START), "Start");
    EXPECT_TRUE(Item(IDC_START)->isEnabled());
    EXPECT_FALSE(Item(IDC_STATUS)->isVisibleTo(&m_view));
    EXPECT_FALSE(Item(IDC_PROGRESS)->isVisibleTo(&m_view));
    EXPECT_EQ(Progress()->value(), 0);
    ExpectSettingsEnabled(true, true);
    EXPECT_EQ(m_menuCalls, (std::vector<bool>{false, true}));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_doc.IsModified());
    for (int r : {3, 4})
        EXPECT_EQ(m_doc.rates[r].flags, 15) << r;
    EXPECT_EQ(Text(IDC_TABLE_SIZE + 0), "4 KiB");
    EXPECT_EQ(Text(IDC_TABLE_SIZE + 1), "8 KiB");
    EXPECT_NE(Text(IDC_TABLE_WRITE + 0), "");
    EXPECT_NE(Text(IDC_TABLE_READ + 1), "");
    EXPECT_FALSE(std::filesystem::exists(TestFilePath()));
    EXPECT_TRUE(m_frame.commands.empty());
}

// Verification runs at queue depth 1, so after it the depth box stays greyed
// while everything else is enabled again.
TEST_F(RunControlTest, QueueDepthStaysGreyedAfterAVerifyingRun)
{
    m_doc.SetVerifyData(true);
    m_view.OnInitialUpdate();
    ExpectSettingsEnabled(true, false);
    ClickStart();
    ASSERT_TRUE(WaitIdle());
    ExpectSettingsEnabled(true, false);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "No errors detected.");
    EXPECT_EQ(m_boxes[0].type, MB_ICONINFORMATION);
}

// Cancel mid-run: the flag is set and the button greyed at once, the window
// keeps handling what is posted (the worker checks that by having the window
// thread run something before it goes on), the phase stores nothing, and the
// worker's end brings the window back to idle.
TEST_F(RunControlTest, CancelGreysTheButtonAndTheWorkersEndReturnsToIdle)
{
    m_doc.SetVerifyData(true);
    m_view.OnInitialUpdate();

    std::atomic<bool> bAsked{false};
    std::atomic<bool> bServed{false};
    std::atomic<bool> bServedInTime{false};
    std::atomic<bool> bStopSeen{false};
    // The window thread answers the worker's question whenever it serves its
    // events: a timer of its own, so the hand-off is two atomics the thread
    // sanitizer sees, not a functor passed through Qt's queue, which it
    // does not.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &m_view, [&] {
        if (bAsked.load())
            bServed = true;
    });
    answer.start(0);
    WorkerGate gate;
    m_clock.SetOnRead([&](const ClockReading&) {
        gate.Hold();
        if (g_bStopTest.load() && !bStopSeen.exchange(true)) {
            bAsked = true;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!bServed.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            bServedInTime = bServed.load();
        }
    });
    ClickStart();
    ASSERT_EQ(gate.reached.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_TRUE(WaitMeasuring());
    const size_t nMenuCalls = m_menuCalls.size();

    ClickStart();   // "Cancel": returns at once, the run stopping
    EXPECT_EQ(m_view.Run().State(), RunState::Stopping);
    EXPECT_FALSE(Item(IDC_START)->isEnabled());
    EXPECT_TRUE(m_view.IsRunning());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(bServedInTime.load());
    EXPECT_FALSE(m_view.IsRunning());
    EXPECT_EQ(Text(IDC_START), "Start");
    EXPECT_TRUE(Item(IDC_START)->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(TestFilePath()));
    ExpectSettingsEnabled(true, false);
    for (const RateEntry& row : m_doc.rates)
        EXPECT_EQ(row.flags, 0);
    // Everything the worker posted was handled: its verdict and its end.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "No errors detected.");
    EXPECT_EQ(m_menuCalls.size(), nMenuCalls + 1);   // the worker's end, once
    EXPECT_TRUE(m_menuCalls.back());
    EXPECT_TRUE(g_bStopTest.load());

    // The next run starts cleanly.
    m_clock.SetOnRead({});
    ClickStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_doc.rates[3].flags, 15);
}

// Cancel on a slow target at a deep queue: 255 requests of 1 MiB are in
// flight on a file system that takes 1.6 s for each (eight parts of 200 ms),
// so waiting for them would take seven minutes. Cancel cuts them short or
// leaves them to finish in the background, and the window is idle again
// well within the bound; the next run can start.
TEST_F(RunControlTest, CancelOnASlowTargetDoesNotWaitForTheQueue)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    fs.Set("match", "benchtst");
    m_doc.drive = fs.MountDir().string();
    m_doc.iosize1 = m_doc.iosize2 = 11;   // 1 MiB
    m_doc.filesize = 1048576;
    m_doc.ChooseQueueDepth(256);
    m_view.Run().SetRunClock(nullptr);   // real phases of four seconds
    m_view.OnInitialUpdate();

    ClickStart();
    ASSERT_TRUE(WaitMeasuring());
    fs.Set("delay_ms", "200");
    PumpUntil([] { return false; }, 1500);
    ASSERT_TRUE(m_view.IsRunning());
    ClickStart();   // "Cancel"
    ASSERT_TRUE(WaitIdle()) << "the window waited for the queue";
    EXPECT_EQ(Text(IDC_START), "Start");
    EXPECT_TRUE(Item(IDC_START)->isEnabled());
    EXPECT_TRUE(m_boxes.empty()) << m_boxes[0].text;
    for (const RateEntry& row : m_doc.rates)
        EXPECT_EQ(row.flags, 0);
    fs.Clear();
    WaitForDrains();
}

// Cancel while a large file is filled on a slow target (each request of the
// fault file system waits 50 ms: the fill of 64 MiB would take half a
// minute): the window is idle again at once, without a box, nothing is
// measured and the test file is gone.
TEST_F(RunControlTest, CancelDuringTheFillStopsItAtOnce)
{
    SKIP_WITHOUT_FAULTFS();
    for (const uint16_t nDepth : {1, 4}) {
        SCOPED_TRACE(nDepth);
        CFaultFs fs;
        ASSERT_TRUE(fs.Mounted()) << fs.Error();
        fs.Set("match", "benchtst");
        m_doc.drive = fs.MountDir().string();
        m_doc.filesize = 64 * 1048576;
        m_doc.ChooseQueueDepth(nDepth);
        m_view.OnInitialUpdate();
        fs.Set("delay_ms", "50");

        ClickStart();
        ASSERT_TRUE(fs.WaitForRequest("write", 30)) << fs.Output();
        EXPECT_EQ(m_view.Run().State(), RunState::Preparing);
        EXPECT_EQ(Text(IDC_START), "Cancel");
        ClickStart();   // "Cancel"
        EXPECT_EQ(m_view.Run().State(), RunState::Stopping);
        EXPECT_FALSE(Item(IDC_START)->isEnabled());
        ASSERT_TRUE(WaitIdle()) << "the fill ran on";
        EXPECT_EQ(Text(IDC_START), "Start");
        EXPECT_TRUE(m_boxes.empty()) << m_boxes[0].text;
        for (const RateEntry& row : m_doc.rates)
            EXPECT_EQ(row.flags, 0);
        fs.Clear();
        EXPECT_FALSE(std::filesystem::exists(fs.MountDir() / "benchtst.$$$"));
        WaitForDrains();
    }
}

// Stopped after the worker has filled its file but before the window has
// heard that measuring begins: the run stays stopping, its button greyed;
// the worker's end returns to idle.
TEST_F(RunControlTest, StopWhilePreparingStaysStoppingUntilTheWorkerEnds)
{
    m_view.OnInitialUpdate();
    std::promise<void> reached;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> bHeld{false};
    // The first clock reading comes after the worker has posted that measuring begins.
    m_clock.SetOnRead([&](const ClockReading&) {
        if (bHeld.exchange(true))
            return;
        reached.set_value();
        released.wait_for(std::chrono::seconds(30));
    });
    m_view.Run().Start();
    EXPECT_EQ(m_view.Run().State(), RunState::Preparing);
    // The window has not yet handled what the worker posted meanwhile.
    ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    m_view.Run().Stop();
    EXPECT_EQ(m_view.Run().State(), RunState::Stopping);
    ASSERT_TRUE(PumpUntil([this] { return Text(IDC_STATUS) == "Benchmark in progress..."; }));
    EXPECT_EQ(m_view.Run().State(), RunState::Stopping);
    EXPECT_FALSE(Item(IDC_START)->isEnabled());
    release.set_value();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Text(IDC_START), "Start");
    EXPECT_TRUE(Item(IDC_START)->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(TestFilePath()));
}

// A drive whose sectors are larger than the first size: the first size is
// raised to the sector size (box 1003 shows it), the notice says so (in the
// run log when unattended), the recorded range keeps the choice; when every
// chosen size is too small the run measures nothing.
TEST_F(RunControlTest, FirstSizeIsRaisedToTheSectorSize)
{
    struct Case
    {
        const char* name;
        uint32_t nSector;
        int32_t nFirst, nLast;
        int32_t nFirstAfter;
        bool bNotice;
        std::vector<int> measured;
    } cases[] = {
        {"4096-byte sectors", 4096, 0, 4, 3, true, {3, 4}},
        {"only 512 B chosen", 4096, 0, 0, 3, true, {}},
        {"512-byte sectors", 512, 0, 1, 0, false, {0, 1}},
        {"lookup found nothing", 0, 0, 0, 0, false, {0}},
        {"first size already large enough", 4096, 3, 3, 3, false, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        m_nSectorSize = c.nSector;
        m_doc.iosize1 = c.nFirst;
        m_doc.iosize2 = c.nLast;
        m_view.OnInitialUpdate();
        ClickStart();
        EXPECT_EQ(m_doc.iosize1, c.nFirstAfter);
        EXPECT_EQ(m_doc.iosize2, c.nLast);
        EXPECT_EQ(m_doc.runiosize1, c.nFirst);
        EXPECT_EQ(m_doc.runiosize2, c.nLast);
        EXPECT_EQ(qobject_cast<QComboBox*>(Item(IDC_IOSIZE1))->currentIndex(), c.nFirstAfter);
        ASSERT_TRUE(WaitIdle());
        if (c.bNotice) {
            ASSERT_GE(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text,
                      "Starting transfer size is less than drive's sector size.  It has been adjusted.");
            EXPECT_EQ(m_boxes[0].type, MB_ICONINFORMATION);
            EXPECT_EQ(m_view.Run().Context().strLastMessage,
                      "Starting transfer size is less than drive's sector size.  It has been adjusted.");
        } else {
            EXPECT_TRUE(m_boxes.empty());
        }
        for (int r = 0; r < NUM_TRANSFER_SIZES; ++r) {
            const bool bMeasured = std::find(c.measured.begin(), c.measured.end(), r) != c.measured.end();
            EXPECT_EQ(m_doc.rates[r].flags, bMeasured ? 15 : 0) << r;
        }
        EXPECT_EQ(Text(IDC_IOSIZE1), g_TransferSizes[c.nFirstAfter].label);
    }
}

TEST_F(RunControlTest, UnattendedSectorNoticeGoesToTheLog)
{
    m_scope.options.bUnattended = 1;
    m_nSectorSize = 4096;
    m_doc.iosize1 = 2;
    m_doc.iosize2 = 3;
    m_doc.SetPathName((m_scope.Dir() / "t.bmk").string());
    testing::internal::CaptureStdout();
    m_view.OnInitialUpdate();   // posts Start to itself
    ASSERT_TRUE(PumpUntil([this] { return m_frame.commands.size() == 2; }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(m_boxes.empty());
    const std::string log = ReadFile(m_scope.Dir() / "t.log");
    const size_t nNotice = log.find(
        "Running t.bmk....\r\nStarting transfer size is less than drive's sector size.  It has been adjusted.\r\n");
    const size_t nDone = log.find("Running t.bmk....\r\nTesting completed sucessfully.\r\n");
    EXPECT_NE(nNotice, std::string::npos) << log;
    EXPECT_NE(nDone, std::string::npos) << log;
    EXPECT_LT(nNotice, nDone);
    EXPECT_NE(out.find("Starting transfer size is less than drive's sector size.  It has been adjusted."),
              std::string::npos);
    EXPECT_EQ(m_doc.iosize1, 3);
    EXPECT_EQ(m_doc.runiosize1, 2);
}

// A target whose file system compresses what is written: before a run of
// compressible data the user is told that the rates will be inflated (in
// the run log when unattended); the run still happens, and its low write
// shares are then called compressed. Random data, or a file system that
// does not compress, brings no warning.
TEST_F(RunControlTest, CompressingTargetIsWarnedAboutBeforeTheRun)
{
    const std::string warning = "This target's file system compresses what is written (btrfs compress-force=zstd:3), "
                                "and the test data compresses well, so the write rates will be inflated. To measure "
                                "the device, turn on Verify Data with the \"Random\" pattern.";
    struct Case
    {
        const char* name;
        bool bCompresses;
        bool bVerify;
        int64_t nPattern;
        bool bUnattended;
        bool bWarned;
    } cases[] = {
        {"zeros", true, false, 0, false, true},
        {"a fixed pattern", true, true, 1, false, true},
        {"random data", true, true, RANDOM_PATTERN, false, false},
        {"no compression", false, false, 0, false, false},
        {"zeros, unattended", true, false, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        m_scope.options.bUnattended = c.bUnattended;
        m_compression = CompressionInfo{};
        m_compression.bCompresses = c.bCompresses;
        if (c.bCompresses)
            m_compression.strWhat = "btrfs compress-force=zstd:3";
        m_doc.SetVerifyData(c.bVerify);
        m_doc.pattern = c.nPattern;
        m_doc.iosize1 = m_doc.iosize2 = 3;
        const std::filesystem::path bmk = m_scope.Dir() / (std::string(c.name) + ".bmk");
        m_doc.SetPathName(bmk.string());
        m_frame.commands.clear();
        testing::internal::CaptureStdout();
        if (c.bUnattended) {
            m_view.OnInitialUpdate();   // posts Start to itself
            ASSERT_TRUE(PumpUntil([this] { return m_frame.commands.size() == 2; }));
        } else {
            m_view.OnInitialUpdate();
            ClickStart();
            ASSERT_TRUE(WaitIdle());
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(m_strCompressionTarget, m_doc.drive + "/");
        EXPECT_EQ(m_doc.m_bTargetCompresses, c.bCompresses);
        EXPECT_EQ(m_doc.rates[3].flags, 15);   // the run happened
        const std::string log = c.bUnattended ? ReadFile(bmk.parent_path() / (std::string(c.name) + ".log")) : "";
        if (c.bUnattended) {
            EXPECT_NE(log.find("\r\n" + warning + "\r\n"), std::string::npos) << log;
            EXPECT_TRUE(m_boxes.empty());
        } else if (c.bWarned) {
            ASSERT_GE(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, warning);
            EXPECT_EQ(m_boxes[0].type, MB_ICONWARNING);
        } else {
            for (const auto& box : m_boxes.Boxes())
                EXPECT_NE(box.text, warning);
        }
    }
}

// Cancel during an unattended run (a display lets someone press it): the
// run logs that it was stopped, and Save then Exit reach the frame only
// after the wait, with the window idle, so the frame can close.
TEST_F(RunControlTest, CancelledUnattendedRunStillSavesAndExits)
{
    m_scope.options.bUnattended = 1;
    m_doc.SetPathName((m_scope.Dir() / "t.bmk").string());
    WorkerGate gate;
    m_clock.SetOnRead([&](const ClockReading&) { gate.Hold(); });
    bool bCancelReturned = false;
    bool bAllAfterCancel = true;
    m_frame.onCommand = [&](uint32_t) { bAllAfterCancel = bAllAfterCancel && bCancelReturned && !m_view.IsRunning(); };
    testing::internal::CaptureStdout();
    m_view.OnInitialUpdate();
    ASSERT_TRUE(WaitMeasuring());
    ClickStart();
    bCancelReturned = true;
    ASSERT_TRUE(PumpUntil([this] { return m_frame.commands.size() == 2; }));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(bAllAfterCancel);
    EXPECT_EQ(m_frame.commands, (std::vector<uint32_t>{ID_FILE_SAVE, ID_APP_EXIT}));
    const std::string log = ReadFile(m_scope.Dir() / "t.log");
    EXPECT_NE(log.find("Running t.bmk....\r\nTesting stopped by user.\r\n"), std::string::npos) << log;
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(TestFilePath()));
}

namespace {

SystemContext StubContext()
{
    SystemContext ctx;
    ctx.mountPoint = "/srv/data";
    ctx.fsType = "ext4";
    ctx.mountSource = "/dev/sdb1";
    ctx.nTotalBytes = 1ull << 30;
    ContextDevice device;
    device.name = "sdb1";
    device.model = "<b>Disk</b> & co";
    device.nRotational = 1;
    device.below = {"sdb"};
    ctx.devices = {device};
    ctx.kernel = "6.1.0-test";
    ctx.startTime = "2026-12-13T03:10:42+00:00";
    return ctx;
}

// The tooltip as a user reads it: Qt's rich text turned back into lines.
std::string PlainToolTip(QWidget* p)
{
    QTextDocument text;
    text.setHtml(p->toolTip());
    return text.toPlainText().toStdString();
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

}

// Start replaces the context of the results before with what it captures in
// the target, and the program's version; the run's end adds the end time
// and the backend its requests went through. The Drive list's tooltip then
// says it all, markup in a model name shown as text.
TEST_F(RunControlTest, RunCapturesItsContextAtStartAndCompletesItAtTheEnd)
{
    struct Case
    {
        uint16_t nDepth;
        std::vector<std::string> backends;
    };
    for (const Case& c : {Case{1, {"synchronous"}}, Case{4, {"io_uring", "threads"}}}) {
        SCOPED_TRACE(c.nDepth);
        m_doc.queuedepth = m_doc.chosenqueuedepth = c.nDepth;
        m_doc.context = SystemContext{};
        m_doc.context.kernel = "old";
        m_doc.context.endTime = "old end";
        m_doc.context.cpuModel = "old cpu";
        m_context = StubContext();
        m_view.Run().SetProgramVersion("5.00.2");
        m_view.OnInitialUpdate();
        EXPECT_NE(PlainToolTip(Item(IDC_DRIVE)).find("Linux old"), std::string::npos);

        WorkerGate gate;
        m_clock.SetOnRead([&](const ClockReading&) { gate.Hold(); });
        ClickStart();
        EXPECT_EQ(m_strContextTarget, m_doc.drive + "/");
        EXPECT_EQ(m_doc.context.kernel, "6.1.0-test");
        EXPECT_EQ(m_doc.context.cpuModel, "");
        EXPECT_EQ(m_doc.context.programVersion, "5.00.2");
        EXPECT_EQ(m_doc.context.endTime, "");
        EXPECT_EQ(m_doc.context.ioBackend, "");
        ASSERT_EQ(gate.reached.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        ASSERT_TRUE(WaitMeasuring());
        EXPECT_EQ(m_doc.context.endTime, "");
        gate.release.set_value();
        ASSERT_TRUE(WaitIdle());

        EXPECT_EQ(m_doc.context.startTime, "2026-12-13T03:10:42+00:00");
        EXPECT_EQ(m_doc.context.endTime.size(), m_doc.context.startTime.size()) << m_doc.context.endTime;
        EXPECT_NE(std::find(c.backends.begin(), c.backends.end(), m_doc.context.ioBackend), c.backends.end())
            << m_doc.context.ioBackend;
        const std::string tip = PlainToolTip(Item(IDC_DRIVE));
        // Each line of what was tested, long ones broken between their parts.
        EXPECT_EQ(tip, Joined(WrapToolTipLines(Joined(ContextLines(m_doc.context)), ToolTipBreaks::Phrases)));
        EXPECT_NE(tip.find("Target: /srv/data (ext4 on /dev/sdb1)"), std::string::npos) << tip;
        EXPECT_NE(tip.find("Device sdb1: <b>Disk</b> & co, rotational, on sdb"), std::string::npos) << tip;
        EXPECT_NE(tip.find("Program: version 5.00.2, " + m_doc.context.ioBackend), std::string::npos) << tip;
        EXPECT_EQ(Item(IDC_DRIVE)->toolTip().indexOf("<b>Disk"), -1);
        EXPECT_TRUE(m_boxes.empty());
    }

    // A document without a context has no tooltip.
    m_doc.context = SystemContext{};
    m_view.OnInitialUpdate();
    EXPECT_TRUE(Item(IDC_DRIVE)->toolTip().isEmpty());
}

// A run stopped before it measured records no end: nothing was measured, and
// the results shown keep the context they were measured in.
TEST_F(RunControlTest, RunStoppedWhilePreparingHasNoEndTime)
{
    m_context = StubContext();
    m_doc.context.kernel = "5.10.0-before";
    m_doc.context.endTime = "2026-01-02T03:04:05+00:00";
    m_view.OnInitialUpdate();
    // Held at its first clock reading, once the file is ready: the stop
    // comes before the first phase, however fast the worker is.
    WorkerGate gate;
    m_clock.SetOnRead([&](const ClockReading&) { gate.Hold(); });
    ClickStart();
    EXPECT_EQ(m_doc.context.kernel, "6.1.0-test");
    ASSERT_EQ(gate.reached.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    m_view.Run().Stop();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_doc.context.kernel, "5.10.0-before");
    EXPECT_EQ(m_doc.context.endTime, "2026-01-02T03:04:05+00:00");
}

// An unattended run prints what was tested above its results, its end time
// already set, before Save is posted.
TEST_F(RunControlTest, UnattendedRunPrintsItsContextAboveTheResults)
{
    m_scope.options.bUnattended = 1;
    m_doc.SetPathName((m_scope.Dir() / "t.bmk").string());
    m_context = StubContext();
    std::string strSavedEnd;
    m_frame.onCommand = [&](uint32_t nId) {
        if (nId == ID_FILE_SAVE)
            strSavedEnd = m_doc.context.endTime;
    };
    testing::internal::CaptureStdout();
    m_view.OnInitialUpdate();
    ASSERT_TRUE(PumpUntil([this] { return m_frame.commands.size() == 2; }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(strSavedEnd.empty());
    const std::string lines = Joined(ContextLines(m_doc.context)) + "\nResults for t.bmk (";
    EXPECT_NE(out.find(lines), std::string::npos) << out;
    EXPECT_NE(out.find("Run: from 2026-12-13T03:10:42+00:00 to " + strSavedEnd + "\n"), std::string::npos) << out;
}
