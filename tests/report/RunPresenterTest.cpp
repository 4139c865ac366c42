#include "report/RunPresenter.h"

#include "document/BenchDoc.h"
#include "tests/engine/BenchRunSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace benchtest;

namespace {

// A run's last events as the window presents them, attended and unattended.
std::vector<std::string> Presented(bool bUnattended, bool bContinuous, const std::vector<RunEvent>& events)
{
    CRunScope scope;
    scope.options.bUnattended = bUnattended;
    CBenchDoc doc;
    SmallTest(doc, 3, 3);
    doc.verifydata = 1;
    doc.continuousio = bContinuous ? 1 : 0;
    CRecordingWindow window;
    window.Begin(doc, UNITS_DECIMAL, "5");
    for (const RunEvent& event : events)
        window.Emit(event);
    return window.Notices();
}

}

// Each outcome of a run, and what the window makes of it: a run that never
// measured ends without a verdict (unattended: only Exit, nothing saved);
// one that measured gets its closing line, Save and Exit when unattended.
TEST(RunPresenter, EachOutcomeEndsTheRunAsBefore)
{
    struct Case
    {
        RunOutcome outcome;
        std::vector<std::string> attended;
        std::vector<std::string> unattended;
    } cases[] = {
        {RunOutcome::OpenFailed, {"endbenchmark"}, {"command:exit"}},
        {RunOutcome::StoppedPreparing, {"endbenchmark"}, {"log:Testing stopped by user.", "command:exit"}},
        {RunOutcome::Completed, {"done"}, {"log:Testing completed sucessfully.", "command:save", "command:exit"}},
        {RunOutcome::StoppedByUser, {"done"}, {"log:Testing stopped by user.", "command:save", "command:exit"}},
        {RunOutcome::StoppedOnDataErrors,
         {"done"},
         {"log:Testing stopped by Tarnwick due to error detection.", "command:save", "command:exit"}},
        {RunOutcome::EndedWithErrors, {"done"}, {"command:save", "command:exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        EXPECT_EQ(Presented(false, false, {RunEnded{c.outcome}}), c.attended);
        EXPECT_EQ(Presented(true, false, {RunEnded{c.outcome}}), c.unattended);
    }
}

// A notice is a box of its severity in the window and a log line unattended;
// the verdict on the data is a box (and the error dialog) in the window, and
// only a list of errors, logged, unattended.
TEST(RunPresenter, NoticesAndVerdictsAreBoxesOrLogLines)
{
    const DataErrorRecord record{4096, 3, 0xAA55AA55, 0xAA55AA54};
    struct Case
    {
        const char* name;
        bool bContinuous;
        RunEvent event;
        std::vector<std::string> attended;
        std::vector<std::string> unattended;
    } cases[] = {
        {"error", false, Notice{NoticeSeverity::Error, "Cannot open file benchtst.$$$."},
         {"box:Cannot open file benchtst.$$$."}, {"log:Cannot open file benchtst.$$$."}},
        {"no errors", false, DataErrors{}, {"box:No errors detected."}, {}},
        {"errors", false, DataErrors{{record}, {0}, 1, 1}, {"showerrors"}, {"log:<error list>"}},
        {"errors, continuous", true, DataErrors{{record}, {0}, 1, 1},
         {"box:Testing stopped due to error detection.", "showerrors"}, {"log:<error list>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Presented(false, c.bContinuous, {c.event}), c.attended);
        EXPECT_EQ(Presented(true, c.bContinuous, {c.event}), c.unattended);
    }
}

// Rates reach the document only through the presenter, on the thread that
// presents: a measured phase fills its row and the maxima, a sweep's start
// empties them, and the minutes of a continuous run are kept.
TEST(RunPresenter, TheDocumentGetsTheRatesItIsShown)
{
    CRunScope scope;
    CBenchDoc doc;
    SmallTest(doc, 3, 3);
    doc.verifydata = 1;
    doc.continuousio = 1;
    CRecordingWindow window;
    window.Begin(doc, UNITS_IOPS, " 7x");
    PhaseRates rates;
    rates.nBytesPerSecond = 4096000;
    rates.nIoPerSecond = 1000;
    rates.nDeviceShare = 100;
    window.Emit(RunPrepared{});
    window.Emit(SweepStarted{});
    window.Emit(PhaseMeasured{3, 0, BAR_WRITE, rates});
    EXPECT_EQ(doc.ioruntime, " 7x");
    EXPECT_EQ(doc.rates[3].writebps, 4096000u);
    EXPECT_EQ(doc.rates[3].writeiops, 1000u);
    EXPECT_EQ(doc.rates[3].writedevice, 100);
    EXPECT_EQ(doc.rates[3].flags, RATE_WRITEBPS | RATE_WRITEIOPS);
    EXPECT_EQ(doc.maxiops, 1000u);
    const std::vector<ShownMessage> bars = window.OfKind(SHOWN_DRAWBAR);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].value, 1000u) << "in the unit shown";
    EXPECT_EQ(window.OfKind(SHOWN_FITSCALE)[0].docMax, 0u) << "the maximum before the value rose";

    window.Emit(SweepStarted{});
    EXPECT_EQ(doc.rates[3].flags, 0);
    EXPECT_EQ(doc.maxiops, 0u);
    EXPECT_EQ(doc.maxbps, 0u);
}
