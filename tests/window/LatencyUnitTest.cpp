// "p99 latency", the fourth entry of Units: the table and the bars show each
// rate's p99 on a latency axis, while what is copied, printed and run keeps
// the rate unit chosen before.
#include "document/BenchDoc.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/window/ChartTestSupport.h"
#include "window/BenchView.h"

#include <QComboBox>
#include <QImage>

#include <gtest/gtest.h>

namespace {

class LatencyUnitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_doc.OnNewDocument();
        m_doc.iosize1 = 3;   // 4 KiB
        m_doc.iosize2 = 4;
        SetRow(m_doc.rates[3], 1'204'000, 450'000);
        SetRow(m_doc.rates[4], 3'500'000, 0);   // a read phase that timed nothing
        m_doc.maxbps = 200'000'000;
        m_doc.maxiops = 48'828;
        m_view.SetMountSource([] { return std::vector<MountEntry>{}; });
        m_view.SetDocument(&m_doc);
        m_view.OnInitialUpdate();
    }

    static void SetRow(RateEntry& row, uint64_t nWriteP99Ns, uint64_t nReadP99Ns)
    {
        row.writebps = 100'000'000;
        row.readbps = 200'000'000;
        row.writeiops = 24'414;
        row.readiops = 48'828;
        row.flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
        row.writephase.latency = {.nCount = 100, .nP50Ns = nWriteP99Ns / 2, .nP99Ns = nWriteP99Ns};
        if (nReadP99Ns != 0)
            row.readphase.latency = {.nCount = 100, .nP50Ns = nReadP99Ns / 2, .nP99Ns = nReadP99Ns};
    }

    void Choose(int index)
    {
        auto* pUnits = m_view.findChild<QComboBox*>(QString::number(IDC_UNITS));
        pUnits->setCurrentIndex(index);
        emit pUnits->activated(index);
    }
    std::string Text(int id) { return m_view.GetDlgItemText(id); }

    CMessageBoxRecorder m_boxes;
    CBenchDoc m_doc;
    CBenchView m_view;
};

TEST_F(LatencyUnitTest, TableAndBarsShowP99AndTheRateUnitStaysForTheRest)
{
    auto* pUnits = m_view.findChild<QComboBox*>(QString::number(IDC_UNITS));
    ASSERT_EQ(pUnits->count(), 4);
    EXPECT_EQ(pUnits->itemText(0), "MB/s");
    EXPECT_EQ(pUnits->itemText(1), "MiB/s");
    EXPECT_EQ(pUnits->itemText(2), "IO/s");
    EXPECT_EQ(pUnits->itemText(3), "p99 latency");
    // The list is wide enough for its longest entry.
    EXPECT_LE(pUnits->sizeHint().width(), pUnits->width());

    Choose(1);   // MiB/s, then the latency view
    const std::string strPrinted = m_view.ResultsText();
    Choose(3);
    EXPECT_TRUE(m_view.IsLatencyView());
    EXPECT_EQ(m_view.GetUnits(), UNITS_BINARY);
    EXPECT_EQ(m_view.ResultsText(), strPrinted);

    const struct
    {
        int id;
        const char* text;
    } cells[] = {
        {IDC_TABLE_SIZE + 0, "4 KiB"},          {IDC_TABLE_WRITE + 0, "1.20 ms"}, {IDC_TABLE_READ + 0, "450 \u00b5s"},
        {IDC_TABLE_SIZE + 1, "8 KiB"},          {IDC_TABLE_WRITE + 1, "3.50 ms"}, {IDC_TABLE_READ + 1, "-"},
        {IDC_AXIS_CAPTION, "p99 Latency - ms"}, {IDC_AXIS_FIRST + 1, "0.5"},      {IDC_AXIS_FIRST + 10, "5"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(Text(c.id), c.text) << c.id;
    EXPECT_EQ(m_view.Chart().FullScale(), 5'000'000u);

    // The bars are as long as the p99 against 5 ms: the write of 8 KiB at 70 %.
    const QImage image = m_view.grab().toImage();
    const ChartRect bar = SlotBar(m_view, 3'500'000, BAR_WRITE, 1);
    ASSERT_FALSE(bar.IsEmpty());
    const ChartLayout layout = m_view.Chart().GetChartLayout();
    EXPECT_NEAR(bar.right - layout.left, layout.width * 7 / 10, 2);
    const int y = (bar.top + bar.bottom) / 2;
    EXPECT_EQ(Pixel(image, bar.right - 2, y), WRITE_COLOUR);
    EXPECT_NE(Pixel(image, bar.right + 2, y), WRITE_COLOUR);

    // A refresh keeps the view; a rate unit brings the rates back.
    m_view.OnUpdate();
    EXPECT_EQ(pUnits->currentIndex(), 3);
    EXPECT_EQ(Text(IDC_TABLE_WRITE + 0), "1.20 ms");
    Choose(0);
    EXPECT_FALSE(m_view.IsLatencyView());
    EXPECT_EQ(Text(IDC_TABLE_WRITE + 0), "100 MB/s");
    EXPECT_EQ(Text(IDC_AXIS_CAPTION).rfind("Transfer Rate - ", 0), 0u);
    EXPECT_TRUE(m_boxes.empty());
}

// The scale factor's steps are rates: in the latency view it says so and
// changes nothing.
TEST_F(LatencyUnitTest, ScaleFactorIsRefusedInTheLatencyView)
{
    Choose(3);
    const uint64_t nScale = m_view.Chart().FullScale();
    m_view.OnScaleFactor();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].text.find("Choose MB/s, MiB/s or IO/s"), std::string::npos) << m_boxes[0].text;
    EXPECT_EQ(m_view.Chart().FullScale(), nScale);
    EXPECT_FALSE(m_doc.IsModified());
}

}
