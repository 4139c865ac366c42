// The main frame on one screen size and scale, given on the command line:
//   test_screen_fit --screen=WxH [--scale=F] [--font-dpi=N] [--fits | --shrinks]
// Qt reads the scale and the font's resolution when the application starts,
// so each configuration is a run of its own (tests/app/CMakeLists.txt).
#include "../FrameTestSupport.h"

#include "window/ControlIds.h"
#include "platform/qt/FileDialogs.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/window/ChartTestSupport.h"
#include "window/FormTemplate.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenuBar>
#include <QCoreApplication>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class Expect
{
    Either,
    Fits,      // the form keeps the size it was built with
    Shrinks,   // the form is shrunk to fit
};
Expect g_expect = Expect::Either;

class ScreenFitTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Whatever the window system sends after the frame shows.
        QCoreApplication::processEvents();
    }

    QRect Available() const { return m_pFrame->screen()->availableGeometry(); }

    // Rates on the nine rows of 4 KiB to 1 MiB, each row's write bar longer
    // than its read bar, all below the full scale.
    void ShowResults()
    {
        m_doc.iosize1 = 2;
        m_doc.iosize2 = 10;
        for (int i = 2; i <= 10; ++i) {
            m_doc.rates[i].writebps = 100000000ull * static_cast<uint64_t>(i);
            m_doc.rates[i].readbps = 50000000ull * static_cast<uint64_t>(i);
            m_doc.rates[i].flags = RATE_WRITEBPS | RATE_READBPS;
        }
        m_doc.maxbps = 1000000000;
        m_pFrame->InitialUpdate();
        QCoreApplication::processEvents();
    }
};

TEST_F(ScreenFitTest, FrameWithItsTitleBarLiesInsideTheAvailableArea)
{
    const QRect available = Available();
    EXPECT_TRUE(available.contains(m_pFrame->frameGeometry()))
        << "frame " << m_pFrame->frameGeometry().x() << "," << m_pFrame->frameGeometry().y() << " "
        << m_pFrame->frameGeometry().width() << "x" << m_pFrame->frameGeometry().height() << " on " << available.width()
        << "x" << available.height();
    const QRect form(m_pView->mapToGlobal(QPoint(0, 0)), m_pView->size());
    EXPECT_TRUE(available.contains(form));
    if (g_expect == Expect::Fits) {
        EXPECT_EQ(m_pView->FormScale(), 1.0);
        // As a form on no screen at all is built.
        CBenchView built;
        EXPECT_EQ(m_pView->size(), built.sizeHint());
    } else if (g_expect == Expect::Shrinks) {
        EXPECT_LT(m_pView->FormScale(), 1.0);
    }
    // File > New places the frame again, the same way.
    m_pFrame->InitialUpdate();
    EXPECT_TRUE(available.contains(m_pFrame->frameGeometry()));
}

TEST_F(ScreenFitTest, NoControlRunsOffTheFormNorCutsItsText)
{
    const QRect form = m_pView->rect();
    for (QWidget* p : m_pView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!p->isVisibleTo(m_pView))
            continue;
        SCOPED_TRACE(p->objectName().toStdString() + " " + p->metaObject()->className());
        EXPECT_TRUE(form.contains(p->geometry()));
        // "Drive:" must not read "rive:".
        const auto* pLabel = qobject_cast<QLabel*>(p);
        const auto* pCheck = qobject_cast<QCheckBox*>(p);
        if ((pLabel && !pLabel->wordWrap() && !pLabel->text().isEmpty()) || pCheck) {
            EXPECT_LE(p->sizeHint().width(), p->width());
        }
    }
}

TEST_F(ScreenFitTest, ChartBarsStayOnTheTableRows)
{
    ShowResults();
    const QImage image = m_pView->grab().toImage();
    const double dpr = image.devicePixelRatio();
    const auto pixel = [&](int x, int y) { return Pixel(image, static_cast<int>(x * dpr), static_cast<int>(y * dpr)); };
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        const ChartRect size = FormRect(*m_pView, IDC_TABLE_SIZE + k);
        // The rates sit on the size's row.
        EXPECT_EQ(FormRect(*m_pView, IDC_TABLE_WRITE + k).top, size.top);
        EXPECT_EQ(FormRect(*m_pView, IDC_TABLE_READ + k).top, size.top);
        const uint64_t nWrite = m_doc.rates[k + 2].writebps;
        const uint64_t nRead = m_doc.rates[k + 2].readbps;
        const ChartRect write = SlotBar(*m_pView, nWrite, BAR_WRITE, k);
        const ChartRect read = SlotBar(*m_pView, nRead, BAR_READ, k);
        ASSERT_FALSE(write.IsEmpty());
        ASSERT_FALSE(read.IsEmpty());
        // Both bars within the row, the write bar above the read bar.
        EXPECT_GE(write.top, size.top);
        EXPECT_LE(read.bottom, size.bottom);
        EXPECT_LE(write.bottom, read.top);
        // Painted there: the write bar's middle red, the read bar's grey,
        // and past the read bar's end, on the write bar's row, red still.
        EXPECT_EQ(pixel((write.left + write.right) / 2, (write.top + write.bottom) / 2), WRITE_COLOUR);
        EXPECT_EQ(pixel((read.left + read.right) / 2, (read.top + read.bottom) / 2), READ_COLOUR);
        EXPECT_EQ(pixel(read.right + 2, (write.top + write.bottom) / 2), WRITE_COLOUR);
        // The next row's bars start below this row's label.
        if (k < 8) {
            EXPECT_GE(SlotBar(*m_pView, m_doc.rates[k + 3].writebps, BAR_WRITE, k + 1).top, size.bottom - 1);
        }
    }
}

// The menu bar is shrunk with the form: at 200 % on a small screen a bar in
// the full font stood over a form in a smaller one.
TEST_F(ScreenFitTest, TheMenuBarShrinksWithTheForm)
{
    const QFontInfo menu(m_pFrame->menuBar()->font());
    const QFontInfo form(m_pView->font());
    EXPECT_EQ(menu.pixelSize(), form.pixelSize()) << "form scale " << m_pView->FormScale();
    EXPECT_TRUE(m_pFrame->menuBar()->geometry().bottom() < m_pView->geometry().top() + 1);
}

// The group's caption "Test Results" keeps a gap to the chart's legend
// below it, whatever the font and the scale: between the caption's letters
// and the legend's, where they stand one above the other, at least one
// row of pixels holds neither.
TEST_F(ScreenFitTest, TheResultsCaptionDoesNotTouchTheLegend)
{
    auto* pGroup = qobject_cast<QGroupBox*>(m_pView->GetDlgItem(IDC_RESULTS_GROUP));
    ASSERT_NE(pGroup, nullptr);
    const QImage image = m_pView->grab().toImage();
    const double dpr = image.devicePixelRatio();
    const QRect group = pGroup->geometry();
    const int nCaptionWidth = QFontMetrics(pGroup->font()).horizontalAdvance(pGroup->title());
    const int nCaptionLeft = group.center().x() - nCaptionWidth / 2;
    for (int nId : {IDC_LEGEND_WRITE, IDC_LEGEND_READ}) {
        SCOPED_TRACE(nId);
        const QRect legend = m_pView->GetDlgItem(nId)->geometry();
        const int nLeft = std::max(legend.left(), nCaptionLeft);
        const int nRight = std::min(legend.right(), nCaptionLeft + nCaptionWidth);
        if (nLeft >= nRight)
            continue;   // not below the caption
        // Rows from the group's top to the legend's bottom: ink, or none.
        std::string rows;
        for (int y = static_cast<int>(group.top() * dpr); y < static_cast<int>(legend.bottom() * dpr); ++y) {
            bool bInk = false;
            for (int x = static_cast<int>(nLeft * dpr); x < static_cast<int>(nRight * dpr) && !bInk; ++x)
                bInk = qGray(image.pixel(x, y)) < 120;
            rows += bInk ? '#' : '.';
        }
        // Two runs of ink, the caption's and the legend's, a gap between.
        const size_t nFirst = rows.find('#');
        ASSERT_NE(nFirst, std::string::npos) << rows;
        const size_t nGap = rows.find('.', nFirst);
        ASSERT_NE(nGap, std::string::npos) << rows;
        EXPECT_NE(rows.find('#', nGap), std::string::npos) << "caption and legend in one run: " << rows << " scale "
                                                          << m_pView->FormScale();
    }
}

// A comparison's line under the chart grows the form; on a screen with no
// room for it the form is shrunk further, and the frame, the line and the
// reference's bars all stay in view.
TEST_F(ScreenFitTest, ComparisonLineStaysOnTheScreen)
{
    ShowResults();
    const int nHeight = m_pView->height();
    auto pReference = std::make_unique<CBenchDoc>();
    pReference->OnNewDocument();
    pReference->iosize1 = 2;
    pReference->iosize2 = 10;
    for (int i = 2; i <= 10; ++i) {
        pReference->rates[i].writebps = 90000000ull * static_cast<uint64_t>(i);
        pReference->rates[i].flags = RATE_WRITEBPS;
    }
    m_pFrame->ShowComparison(std::move(pReference), "ref.bmk");
    QCoreApplication::processEvents();

    const QRect available = Available();
    EXPECT_TRUE(available.contains(m_pFrame->frameGeometry()));
    const QWidget* pLine = m_pView->GetDlgItem(IDC_REFERENCE_LINE);
    ASSERT_TRUE(pLine->isVisible());
    EXPECT_TRUE(m_pView->rect().contains(pLine->geometry()));
    EXPECT_LE(pLine->sizeHint().width(), pLine->width());
    if (m_pView->FormScale() == 1.0) {
        EXPECT_GT(m_pView->height(), nHeight);
    }
    const ChartRect ref = SlotBar(*m_pView, 900000000, BAR_WRITE, 8, BarPart::Reference);
    ASSERT_FALSE(ref.IsEmpty());
    const QImage image = m_pView->grab().toImage();
    const double dpr = image.devicePixelRatio();
    const QColor colour =
        Pixel(image, static_cast<int>((ref.left + 2) * dpr), static_cast<int>((ref.bottom - 1) * dpr));
    EXPECT_EQ(colour, REFERENCE_COLOUR);
}

// File > Export Image still takes the whole client area, shrunk form and all:
// the picture has its size, and a write bar is red where the form shows it.
TEST_F(ScreenFitTest, ExportedImageShowsTheFittedForm)
{
    ShowResults();
    CMessageBoxRecorder boxes;
    CScriptedFileDialogs dialogs;
    const std::string strPath = Path("fitted.jpg");
    dialogs.Answer(strPath);
    m_pFrame->OnCommand(ID_FILE_EXPORT_IMAGE);
    EXPECT_TRUE(boxes.empty());
    QImageReader reader(QString::fromStdString(strPath));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    const double dpr = m_pFrame->devicePixelRatioF();
    EXPECT_EQ(image.size(), m_pFrame->size() * dpr);

    const ChartRect bar = SlotBar(*m_pView, m_doc.rates[10].writebps, BAR_WRITE, 8);
    const QPoint middle =
        m_pView->mapTo(m_pFrame.get(), QPoint((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2));
    const QColor colour = image.pixelColor(middle * dpr);
    EXPECT_GT(colour.red(), 180);
    EXPECT_LT(colour.green(), 90);
}

// The value of --name=VALUE, or nullptr.
const char* Option(const char* pszArg, const char* pszName)
{
    const size_t n = std::strlen(pszName);
    return std::strncmp(pszArg, pszName, n) == 0 && pszArg[n] == '=' ? pszArg + n + 1 : nullptr;
}

}

int main(int argc, char** argv)
{
    int nWidth = 1600;
    int nHeight = 1200;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (const char* psz = Option(argv[i], "--screen")) {
            if (std::sscanf(psz, "%dx%d", &nWidth, &nHeight) != 2) {
                std::fprintf(stderr, "--screen wants WIDTHxHEIGHT\n");
                return 2;
            }
        } else if (const char* pszScale = Option(argv[i], "--scale")) {
            setenv("QT_SCALE_FACTOR", pszScale, 1);
        } else if (const char* pszDpi = Option(argv[i], "--font-dpi")) {
            setenv("QT_FONT_DPI", pszDpi, 1);
        } else if (std::strcmp(argv[i], "--fits") == 0) {
            g_expect = Expect::Fits;
        } else if (std::strcmp(argv[i], "--shrinks") == 0) {
            g_expect = Expect::Shrinks;
        } else {
            args.push_back(argv[i]);
        }
    }
    args.push_back(nullptr);
    int nArgs = static_cast<int>(args.size()) - 1;

    QTemporaryFile screens;
    if (!screens.open())
        return 2;
    screens.write(QStringLiteral(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": %1, "height": %2,
                                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                      .arg(nWidth)
                      .arg(nHeight)
                      .toUtf8());
    screens.flush();
    const QByteArray platform = "offscreen:configfile=" + screens.fileName().toLocal8Bit();
    setenv("QT_QPA_PLATFORM", platform.constData(), 1);
    QApplication app(nArgs, args.data());
    QApplication::setOrganizationName(QStringLiteral("TarnwickTests"));
    ::testing::InitGoogleTest(&nArgs, args.data());
    return RUN_ALL_TESTS();
}
