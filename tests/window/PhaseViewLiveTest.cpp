// The phase view during a real run of one-second phases: it follows the
// phase under way as the worker hands over its intervals, and once a phase
// has ended it draws what the document stored.
#include "document/PhaseLength.h"
#include "tests/window/RunControlSupport.h"
#include "window/PhaseView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The phase length the tests may shorten, put back as it was.
class CPhaseSecondsScope
{
public:
    explicit CPhaseSecondsScope(const char* pszSeconds)
    {
        if (const char* pszBefore = std::getenv(PHASE_SECONDS_TEST_VARIABLE))
            m_before = pszBefore;
        setenv(PHASE_SECONDS_TEST_VARIABLE, pszSeconds, 1);
    }
    ~CPhaseSecondsScope()
    {
        if (m_before)
            setenv(PHASE_SECONDS_TEST_VARIABLE, m_before->c_str(), 1);
        else
            unsetenv(PHASE_SECONDS_TEST_VARIABLE);
    }
    CPhaseSecondsScope(const CPhaseSecondsScope&) = delete;
    CPhaseSecondsScope& operator=(const CPhaseSecondsScope&) = delete;

private:
    std::optional<std::string> m_before;
};

class PhaseViewLiveTest : public runtest::RunControlTest
{
protected:
    // The view wired as the frame wires it: a run's start and end reach it.
    void Attach(CPhaseView& phases)
    {
        phases.SetDocument(&m_doc);
        phases.SetLiveCourse(&m_view.Run().LiveCourse());
        m_view.m_pfnEnableMenus = [this, &phases](bool bEnable) {
            m_menuCalls.push_back(bEnable);
            phases.SetRunning(!bEnable);
        };
        phases.show();
    }

    // The view shows the phase of this row and direction under way, a few
    // intervals into it.
    static bool ShowsUnderWay(const CPhaseView& phases, int nRow, bool bRead)
    {
        const ShownPhase& phase = const_cast<CPhaseView&>(phases).Plot().Phase(bRead);
        return phases.SelectedRow() == nRow && phase.bUnderWay && phase.intervals.size() >= 3;
    }
};

TEST_F(PhaseViewLiveTest, FollowsThePhaseUnderWayThenDrawsTheStoredPhases)
{
    const CPhaseSecondsScope seconds("1");
    m_view.Run().SetRunClock(nullptr);   // real seconds: the intervals are real time
    m_view.OnInitialUpdate();
    CPhaseView phases;
    Attach(phases);
    ClickStart();

    // 4 KiB written: drawn as it goes, the read phase not yet begun.
    ASSERT_TRUE(runtest::PumpUntil([&] { return ShowsUnderWay(phases, 3, false); }));
    EXPECT_EQ(phases.Plot().Phase(false).nPlannedMs, 1000u);
    EXPECT_FALSE(phases.Plot().Phase(false).latency.IsMeasured());   // its summary comes at its end
    EXPECT_TRUE(phases.Plot().Phase(true).intervals.empty());
    EXPECT_FALSE(phases.Plot().Phase(true).bUnderWay);
    EXPECT_TRUE(phases.Plot().Phase(true).bToCome);

    // 8 KiB read: the view has moved on to that size, its write phase now
    // the one the document holds.
    ASSERT_TRUE(runtest::PumpUntil([&] { return ShowsUnderWay(phases, 4, true); }));
    const ShownPhase& written = phases.Plot().Phase(false);
    EXPECT_FALSE(written.bUnderWay);
    EXPECT_FALSE(written.bToCome);
    EXPECT_EQ(written.intervals, m_doc.rates[4].writephase.intervals);
    EXPECT_EQ(written.latency, m_doc.rates[4].writephase.latency);

    ASSERT_TRUE(WaitIdle());
    // After the run: what the document stored, the size last measured shown.
    EXPECT_EQ(phases.SelectedRow(), 4);
    EXPECT_FALSE(phases.Plot().Phase(true).bUnderWay);
    EXPECT_FALSE(phases.Plot().Phase(true).intervals.empty());
    EXPECT_EQ(phases.Plot().Phase(true).intervals, m_doc.rates[4].readphase.intervals);
    EXPECT_EQ(phases.Plot().Phase(true).latency, m_doc.rates[4].readphase.latency);
    // The sizes of the run can be chosen again.
    phases.SelectRow(3);
    EXPECT_EQ(phases.Plot().Phase(false).intervals, m_doc.rates[3].writephase.intervals);
}

TEST_F(PhaseViewLiveTest, AHiddenViewLeavesTheRunAlone)
{
    const CPhaseSecondsScope seconds("1");
    m_view.Run().SetRunClock(nullptr);
    m_view.OnInitialUpdate();
    CPhaseView phases;
    Attach(phases);
    phases.hide();
    ClickStart();
    ASSERT_TRUE(runtest::PumpUntil([&] {
        CLiveCourse::Phase live;
        return m_view.Run().LiveCourse().Copy(live) && live.bUnderWay && live.intervals.size() >= 3;
    }));
    // Nothing followed while hidden: no phase under way is drawn.
    EXPECT_FALSE(phases.Plot().Phase(false).bUnderWay);
    EXPECT_FALSE(phases.Plot().Phase(true).bUnderWay);
    m_view.Run().Stop();
    ASSERT_TRUE(WaitIdle());
}

}
