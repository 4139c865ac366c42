#include "engine/BenchmarkThread.h"

#include "BenchRunSupport.h"

#include "engine/OffsetGenerator.h"
#include "engine/RunContext.h"
#include "engine/TestFile.h"
#include "platform/base/MessageBox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <thread>
#include <unistd.h>

using namespace benchtest;

namespace {

// A run as the window starts it: the settings taken from the document, its
// events presented for that document.
struct WorkerRun
{
    CBenchDoc doc;
    CTestFile file;
    CRunContext context;
    CRecordingWindow window;
    std::string strTestFile;
    uint32_t nResult = 99;

    // The runs' messages do not depend on the disk the tests run on: no
    // device counters unless a test hands some in.
    explicit WorkerRun(const CRunScope& scope) : strTestFile(scope.TestFile())
    {
        file.SetDeviceCounterSource([](DeviceCounters&) { return false; });
    }

    BenchRun Inputs(CClock& clock, int nUnits = 0, const std::string& strMinutes = "30")
    {
        file.Reset();
        context = CRunContext{};
        context.strTestFile = strTestFile;
        context.settings = RunSettingsOf(doc, strMinutes);
        window.Begin(doc, RateUnitAt(nUnits), strMinutes);
        return BenchRun{&context, &file, &window, &clock};
    }
    void Go(CClock& clock, int nUnits = 0, std::string strMinutes = "30")
    {
        nResult = BenchmarkThread(Inputs(clock, nUnits, strMinutes));
        file.Close();
    }
};

size_t Sweeps(const CRecordingWindow& window)
{
    return window.OfKind(SHOWN_REDRAWCHART).size();
}

// Kinds of the messages after the one that starts measuring, without the
// 63 texts that clear the table.
std::vector<uint32_t> KindsAfterClear(const std::vector<ShownMessage>& messages)
{
    std::vector<uint32_t> kinds;
    for (const ShownMessage& msg : messages)
        if (!(msg.kind == SHOWN_SETTEXT && msg.text.empty()))
            kinds.push_back(msg.kind);
    return kinds;
}

// Labels in the top rows, bars with direction and row, values as stored
// in the document, for a run of rows 3 and 4.
void ExpectLabelsAndBars(const WorkerRun& run, const std::vector<ShownMessage>& messages)
{
    const std::vector<ShownMessage> labels = [&] {
        std::vector<ShownMessage> v;
        for (const ShownMessage& msg : messages)
            if (msg.kind == SHOWN_SETTEXT && !msg.text.empty())
                v.push_back(msg);
        return v;
    }();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].controlId, 1100);
    EXPECT_EQ(labels[0].text, "4 KiB");
    EXPECT_EQ(labels[1].controlId, 1101);
    EXPECT_EQ(labels[1].text, "8 KiB");
    const std::vector<ShownMessage> bars = run.window.OfKind(SHOWN_DRAWBAR);
    ASSERT_EQ(bars.size(), 4u);
    const RateEntry& r3 = run.doc.rates[3];
    const RateEntry& r4 = run.doc.rates[4];
    EXPECT_EQ(bars[0].direction, BAR_WRITE);
    EXPECT_EQ(bars[0].slot, 0);
    EXPECT_EQ(bars[0].value, r3.writebps);
    EXPECT_EQ(bars[1].direction, BAR_READ);
    EXPECT_EQ(bars[1].slot, 0);
    EXPECT_EQ(bars[1].value, r3.readbps);
    EXPECT_EQ(bars[2].direction, BAR_WRITE);
    EXPECT_EQ(bars[2].slot, 1);
    EXPECT_EQ(bars[2].value, r4.writebps);
    EXPECT_EQ(bars[3].direction, BAR_READ);
    EXPECT_EQ(bars[3].slot, 1);
    EXPECT_EQ(bars[3].value, r4.readbps);
}

}

// The whole protocol of a two-size interactive run: the fill's step, the
// start of measuring, the cleared table and chart, then per size the label,
// scale, bar and step of the write result and the scale, bar and step of the
// read result, and the end of the run.
TEST(BenchmarkThread, SmallRunPostsItsMessagesInOrder)
{
    CRunScope scope;
    WorkerRun run(scope);
    SmallTest(run.doc, 3, 4);   // 4 KiB and 8 KiB
    run.doc.queuedepth = 4;     // the real queue backend
    CFakeClock clock(1000);
    run.Go(clock);
    ASSERT_EQ(run.nResult, 0u);

    const std::vector<ShownMessage> messages = run.window.Messages();
    const std::vector<uint32_t> expected = {
        SHOWN_STEP,     SHOWN_INPROGRESS, SHOWN_SETPOS,   SHOWN_REDRAWCHART, SHOWN_SETTEXT,
        SHOWN_FITSCALE, SHOWN_DRAWBAR,    SHOWN_STEP,     SHOWN_FITSCALE,    SHOWN_DRAWBAR,
        SHOWN_STEP,     SHOWN_SETTEXT,    SHOWN_FITSCALE, SHOWN_DRAWBAR,     SHOWN_STEP,
        SHOWN_FITSCALE, SHOWN_DRAWBAR,    SHOWN_STEP,     SHOWN_DONE,
    };
    EXPECT_EQ(KindsAfterClear(messages), expected);

    // The 63 cleared texts: rows 0..20 of the label, write and read columns.
    std::vector<int32_t> cleared;
    for (const ShownMessage& msg : messages)
        if (msg.kind == SHOWN_SETTEXT && msg.text.empty())
            cleared.push_back(msg.controlId);
    ASSERT_EQ(cleared.size(), 63u);
    for (int32_t k = 0; k < 21; ++k) {
        EXPECT_EQ(cleared[3 * k], 1100 + k);
        EXPECT_EQ(cleared[3 * k + 1], 1200 + k);
        EXPECT_EQ(cleared[3 * k + 2], 1300 + k);
    }

    ExpectLabelsAndBars(run, messages);

    // 64 KiB written four times over in five seconds of the fake clock.
    EXPECT_EQ(run.doc.rates[3].writebps, 52428u);
    EXPECT_EQ(run.doc.rates[3].writeiops, 12u);
    EXPECT_EQ(run.doc.rates[4].readiops, 6u);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(run.doc.rates[i].flags, (i == 3 || i == 4) ? 15 : 0) << "row " << i;
    EXPECT_EQ(run.doc.maxbps, 52428u);
    EXPECT_EQ(run.doc.maxiops, 12u);
    EXPECT_TRUE(run.doc.IsModified());
}

// The worker reports what it measured and leaves the document alone: with
// nobody presenting its events, the document keeps no rate, and the events
// carry the rates in the order of the phases, ending with the outcome.
TEST(BenchmarkThread, TheWorkerReportsEventsAndWritesNoDocument)
{
    CRunScope scope;
    CBenchDoc doc;
    SmallTest(doc, 3, 4);
    CRunContext context;
    context.strTestFile = scope.TestFile();
    context.settings = RunSettingsOf(doc, "30");
    CTestFile file;
    file.SetDeviceCounterSource([](DeviceCounters&) { return false; });
    file.Reset();
    CRecordingWindow events;   // no Begin: nothing is presented
    CFakeClock clock(1000);
    ASSERT_EQ(BenchmarkThread({&context, &file, &events, &clock}), 0u);
    file.Close();

    for (const RateEntry& row : doc.rates)
        EXPECT_EQ(row.flags, 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(events.Messages().empty());

    std::vector<std::string> kinds;
    std::vector<PhaseMeasured> phases;
    for (const RunEvent& event : events.Events()) {
        static const char* const NAMES[] = {"fill",     "prepared", "sweep", "measured",
                                            "unmeasured", "errors", "notice", "ended"};
        kinds.emplace_back(NAMES[event.index()]);
        if (const auto* pPhase = std::get_if<PhaseMeasured>(&event))
            phases.push_back(*pPhase);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"fill", "prepared", "sweep", "measured", "measured", "measured",
                                                "measured", "ended"}));
    ASSERT_EQ(phases.size(), 4u);
    for (size_t n = 0; n < phases.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(phases[n].nRow, 3 + static_cast<int32_t>(n / 2));
        EXPECT_EQ(phases[n].nSlot, static_cast<int32_t>(n / 2));
        EXPECT_EQ(phases[n].direction, n % 2 == 0 ? BAR_WRITE : BAR_READ);
        EXPECT_GT(phases[n].rates.nBytesPerSecond, 0u);
        EXPECT_EQ(phases[n].rates.nDeviceShare, -1);
    }
    // 64 KiB written four times over in five seconds of the fake clock.
    EXPECT_EQ(phases[0].rates.nBytesPerSecond, 52428u);
    EXPECT_EQ(std::get<RunEnded>(events.Events().back()).outcome, RunOutcome::Completed);
}

// The chart's scale is fitted against the document maximum as it was before
// the value being drawn raised it: the first value of a sweep meets 0, each
// later one the largest stored so far, in the unit shown (IO/s against
// maxiops, bytes/s against maxbps).
TEST(BenchmarkThread, ScaleIsFittedAgainstTheMaximumBeforeItRises)
{
    for (int nUnits : {0, 1, 2}) {
        SCOPED_TRACE(nUnits);
        CRunScope scope;
        WorkerRun run(scope);
        SmallTest(run.doc, 0, 4);
        CFakeClock clock(1000);
        run.Go(clock, nUnits);
        const std::vector<ShownMessage> fits = run.window.OfKind(SHOWN_FITSCALE);
        const std::vector<ShownMessage> bars = run.window.OfKind(SHOWN_DRAWBAR);
        ASSERT_EQ(fits.size(), 10u);
        ASSERT_EQ(bars.size(), 10u);
        uint64_t nMax = 0;
        for (size_t n = 0; n < fits.size(); ++n) {
            SCOPED_TRACE(n);
            const RateEntry& row = run.doc.rates[bars[n].slot];   // the fit goes with the bar after it
            const bool bRead = n % 2 == 1;
            const uint64_t v =
                nUnits == 2 ? (bRead ? row.readiops : row.writeiops) : (bRead ? row.readbps : row.writebps);
            EXPECT_EQ(fits[n].value, v);
            EXPECT_EQ(bars[n].value, v);
            EXPECT_EQ(fits[n].docMax, nMax);
            nMax = std::max(nMax, v);
        }
        EXPECT_EQ(fits[0].docMax, 0u);
        EXPECT_GT(fits[0].value, 0u);
        EXPECT_EQ(nUnits == 2 ? run.doc.maxiops : run.doc.maxbps, nMax);
    }
}

// Cancel pressed while a read phase is under way, from the window's thread:
// the request in hand completes, that phase stores nothing, no later size
// runs, and a verifying run still says it found no errors.
TEST(BenchmarkThread, StopDuringAPhaseStoresNothingMore)
{
    for (bool bUnattended : {false, true}) {
        SCOPED_TRACE(bUnattended ? "unattended" : "interactive");
        CRunScope scope;
        scope.options.bUnattended = bUnattended;
        WorkerRun run(scope);
        SmallTest(run.doc, 0, 2);   // 512 B, 1 KiB, 2 KiB
        run.doc.filesize = 1024 * 1024;
        run.doc.verifydata = 1;
        run.doc.pattern = 12;

        // The clock is the meeting point: at the first checkpoint of the
        // first read phase the worker waits until the window has pressed Stop.
        std::promise<void> atCheckpoint;
        std::promise<void> stopped;
        std::shared_future<void> stoppedFuture = stopped.get_future().share();
        bool bMet = false;
        CHookClock clock(1000);
        clock.SetOnRead([&](const ClockReading&) {
            if (!bMet && run.file.m_nReadCount == 1000) {
                bMet = true;
                atCheckpoint.set_value();
                stoppedFuture.wait_for(std::chrono::seconds(30));
            }
        });

        const BenchRun inputs = run.Inputs(clock);
        std::future<uint32_t> worker = std::async(std::launch::async, [&] { return BenchmarkThread(inputs); });
        ASSERT_EQ(atCheckpoint.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        g_bStopTest = true;
        stopped.set_value();
        ASSERT_EQ(worker.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(worker.get(), 0u);
        EXPECT_EQ(run.file.GetError(), 0u);
        EXPECT_EQ(run.context.DataErrorCount(), 0);
        run.file.Close();

        EXPECT_EQ(run.doc.rates[0].flags, RATE_WRITEBPS | RATE_WRITEIOPS);
        EXPECT_GT(run.doc.rates[0].writebps, 0u);
        EXPECT_EQ(run.doc.rates[0].readbps, 0u);
        EXPECT_EQ(run.doc.rates[1].flags, 0);
        EXPECT_EQ(run.doc.rates[2].flags, 0);
        EXPECT_EQ(run.window.OfKind(SHOWN_DRAWBAR).size(), 1u);
        const std::vector<std::string> expected =
            bUnattended ? std::vector<std::string>{"log:Testing stopped by user.", "command:save", "command:exit"}
                        : std::vector<std::string>{"box:No errors detected.", "done"};
        EXPECT_EQ(run.window.Notices(), expected);
        EXPECT_TRUE(run.doc.IsModified());
    }
}

// An I/O error ends the run where it happened: the failed phase and the
// sizes after it store nothing, no verification verdict follows, and an
// unattended run logs the error, adds no closing line, saves and exits.
TEST(BenchmarkThread, IoErrorEndsTheRun)
{
    for (bool bUnattended : {false, true}) {
        SCOPED_TRACE(bUnattended ? "unattended" : "interactive");
        CRunScope scope;
        scope.options.bUnattended = bUnattended;
        WorkerRun run(scope);
        SmallTest(run.doc, 3, 5);
        run.doc.queuedepth = 4;
        run.doc.verifydata = 1;   // overlapped: nothing compared, but the verdict rules apply
        auto pLog = std::make_shared<QueueLog>();
        // The fill is one request and the write phase of 4 KiB 64 more: fail
        // the 8th request of its read phase.
        pLog->nFailCompleteAt = 1 + 64 + 8;
        CFakeClock clock(1000);
        const BenchRun inputs = run.Inputs(clock);
        run.file.SetQueueFactory([pLog] { return std::make_unique<CQueueDouble>(pLog); });
        EXPECT_EQ(BenchmarkThread(inputs), 0u);
        run.file.Close();

        EXPECT_EQ(run.doc.rates[3].flags, RATE_WRITEBPS | RATE_WRITEIOPS);
        EXPECT_EQ(run.doc.rates[4].flags, 0);
        EXPECT_EQ(run.doc.rates[5].flags, 0);
        const std::string text = "Error(s) on read file, code 5 (0x00000005).";
        const std::vector<std::string> expected =
            bUnattended ? std::vector<std::string>{"log:" + text, "command:save", "command:exit"}
                        : std::vector<std::string>{"box:" + text, "done"};
        EXPECT_EQ(run.window.Notices(), expected);
        for (const ShownMessage& msg : run.window.OfKind(SHOWN_MESSAGEBOX))
            EXPECT_EQ(msg.style, MB_ICONERROR);
        EXPECT_TRUE(run.doc.IsModified());
    }
}

// "Run continuously" repeats the sweep only while verifying, and only for the
// minutes typed (read as a leading decimal number, anything else being 0);
// the minutes are checked at the end of each sweep and the typed text is
// kept in the document.
TEST(BenchmarkThread, ContinuousRunRepeatsForTheTypedMinutes)
{
    struct Case
    {
        const char* minutes;
        int32_t verify;
        int64_t calendarStep;   // seconds per calendar reading
        size_t sweeps;
        const char* ioruntime;
    } cases[] = {
        {"0", 1, 30, 1, "0"},     {"abc", 1, 30, 1, "abc"}, {"", 1, 30, 1, ""},
        {"-3", 1, 30, 1, "-3"},   {"1", 1, 30, 2, "1"},   // 30 s: 0 minutes, again; 60 s: done
        {" 2x", 1, 30, 4, " 2x"},                         // 0, 1, 1, 2 minutes
        {"5", 0, 30, 1, "30"},                            // not verifying: one sweep, text not taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        CRunScope scope;
        WorkerRun run(scope);
        SmallTest(run.doc, 3, 3);
        run.doc.verifydata = c.verify;
        run.doc.continuousio = 1;
        run.doc.pattern = 10;
        CFakeClock clock(1000, c.calendarStep);
        run.Go(clock, 0, c.minutes);
        EXPECT_EQ(Sweeps(run.window), c.sweeps);
        EXPECT_EQ(run.window.OfKind(SHOWN_DRAWBAR).size(), 2 * c.sweeps);
        EXPECT_EQ(run.doc.ioruntime, c.ioruntime);
        EXPECT_EQ(run.context.DataErrorCount(), 0);
        // A verified read rate says none were found; an unverified one says nothing.
        EXPECT_EQ(run.doc.rates[3].readcheck.nErrors, c.verify ? 0 : DATA_NOT_CHECKED);
        const std::vector<std::string> expected =
            c.verify ? std::vector<std::string>{"box:No errors detected.", "done"} : std::vector<std::string>{"done"};
        EXPECT_EQ(run.window.Notices(), expected);
    }
}

// Corrupted data found in a continuous verifying run ends the sweeps after
// the sweep that found it; the interactive run says so and asks for the
// error dialog, the unattended one logs the error list and its closing line.
TEST(BenchmarkThread, DataErrorEndsAContinuousRun)
{
    for (bool bUnattended : {false, true}) {
        SCOPED_TRACE(bUnattended ? "unattended" : "interactive");
        CRunScope scope;
        scope.options.bUnattended = bUnattended;
        scope.options.bKeepTestFile = 1;   // so the test can reach the file by name
        WorkerRun run(scope);
        SmallTest(run.doc, 3, 4);
        run.doc.verifydata = 1;
        run.doc.continuousio = 1;
        run.doc.pattern = 12;
        // Between the first write phase and its read phase, another writer
        // damages the first word of the file on disk.
        bool bDamaged = false;
        run.window.SetOnPost([&](const ShownMessage& msg) {
            if (msg.kind == SHOWN_DRAWBAR && msg.direction == BAR_WRITE && !bDamaged) {
                bDamaged = true;
                const int fd = open(run.context.strTestFile.c_str(), O_WRONLY | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                const uint32_t nWord = ~*reinterpret_cast<const uint32_t*>(run.file.WriteBuffer());
                ASSERT_EQ(pwrite(fd, &nWord, sizeof nWord, 0), static_cast<ssize_t>(sizeof nWord));
                close(fd);
            }
        });
        CFakeClock clock(1000, 0);   // the minutes never run out
        run.Go(clock, 0, "100");
        ASSERT_TRUE(bDamaged);
        EXPECT_GT(run.context.DataErrorCount(), 0);
        EXPECT_EQ(Sweeps(run.window), 1u);
        EXPECT_EQ(run.doc.rates[4].flags, 15);   // the sweep went on to its end
        const std::vector<std::string> expected =
            bUnattended ? std::vector<std::string>{"log:<error list>",
                                                   "log:Testing stopped by Tarnwick due to error detection.",
                                                   "command:save", "command:exit"}
                        : std::vector<std::string>{"box:Testing stopped due to error detection.", "showerrors", "done"};
        EXPECT_EQ(run.window.Notices(), expected);
    }
}

// A verifying run in random order: the reads visit the blocks in the order
// the writes did, so a sound file gives no error, though the write phase
// ends before it has visited every block (the fill left other bytes in the
// rest); a word damaged in one block between the phases is found, with the
// value the pattern put there.
TEST(BenchmarkThread, RandomOrderVerifiesEveryBlockAndFindsADamagedOne)
{
    for (const bool bDamage : {false, true}) {
        SCOPED_TRACE(bDamage ? "one word damaged" : "sound");
        CRunScope scope;
        scope.options.bKeepTestFile = 1;   // so the test can reach the file by name
        WorkerRun run(scope);
        SmallTest(run.doc, 3, 3);   // 4 KiB requests
        // 4096 blocks: the fake clock ends a phase after about 4000 requests.
        run.doc.filesize = 16u << 20;
        run.doc.verifydata = 1;
        run.doc.pattern = 12;
        run.doc.access = AccessOrder::Random;
        run.doc.accessseed = 5;
        constexpr uint32_t WORD = 3;
        // The first block of the order: written, and read back.
        COffsetGenerator order(run.doc.filesize, 4096, AccessOrder::Random, 5);
        order.StartPass();
        uint64_t nBlockOffset = 0;
        ASSERT_TRUE(order.Next(nBlockOffset));
        uint32_t nExpected = 0;
        run.window.SetOnPost([&](const ShownMessage& msg) {
            if (!bDamage || msg.kind != SHOWN_DRAWBAR || msg.direction != BAR_WRITE)
                return;
            const int fd = open(run.context.strTestFile.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            nExpected = reinterpret_cast<const uint32_t*>(run.file.WriteBuffer())[WORD];
            const uint32_t nWord = ~nExpected;
            ASSERT_EQ(pwrite(fd, &nWord, sizeof nWord, static_cast<off_t>(nBlockOffset + WORD * 4)),
                      static_cast<ssize_t>(sizeof nWord));
            close(fd);
        });
        CFakeClock clock(1000, 0);
        run.Go(clock);
        ASSERT_EQ(run.nResult, 0u);
        EXPECT_EQ(run.doc.rates[3].flags, 15);
        EXPECT_LT(run.file.m_nWriteCount, 4096u);
        if (!bDamage) {
            EXPECT_EQ(run.context.DataErrorCount(), 0);
            continue;
        }
        // Found once for each pass of the read phase that reached the block,
        // at its place in the file.
        ASSERT_GT(run.context.DataErrorCount(), 0);
        ASSERT_EQ(run.context.DataErrorOffsets().size(), run.context.DataErrors().size());
        for (size_t i = 0; i < run.context.DataErrors().size(); ++i) {
            const DataErrorRecord& error = run.context.DataErrors()[i];
            EXPECT_EQ(error.dwTransferSize, 4096u);
            EXPECT_EQ(error.dwBufferIndex, WORD);
            EXPECT_EQ(error.dwExpected, nExpected);
            EXPECT_EQ(error.dwActual, ~nExpected);
            EXPECT_EQ(run.context.DataErrorOffsets()[i], nBlockOffset + WORD * 4);
        }
    }
}

// A first size above the last, as the sector-size adjustment can leave it,
// measures nothing: the table is cleared and the run ends with its outcome.
TEST(BenchmarkThread, EmptyRangeMeasuresNothing)
{
    CRunScope scope;
    WorkerRun run(scope);
    SmallTest(run.doc, 3, 0);
    run.doc.verifydata = 1;
    CFakeClock clock(1000);
    run.Go(clock);
    EXPECT_EQ(run.nResult, 0u);
    EXPECT_EQ(clock.Reads(), 0u);
    EXPECT_EQ(run.window.OfKind(SHOWN_DRAWBAR).size(), 0u);
    EXPECT_EQ(Sweeps(run.window), 1u);
    for (const RateEntry& row : run.doc.rates)
        EXPECT_EQ(row.flags, 0);
    EXPECT_EQ(run.window.Notices(), (std::vector<std::string>{"box:No errors detected.", "done"}));
    EXPECT_TRUE(run.doc.IsModified());
}

// The end of a run as the window and the main frame see it, attended and
// unattended, successful and with a test file that cannot be created.
TEST(BenchmarkThread, EndOfRunMessages)
{
    struct Case
    {
        const char* name;
        bool bUnattended;
        bool bBadTarget;
        uint32_t result;
        std::vector<std::string> notices;
    } cases[] = {
        {"interactive", false, false, 0, {"done"}},
        {"unattended", true, false, 0, {"log:Testing completed sucessfully.", "command:save", "command:exit"}},
        {"interactive, no file", false, true, 1, {"box:Cannot open file benchtst.$$$.", "endbenchmark"}},
        {"unattended, no file", true, true, 1, {"log:Cannot open file benchtst.$$$.", "command:exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRunScope scope;
        scope.options.bUnattended = c.bUnattended;
        WorkerRun run(scope);
        if (c.bBadTarget)
            run.strTestFile = (scope.Dir() / "missing" / "benchtst.$$$").string();
        SmallTest(run.doc, 3, 3);
        CFakeClock clock(1000);
        run.Go(clock);
        EXPECT_EQ(run.nResult, c.result);
        EXPECT_EQ(run.window.Notices(), c.notices);
        // A run that never started leaves the document as it was.
        EXPECT_EQ(run.doc.IsModified(), !c.bBadTarget);
        EXPECT_EQ(run.window.OfKind(SHOWN_INPROGRESS).size(), c.bBadTarget ? 0u : 1u);
    }
}

// What the device counters say is stored with each rate; an unattended run
// logs the one sentence about it before its closing line, a run in the
// window leaves it to the form.
TEST(BenchmarkThread, DeviceSharesAreStoredAndTheirSentenceLogged)
{
    struct Case
    {
        const char* name;
        uint64_t nStep;   // what the devices transferred between two readings
        int16_t nShare;
        const char* pszSentence;
    } cases[] = {
        {"nothing reached the device", 0, 0,
         "log:Reads came from the page cache and writes stayed in memory: turn on Direct I/O."},
        {"far more than asked", uint64_t{1} << 40, MAX_DEVICE_SHARE,
         "log:The device moved far more than asked: copy-on-write, parity or other programs using it."},
    };
    for (const Case& c : cases) {
        for (const bool bUnattended : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (bUnattended ? ", unattended" : ", interactive"));
            CRunScope scope;
            scope.options.bUnattended = bUnattended;
            WorkerRun run(scope);
            DeviceCounters total;
            run.file.SetDeviceCounterSource([&total, &c](DeviceCounters& counters) {
                total.nBytesRead += c.nStep;
                total.nBytesWritten += c.nStep;
                counters = total;
                return true;
            });
            SmallTest(run.doc, 3, 4);
            CFakeClock clock(1000);
            run.Go(clock);
            ASSERT_EQ(run.nResult, 0u);
            for (int i = 3; i <= 4; ++i) {
                EXPECT_EQ(run.doc.rates[i].writedevice, c.nShare);
                EXPECT_EQ(run.doc.rates[i].readdevice, c.nShare);
            }
            const std::vector<std::string> expected =
                bUnattended ? std::vector<std::string>{c.pszSentence, "log:Testing completed sucessfully.",
                                                       "command:save", "command:exit"}
                            : std::vector<std::string>{"done"};
            EXPECT_EQ(run.window.Notices(), expected);
        }
    }
}

// Direct I/O through the real queue, where the file system allows it.
TEST(BenchmarkThread, DirectRunOnARealFile)
{
    CRunScope scope;
    WorkerRun run(scope);
    SmallTest(run.doc, 3, 7);
    run.doc.directio = 1;
    run.doc.queuedepth = 8;
    CFakeClock clock(1000);
    run.Go(clock);
    if (run.nResult == 1)
        GTEST_SKIP() << "the temporary directory does not take direct I/O: " << run.context.strLastMessage;
    for (int i = 3; i <= 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.doc.rates[i].flags, 15);
        // Whole passes over 64 KiB: four of them in five clock seconds.
        EXPECT_EQ(run.doc.rates[i].writebps, 52428u);
        EXPECT_EQ(run.doc.rates[i].readbps, 52428u);
    }
    EXPECT_FALSE(std::filesystem::exists(run.strTestFile));
}

TEST(BenchmarkThread, RunMinutesReadAsALeadingNumber)
{
    struct Case
    {
        const char* text;
        long minutes;
    } cases[] = {{"30", 30},    {"  7", 7}, {"+4", 4}, {"-2", -2},
                 {"12abc", 12}, {"abc", 0}, {"", 0},   {"99999999999999999999999", LONG_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseRunMinutes(c.text), c.minutes);
    }
}
