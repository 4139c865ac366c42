// The form under a dark and a light palette, checked on painted pixels: a
// dark palette gives a dark plot whose grid, bars and compared bars show,
// marked rates and their sentence that read, and a banner frame that is not
// white; the light palette keeps every pixel it had.
#include "document/BenchDoc.h"
#include "report/ChartColours.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/window/ChartTestSupport.h"
#include "window/BenchView.h"
#include "window/ControlIds.h"

#include <QApplication>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

QPalette DarkPalette()
{
    QPalette pal;
    const QColor window(53, 53, 53);
    const QColor text(235, 235, 235);
    for (const auto role : {QPalette::Window, QPalette::Button})
        pal.setColor(role, window);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        pal.setColor(role, text);
    pal.setColor(QPalette::Base, QColor(42, 42, 42));
    pal.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    pal.setColor(QPalette::Highlight, QColor(42, 130, 218));
    return pal;
}

Rgb ToRgb(const QColor& c)
{
    return Rgb{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())};
}

// The colour most pixels of the rectangle have: a label's background.
QColor Ground(const QImage& image, const ChartRect& rc)
{
    std::map<QRgb, int> counts;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int nBest = -1;
    for (const auto& [rgb, n] : counts)
        if (n > nBest) {
            best = rgb;
            nBest = n;
        }
    return QColor(best);
}

// The strongest contrast any pixel of a control's text makes against its ground.
double TextContrast(const QImage& image, const ChartRect& rc)
{
    const Rgb ground = ToRgb(Ground(image, rc));
    double dBest = 1.0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            dBest = std::max(dBest, ContrastRatio(ToRgb(QColor(image.pixel(x, y))), ground));
    return dBest;
}

void SetRow(CBenchDoc& doc, int r, uint64_t nWrite, uint64_t nRead, int16_t nReadDevice)
{
    doc.rates[r].writebps = nWrite;
    doc.rates[r].readbps = nRead;
    doc.rates[r].writeiops = doc.rates[r].readiops = 1000;
    doc.rates[r].flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
    doc.rates[r].writedevice = 100;
    doc.rates[r].readdevice = nReadDevice;
}

class PaletteViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_light = QApplication::palette();
        // A buffered run whose reads came from the page cache: its read
        // rates are marked and a sentence stands beside Start.
        m_doc.OnNewDocument();
        m_doc.directio = 0;
        m_doc.iosize1 = 3;
        m_doc.iosize2 = 4;
        SetRow(m_doc, 3, 100000000, 300000000, 2);
        SetRow(m_doc, 4, 200000000, 300000000, 2);
        m_doc.maxbps = 300000000;
        m_view.SetMountSource([] { return std::vector<MountEntry>{}; });
        m_view.SetDocument(&m_doc);
        m_view.OnInitialUpdate();
        auto pReference = std::make_unique<CBenchDoc>();
        pReference->OnNewDocument();
        pReference->iosize1 = 3;
        pReference->iosize2 = 4;
        SetRow(*pReference, 3, 50000000, 150000000, 100);
        SetRow(*pReference, 4, 250000000, 150000000, 100);
        m_pReference = std::move(pReference);
    }
    void TearDown() override { QApplication::setPalette(m_light); }

    QPalette m_light;
    CMessageBoxRecorder m_boxes;
    CBenchDoc m_doc;
    // In a frame, as in the program: a palette change reaches the form
    // through the window that holds it.
    QWidget m_frame;
    CBenchView m_view{&m_frame};
    std::unique_ptr<CBenchDoc> m_pReference;
};

// What any palette must give: a plot whose grid, bars and compared bars are
// told from it and from each other, and marked text that reads.
void ExpectReadable(const CBenchView& view, const QImage& image)
{
    const ChartLayout layout = view.Chart().GetChartLayout();
    const Rgb plot = ToRgb(Pixel(image, layout.left + 3, layout.top + layout.height - 4));
    const Rgb grid = ToRgb(Pixel(image, GridlineXs(layout)[4], layout.top + layout.height - 4));
    EXPECT_GT(ContrastRatio(grid, plot), 1.15);
    const ChartRect write = SlotBar(view, 100000000, BAR_WRITE, 0, BarPart::Current);
    const ChartRect reference = SlotBar(view, 50000000, BAR_WRITE, 0, BarPart::Reference);
    const Rgb writeColour = ToRgb(Pixel(image, write.left + 2, write.top));
    const Rgb referenceColour = ToRgb(Pixel(image, reference.left + 2, reference.bottom - 1));
    EXPECT_EQ(writeColour, ToRgb(WRITE_COLOUR));
    EXPECT_GE(ContrastRatio(writeColour, plot), 3.0);
    EXPECT_GE(ContrastRatio(referenceColour, plot), 3.0);
    EXPECT_GE(ContrastRatio(referenceColour, writeColour), 1.5);
    EXPECT_NE(referenceColour, writeColour);
    // Past the reference's end its rows are the plot's.
    EXPECT_EQ(ToRgb(Pixel(image, reference.right + 2, reference.bottom - 1)), plot);
    for (const int nId : {int(IDC_TABLE_READ), int(IDC_TABLE_READ) + 1, int(IDC_EVIDENCE)}) {
        SCOPED_TRACE(nId);
        ASSERT_FALSE(view.GetDlgItem(nId)->isHidden());
        EXPECT_GE(TextContrast(image, FormRect(view, nId)), MIN_TEXT_CONTRAST);
    }
}

TEST_F(PaletteViewTest, DarkPaletteDarkensThePlotAndKeepsMarksReadable)
{
    m_view.SetReference(std::move(m_pReference), "ref.bmk");
    const QImage light = m_view.grab().toImage();
    const ChartLayout layout = m_view.Chart().GetChartLayout();
    const QPoint inside(layout.left + 3, layout.top + layout.height - 4);
    EXPECT_EQ(Pixel(light, inside.x(), inside.y()), WHITE_COLOUR);
    ExpectReadable(m_view, light);

    // The palette changes under the open window, as a desktop's theme does
    // (set on the frame: without an event loop the application's palette
    // does not reach existing widgets).
    m_frame.setPalette(DarkPalette());
    const QImage dark = m_view.grab().toImage();
    EXPECT_LT(Luminance(ToRgb(Pixel(dark, inside.x(), inside.y()))), 0.05);
    ExpectReadable(m_view, dark);
    // The marked rates are no longer the light palette's dark orange.
    EXPECT_NE(m_view.GetDlgItem(IDC_TABLE_READ)->palette().color(QPalette::WindowText), QColor(0xa3, 0x3b, 0x00));
    // The banner's frame: neither the text's near-white nor the old black.
    const ChartRect banner = FormRect(m_view, IDC_BANNER);
    const Rgb frame = ToRgb(Pixel(dark, banner.left, (banner.top + banner.bottom) / 2));
    EXPECT_LT(Luminance(frame), 0.5);
    EXPECT_NE(frame, ToRgb(Pixel(dark, banner.left + 3, banner.top + 3)));

    // Light again: every pixel as before.
    m_frame.setPalette(m_light);
    EXPECT_TRUE(m_view.grab().toImage() == light);
}

// A window opened under a dark palette is dark from the start, and the
// described light look, without a comparison, is untouched by any of it.
TEST_F(PaletteViewTest, OpenedUnderADarkPaletteAndLightAsDescribed)
{
    const QImage light = m_view.grab().toImage();
    const ChartLayout layout = m_view.Chart().GetChartLayout();
    EXPECT_EQ(Pixel(light, layout.left, layout.top + 5), QColor(0, 0, 0));   // the black frame
    EXPECT_EQ(Pixel(light, layout.left + 3, layout.top + layout.height - 4), WHITE_COLOUR);
    const ChartRect write = SlotBar(m_view, 100000000, BAR_WRITE, 0);
    EXPECT_EQ(Pixel(light, write.left + 2, write.bottom - 1), WRITE_COLOUR);   // the whole band
    EXPECT_EQ(m_view.GetDlgItem(IDC_TABLE_READ)->palette().color(QPalette::WindowText), QColor(0xa3, 0x3b, 0x00));

    QApplication::setPalette(DarkPalette());
    QWidget frame;
    CBenchView view(&frame);
    view.SetMountSource([] { return std::vector<MountEntry>{}; });
    view.SetDocument(&m_doc);
    view.OnInitialUpdate();
    const QImage dark = view.grab().toImage();
    EXPECT_LT(Luminance(ToRgb(Pixel(dark, layout.left + 3, layout.top + layout.height - 4))), 0.05);
    EXPECT_GE(TextContrast(dark, FormRect(view, IDC_TABLE_READ)), MIN_TEXT_CONTRAST);
    EXPECT_TRUE(m_boxes.empty());
}

}
