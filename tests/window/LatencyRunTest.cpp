// A run draws its bars as rates as they come, so Start shows the rate unit
// chosen before the latency view again.
#include "RunControlSupport.h"

#include <QComboBox>

using namespace runtest;

TEST_F(RunControlTest, StartLeavesTheLatencyViewForTheRateUnitChosenBefore)
{
    m_view.OnInitialUpdate();
    auto* pUnits = m_view.findChild<QComboBox*>(QString::number(IDC_UNITS));
    for (const int index : {2, 3}) {
        pUnits->setCurrentIndex(index);
        emit pUnits->activated(index);
    }
    ASSERT_TRUE(m_view.IsLatencyView());

    WorkerGate gate;
    m_clock.SetOnRead([&](const ClockReading&) { gate.Hold(); });
    ClickStart();
    EXPECT_FALSE(m_view.IsLatencyView());
    EXPECT_EQ(pUnits->currentIndex(), 2);
    EXPECT_EQ(m_view.GetUnits(), UNITS_IOPS);
    ASSERT_EQ(gate.reached.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_TRUE(WaitMeasuring());
    gate.release.set_value();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Text(IDC_TABLE_WRITE + 0).find("IO/s") != std::string::npos, true) << Text(IDC_TABLE_WRITE + 0);
    m_clock.SetOnRead({});
}
