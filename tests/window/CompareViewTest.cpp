// A reference compared with the document in the form: its bars under the
// current bars of the rows of the same sizes, a legend entry and a line that
// says what it is, its rates and the change in the rates' tooltips, a scale
// that fits both, and the form as before once it ends.
#include "document/BenchDoc.h"
#include "window/ControlIds.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/window/ChartTestSupport.h"
#include "tests/window/ToolTipTestSupport.h"
#include "window/BenchView.h"
#include "report/ChartMath.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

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
    EXPECT_NE(chartTip.find("Settings: Direct I/O, queue depth 4, 256 MiB file, zeros written, not verified"),
              std::string::npos)
        << chartTip;

    m_view.ClearReference();
    EXPECT_EQ(m_view.Reference(), nullptr);
    EXPECT_EQ(Tip(m_view, IDC_TABLE_WRITE + 1).find("Reference"), std::string::npos);
    EXPECT_EQ(pChart->toolTip(), QString());
}

// Each current bar keeps the upper rows of its band and the reference's bar,
// with its own length, lies in the rows under it: both show whatever their
// lengths, and neither covers the other.
TEST_F(CompareViewTest, ReferenceBarsLieUnderTheCurrentBarsAndTheScaleFitsBoth)
{
    const uint64_t nScaleBefore = m_view.Chart().FullScale();
    ASSERT_LT(nScaleBefore, 700000000u);
    const QImage before = m_view.grab().toImage();
    m_view.SetReference(std::move(m_pReference), "ref.bmk");
    // The largest drawn reference rate is 400 MB/s (16 KiB); 32 KiB has no row.
    EXPECT_GE(m_view.Chart().FullScale(), 400000000u);
    EXPECT_LT(m_view.Chart().FullScale(), 700000000u);

    const QImage image = m_view.grab().toImage();
    ASSERT_GE(m_view.Chart().GetChartLayout().barHeight, 4);
    // Slot 2 (16 KiB): the document's write bar (100 MB/s) above the
    // reference's longer one (400 MB/s); past the current bar its rows are white.
    const ChartRect bar = SlotBar(m_view, 100000000, BAR_WRITE, 2, BarPart::Current);
    const ChartRect ref = SlotBar(m_view, 400000000, BAR_WRITE, 2, BarPart::Reference);
    ASSERT_GT(ref.right, bar.right + 4);
    ASSERT_EQ(ref.top, bar.bottom);
    for (int y = bar.top; y < bar.bottom; ++y) {
        EXPECT_EQ(Pixel(image, bar.left + 1, y), WRITE_COLOUR) << y;
        EXPECT_EQ(Pixel(image, bar.right - 1, y), WRITE_COLOUR) << y;
        EXPECT_EQ(Pixel(image, bar.right + 2, y), WHITE_COLOUR) << y;
    }
    for (int y = ref.top; y < ref.bottom; ++y) {
        EXPECT_EQ(Pixel(image, ref.left + 1, y), REFERENCE_COLOUR) << y;
        EXPECT_EQ(Pixel(image, ref.right - 1, y), REFERENCE_COLOUR) << y;
        EXPECT_EQ(Pixel(image, ref.right + 1, y), WHITE_COLOUR) << y;
    }
    // Slot 1 (8 KiB): the reference's read bar (200 MB/s) ends past the
    // document's (150 MB/s); slot 2's read bars are as long as each other
    // (100 MB/s), the current one still on top.
    const ChartRect refRead = SlotBar(m_view, 200000000, BAR_READ, 1, BarPart::Reference);
    EXPECT_EQ(Pixel(image, refRead.right - 1, refRead.bottom - 1), REFERENCE_COLOUR);
    const ChartRect sameRead = SlotBar(m_view, 100000000, BAR_READ, 2, BarPart::Current);
    EXPECT_EQ(Pixel(image, sameRead.right - 1, sameRead.top), READ_COLOUR);
    EXPECT_EQ(Pixel(image, sameRead.right - 1, sameRead.bottom), REFERENCE_COLOUR);
    // Slot 0 (4 KiB): nothing of the reference under the current bar.
    const ChartRect only = SlotBar(m_view, 100000000, BAR_WRITE, 0, BarPart::Reference);
    EXPECT_EQ(Pixel(image, only.left + 3, only.top), WHITE_COLOUR);

    // Ended: the scale and every pixel of the form as before.
    m_view.ClearReference();
    EXPECT_EQ(m_view.Chart().FullScale(), nScaleBefore);
    EXPECT_TRUE(m_view.grab().toImage() == before);
    EXPECT_TRUE(m_boxes.empty());
}

// While a file is compared the legend has an entry for it after "Read", in
// its bars' colour, and a line under the chart names it and how it was run;
// the form grows by that line and shrinks back when the comparison ends.
TEST_F(CompareViewTest, LegendAndLineSayWhatTheReferenceIs)
{
    const QSize sizeBefore = m_view.size();
    std::map<const QWidget*, QRect> placesBefore;
    for (const QWidget* p : m_view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        placesBefore[p] = p->geometry();
    const QWidget* pLabel = m_view.findChild<QWidget*>(QString::number(IDC_LEGEND_REFERENCE));
    ASSERT_NE(pLabel, nullptr);
    EXPECT_TRUE(pLabel->isHidden());
    EXPECT_TRUE(m_view.GetDlgItem(IDC_REFERENCE_LINE)->isHidden());

    m_pReference->queuedepth = 1;
    m_pReference->verifydata = 1;
    m_pReference->pattern = 12;
    m_pReference->filesize = 64 << 20;
    m_view.SetReference(std::move(m_pReference), "ref.bmk");
    EXPECT_FALSE(pLabel->isHidden());
    EXPECT_EQ(qobject_cast<const QLabel*>(pLabel)->text(), QStringLiteral("Reference"));
    const ChartRect rcRead = FormRect(m_view, IDC_LEGEND_READ);
    const QRect rc = pLabel->geometry();
    const ChartRect rcLabel{rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height()};
    EXPECT_GT(rcLabel.left, rcRead.right);
    EXPECT_LT(std::abs(rcLabel.top - rcRead.top), 2);
    // Its box: right of the label, on the legend's line, in the reference's colour.
    const QImage image = m_view.grab().toImage();
    const int yKey = (rcLabel.top + rcLabel.bottom) / 2;
    EXPECT_EQ(Pixel(image, rcLabel.right + 8, yKey), REFERENCE_COLOUR);
    // The legend's own entries keep their colours.
    EXPECT_EQ(Pixel(image, rcRead.right + 8, yKey), READ_COLOUR);

    const QWidget* pLine = m_view.GetDlgItem(IDC_REFERENCE_LINE);
    EXPECT_FALSE(pLine->isHidden());
    EXPECT_EQ(m_view.GetDlgItemText(IDC_REFERENCE_LINE),
              "Reference: ref.bmk (Direct I/O, queue depth 1, 64 MiB file, pattern Random, verified)");
    // Under the chart's caption and above the banner, inside the results' group.
    EXPECT_GE(pLine->y(), FormRect(m_view, IDC_AXIS_CAPTION).bottom);
    EXPECT_LE(FormRect(m_view, IDC_REFERENCE_LINE).bottom, FormRect(m_view, IDC_BANNER).top);
    EXPECT_GT(m_view.size().height(), sizeBefore.height());
    EXPECT_EQ(m_view.size().width(), sizeBefore.width());
    EXPECT_NE(pLine->toolTip().toStdString().find("Settings: Direct I/O"), std::string::npos);
    // Only the results' group and the banner make room: every other control
    // keeps its place to the pixel.
    const int nRoom = m_view.size().height() - sizeBefore.height();
    for (const auto& [p, place] : placesBefore) {
        SCOPED_TRACE(p->objectName().toStdString());
        const int nId = p->objectName().toInt();
        if (nId == IDC_BANNER) {
            EXPECT_EQ(p->geometry(), place.translated(0, nRoom));
        } else if (nId == IDC_RESULTS_GROUP) {
            EXPECT_EQ(p->geometry(), place.adjusted(0, 0, 0, nRoom));
        } else if (nId != IDC_REFERENCE_LINE && nId != IDC_LEGEND_REFERENCE) {
            EXPECT_EQ(p->geometry(), place);
        }
    }

    m_view.ClearReference();
    EXPECT_TRUE(pLabel->isHidden());
    EXPECT_TRUE(pLine->isHidden());
    EXPECT_EQ(m_view.size(), sizeBefore);
    for (const auto& [p, place] : placesBefore)
        if (p->objectName().toInt() != IDC_REFERENCE_LINE) {
            EXPECT_EQ(p->geometry(), place) << p->objectName().toStdString();
        }
}

}
