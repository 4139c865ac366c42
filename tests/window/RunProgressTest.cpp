// The progress bar's text during a real run on a temporary folder, its time
// counted on a clock the test moves: the fill, the size under way, the
// countdown between phases, and nothing left once the run stops or ends.
#include "RunControlSupport.h"

#include "tests/support/FakeClock.h"

using namespace runtest;

TEST_F(RunControlTest, ProgressBarTellsTheSizeUnderWayAndTheTimeLeft)
{
    for (const bool bCancel : {false, true}) {
        SCOPED_TRACE(bCancel ? "cancelled" : "to its end");
        CFakeClock progressClock(0);   // at a change of second; moves only when told
        m_view.Run().SetProgressClock(&progressClock);
        WorkerGate gate;
        m_clock.SetOnRead([&](const ClockReading&) { gate.Hold(); });
        ClickStart();
        // One buffer fills a 64 KiB file: no rate, so no time yet.
        EXPECT_EQ(m_view.Run().ProgressText(), "Filling the test file");

        ASSERT_EQ(gate.reached.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        ASSERT_TRUE(WaitMeasuring());
        // Two sizes, four phases from the next second, 5 s apart: 20 s.
        const QString first = QStringLiteral("Writing 4 KiB (1 of 2), about 20 s left");
        ASSERT_TRUE(PumpUntil([&] { return Progress()->format() == first; })) << Progress()->format().toStdString();
        EXPECT_TRUE(Progress()->isTextVisible());
        EXPECT_EQ(Text(IDC_STATUS), "Benchmark in progress...");
        // The countdown moves once a second with the clock.
        progressClock.AdvanceMs(3'000);
        const QString later = QStringLiteral("Writing 4 KiB (1 of 2), about 17 s left");
        ASSERT_TRUE(PumpUntil([&] { return Progress()->format() == later; })) << Progress()->format().toStdString();

        if (bCancel) {
            ClickStart();   // Cancel
            EXPECT_EQ(m_view.Run().ProgressText(), "");
            EXPECT_FALSE(Progress()->isTextVisible());
        } else {
            gate.release.set_value();
        }
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(m_view.Run().ProgressText(), "");
        EXPECT_FALSE(Progress()->isTextVisible());
        m_clock.SetOnRead({});
        m_view.Run().SetProgressClock(nullptr);
    }
}

// The time left counts with the phase length chosen on the form.
TEST_F(RunControlTest, TimeLeftFollowsThePhaseLengthChosenOnTheForm)
{
    const struct
    {
        int index;   // in "Measure each size for:"
        const char* pszFirst;
    } cases[] = {
        {0, "Writing 4 KiB (1 of 2), about 20 s left"},   // four phases from the next second, 5 s apart
        {2, "Writing 4 KiB (1 of 2), about 2 min 5 s left"},   // 31 s apart: 124 s, told to 5 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        auto* pPhase = m_view.findChild<QComboBox*>(QString::number(IDC_PHASE));
        pPhase->setCurrentIndex(c.index);
        emit pPhase->activated(c.index);
        CFakeClock progressClock(0);
        m_view.Run().SetProgressClock(&progressClock);
        WorkerGate gate;
        m_clock.SetOnRead([&](const ClockReading&) { gate.Hold(); });
        ClickStart();
        ASSERT_EQ(gate.reached.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        ASSERT_TRUE(WaitMeasuring());
        const QString first = QString::fromUtf8(c.pszFirst);
        EXPECT_TRUE(PumpUntil([&] { return Progress()->format() == first; })) << Progress()->format().toStdString();
        ClickStart();   // Cancel
        ASSERT_TRUE(WaitIdle());
        m_clock.SetOnRead({});
        m_view.Run().SetProgressClock(nullptr);
    }
}
