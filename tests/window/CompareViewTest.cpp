// A reference compared with the document in the form: its bars outlined over
// the rows of the same sizes, its rates and the change in the rates'
// tooltips, a scale that fits both, and the form as before once it ends.
#include "document/BenchDoc.h"
#include "window/ControlIds.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/window/ChartTestSupport.h"
#include "tests/window/ToolTipTestSupport.h"
#include "window/BenchView.h"
#include "report/ChartMath.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QColor REFERENCE_WRITE_COLOUR(110, 0, 0);
const QColor REFERENCE_READ_COLOUR(0, 0, 0);

void SetRow(CBenchDoc& doc, int r, uint64_t nWrite, uint64_t nRead)
{
    doc.rates[r].writebps = nWrite;
    doc.rates[r].readbps = nRead;
    doc.rates[r].flags = RATE_WRITEBPS | RATE_READBPS;
}

std::string Tip(const CBenchView& view, int id)
{
    return ShownToolTip(view.GetDlgItem(id), false);
}

// The reference's line comes last, below what the device counters say.
std::string LastLine(const std::string& strText)
{
    const size_t n = strText.rfind('\n');
    return n == std::string::npos ? strText : strText.substr(n + 1);
}

class CompareViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The document: 4..16 KiB (rows 3..5); the reference: 8..32 KiB (rows 4..6).
        m_doc.OnNewDocument();
        m_doc.iosize1 = 3;
        m_doc.iosize2 = 5;
        SetRow(m_doc, 3, 100000000, 100000000);
        SetRow(m_doc, 4, 100000000, 150000000);
        SetRow(m_doc, 5, 100000000, 100000000);
        m_doc.maxbps = 150000000;
        m_view.SetMountSource([] { return std::vector<MountEntry>{}; });
        m_view.SetDocument(&m_doc);
        m_view.OnInitialUpdate();

        m_pReference = std::make_unique<CBenchDoc>();
        CBenchDoc& ref = *m_pReference;
        ref.OnNewDocument();
        ref.iosize1 = 4;
        ref.iosize2 = 6;
        SetRow(ref, 4, 50000000, 200000000);
        SetRow(ref, 5, 400000000, 100000000);
        SetRow(ref, 6, 700000000, 700000000);
        ref.description = "Old <b>disk</b>";
    }

    CMessageBoxRecorder m_boxes;
    CBenchDoc m_doc;
    CBenchView m_view;
    std::unique_ptr<CBenchDoc> m_pReference;
};

TEST_F(CompareViewTest, TooltipsGiveTheReferencesRateAndTheChange)
{
    m_view.SetReference(std::move(m_pReference), "ref.bmk");
    ASSERT_NE(m_view.Reference(), nullptr);
    const struct
    {
        int id;
        const char* pszTip;
    } cases[] = {
        {IDC_TABLE_WRITE + 0, "Reference: -"},   // 4 KiB: only in the document
        {IDC_TABLE_READ + 0, "Reference: -"},
        {IDC_TABLE_WRITE + 1, "Reference: 50 MB/s (+100 %)"},
        {IDC_TABLE_READ + 1, "Reference: 200 MB/s (-25 %)"},
        {IDC_TABLE_WRITE + 2, "Reference: 400 MB/s (-75 %)"},
        {IDC_TABLE_READ + 2, "Reference: 100 MB/s (0 %)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastLine(Tip(m_view, c.id)), c.pszTip) << c.id;
    // The document's own texts stay.
    EXPECT_EQ(m_view.GetDlgItemText(IDC_TABLE_SIZE + 0), "4 KiB");
    EXPECT_EQ(m_view.GetDlgItemText(IDC_TABLE_WRITE + 1), "100 MB/s");
    // What the reference is: on the chart, its description escaped.
    const QWidget* pChart = m_view.GetDlgItem(IDC_CHART)->findChild<QWidget*>();
    ASSERT_NE(pChart, nullptr);
    const std::string chartTip = pChart->toolTip().toStdString();
    EXPECT_NE(chartTip.find("Reference: ref.bmk"), std::string::npos) << chartTip;
    EXPECT_NE(chartTip.find("Old &lt;b&gt;disk&lt;/b&gt;"), std::string::npos) << chartTip;

    m_view.ClearReference();
    EXPECT_EQ(m_view.Reference(), nullptr);
    EXPECT_EQ(Tip(m_view, IDC_TABLE_WRITE + 1).find("Reference"), std::string::npos);
    EXPECT_EQ(pChart->toolTip(), QString());
}

TEST_F(CompareViewTest, ReferenceBarsAreOutlinedAndTheScaleFitsBoth)
{
    const uint64_t nScaleBefore = m_view.Chart().FullScale();
    ASSERT_LT(nScaleBefore, 700000000u);
    m_view.SetReference(std::move(m_pReference), "ref.bmk");
    // The largest drawn reference rate is 400 MB/s (16 KiB); 32 KiB has no row.
    EXPECT_GE(m_view.Chart().FullScale(), 400000000u);
    EXPECT_LT(m_view.Chart().FullScale(), 700000000u);

    const QImage image = m_view.grab().toImage();
    const ChartLayout layout = m_view.Chart().GetChartLayout();
    ASSERT_GT(layout.barHeight, 2);
    // Slot 2 (16 KiB): the document's write bar filled, the reference's longer
    // one outlined beyond it, white inside the outline.
    const ChartRect bar = SlotBar(m_view, 100000000, BAR_WRITE, 2);
    const ChartRect ref = SlotBar(m_view, 400000000, BAR_WRITE, 2);
    ASSERT_GT(ref.right, bar.right + 4);
    const int yMid = bar.top + layout.barHeight / 2;
    EXPECT_EQ(QColor(image.pixel(bar.left + 3, yMid)), WRITE_COLOUR);
    EXPECT_EQ(QColor(image.pixel(ref.right - 1, yMid)), REFERENCE_WRITE_COLOUR);
    EXPECT_EQ(QColor(image.pixel((bar.right + ref.right) / 2, ref.top)), REFERENCE_WRITE_COLOUR);
    EXPECT_EQ(QColor(image.pixel(ref.right + 1, yMid)), WHITE_COLOUR);
    // Slot 1 (8 KiB): the reference's read bar (200 MB/s) ends past the
    // document's (150 MB/s), in its own colour.
    const ChartRect refRead = SlotBar(m_view, 200000000, BAR_READ, 1);
    EXPECT_EQ(QColor(image.pixel(refRead.right - 1, refRead.bottom - 2)), REFERENCE_READ_COLOUR);
    // Slot 0 (4 KiB): nothing of the reference.
    const ChartRect only = SlotBar(m_view, 100000000, BAR_WRITE, 0);
    EXPECT_EQ(QColor(image.pixel(only.right - 1, only.top + layout.barHeight / 2)), WRITE_COLOUR);
    EXPECT_EQ(QColor(image.pixel(only.right + 2, only.top + layout.barHeight / 2)), WHITE_COLOUR);

    // Ended: the scale and the pixels as without it.
    m_view.ClearReference();
    EXPECT_EQ(m_view.Chart().FullScale(), nScaleBefore);
    const QImage after = m_view.grab().toImage();
    const ChartRect plain = SlotBar(m_view, 100000000, BAR_WRITE, 2);
    EXPECT_EQ(QColor(after.pixel(plain.right - 1, plain.top + layout.barHeight / 2)), WRITE_COLOUR);
    EXPECT_EQ(QColor(after.pixel(plain.right + 3, plain.top + layout.barHeight / 2)), WHITE_COLOUR);
    EXPECT_TRUE(m_boxes.empty());
}

}
