// The phase view beside the form: opened and closed from the View menu,
// remembered for the next start (but not by an unattended run), showing the
// size chosen in the results table, and saved as a picture.
#include "app/MainFrame.h"
#include "platform/qt/FileDialogs.h"
#include "platform/qt/WindowSettings.h"
#include "report/PhasePlot.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FrameTestSupport.h"
#include "util/CommandLineOptions.h"
#include "window/ControlIds.h"
#include "window/PhaseView.h"

#include <QAction>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using PhaseViewFrameTest = FrameTest;

// A 4 KiB row whose write phase ran at 40 MB/s throughout and whose read
// phase ran at 80 MB/s, a second's course each.
void GiveCourse(CBenchDoc& doc, int nRow)
{
    RateEntry& row = doc.rates[nRow];
    for (PhaseDetail* pDetail : {&row.writephase, &row.readphase}) {
        const uint64_t nBytes = pDetail == &row.writephase ? 4'000'000 : 8'000'000;
        pDetail->nIntervalMs = 100;
        pDetail->intervals.assign(10, PhaseInterval{nBytes, 1000, 1000, 1000 * 50'000, 90'000});
        pDetail->latency = {10'000, 50'000, 45'000, 70'000, 80'000, 85'000, 89'000, 90'000};
    }
    row.writebps = 40'000'000;
    row.readbps = 80'000'000;
    row.writeiops = row.readiops = 10'000;
    row.flags = RATE_READBPS | RATE_WRITEBPS | RATE_READIOPS | RATE_WRITEIOPS;
}

QString SettingsPath(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("recent.ini"));
}

TEST_F(PhaseViewFrameTest, ViewMenuOpensAndClosesTheViewAndTheChoiceIsRemembered)
{
    QAction* pItem = m_pFrame->PhaseViewAction();
    ASSERT_NE(pItem, nullptr);
    EXPECT_TRUE(pItem->isCheckable());
    EXPECT_FALSE(pItem->isChecked());
    EXPECT_FALSE(m_pFrame->PhaseView()->isVisible());

    pItem->trigger();
    EXPECT_TRUE(pItem->isChecked());
    ASSERT_TRUE(m_pFrame->PhaseView()->isVisible());
    EXPECT_TRUE(m_pFrame->PhaseView()->isWindow());
    EXPECT_EQ(m_pFrame->PhaseView()->windowTitle(), QStringLiteral("Phase View - Untitled"));
    EXPECT_TRUE(ReadWindowOpen(SettingsPath(m_dir), "PhaseView"));

    // A second start with the same settings opens it again.
    {
        CBenchDoc doc;
        CRecentFileList recent(SettingsPath(m_dir));
        auto* pView = new CTestBenchView;
        pView->SetMountSource([] { return std::vector<MountEntry>{}; });
        CMainFrame frame(doc, recent, pView);
        ASSERT_TRUE(frame.StartDocument(nullptr));
        frame.show();
        EXPECT_TRUE(ProcessEventsUntil([&] { return frame.PhaseView()->isVisible(); }));
        EXPECT_TRUE(frame.PhaseViewAction()->isChecked());
        doc.SetModifiedFlag(false);
    }

    // Closed by its own window's close button: the menu item follows, and the
    // next start leaves it closed.
    m_pFrame->PhaseView()->close();
    EXPECT_FALSE(pItem->isChecked());
    EXPECT_FALSE(ReadWindowOpen(SettingsPath(m_dir), "PhaseView"));
    pItem->trigger();
    pItem->trigger();
    EXPECT_FALSE(m_pFrame->PhaseView()->isVisible());
    EXPECT_FALSE(ReadWindowOpen(SettingsPath(m_dir), "PhaseView"));
}

TEST_F(PhaseViewFrameTest, AnUnattendedRunNeitherOpensTheViewNorChangesTheChoice)
{
    WriteWindowOpen(SettingsPath(m_dir), "PhaseView", true);
    CommandLineOptions options;
    options.bUnattended = 1;
    CommandLineOptions* pBefore = g_pCommandLineOptions;
    g_pCommandLineOptions = &options;
    {
        CBenchDoc doc;
        CRecentFileList recent(SettingsPath(m_dir));
        auto* pView = new CTestBenchView;
        pView->SetMountSource([] { return std::vector<MountEntry>{}; });
        CMainFrame frame(doc, recent, pView);
        ASSERT_TRUE(frame.StartDocument(nullptr));
        frame.show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(frame.PhaseView()->isVisible());
        // Opened by hand during such a run, it is not remembered either way.
        frame.PhaseViewAction()->trigger();
        frame.PhaseView()->close();
        doc.SetModifiedFlag(false);
    }
    g_pCommandLineOptions = pBefore;
    EXPECT_TRUE(ReadWindowOpen(SettingsPath(m_dir), "PhaseView"));
}

// The colour at a point, or near it (the line is antialiased).
bool ColourNear(const QImage& image, int x, int y, const QColor& colour)
{
    for (int dy = -2; dy <= 2; ++dy) {
        const QColor seen = image.pixelColor(x, y + dy);
        if (std::abs(seen.red() - colour.red()) < 40 && std::abs(seen.green() - colour.green()) < 40 &&
            std::abs(seen.blue() - colour.blue()) < 40)
            return true;
    }
    return false;
}

TEST_F(PhaseViewFrameTest, ClickingASizeInTheTableShowsItsPhasesDrawnWhereTheirCourseLies)
{
    GiveCourse(m_doc, 3);
    GiveCourse(m_doc, 5);
    m_doc.rates[5].readphase.intervals.assign(10, PhaseInterval{2'000'000, 500, 500, 500 * 60'000, 95'000});
    m_doc.iosize1 = 3;
    m_doc.iosize2 = 5;
    m_pView->OnUpdate();
    m_pFrame->ShowPhaseView(true);
    CPhaseView& view = *m_pFrame->PhaseView();
    // A document attached shows its first size with a course.
    view.SetDocument(&m_doc);
    EXPECT_EQ(view.SelectedRow(), 3);

    // A click on the 16 KiB row's label (slot 2 of the table) chooses it.
    QWidget* pLabel = m_pView->GetDlgItem(IDC_TABLE_SIZE + 2);
    ASSERT_EQ(m_pView->GetDlgItemText(IDC_TABLE_SIZE + 2), "16 KiB");
    const QPoint at = pLabel->geometry().center();
    EXPECT_EQ(m_pView->RowAt(at), 5);
    QTest::mouseClick(m_pView, Qt::LeftButton, {}, at);
    EXPECT_EQ(view.SelectedRow(), 5);
    EXPECT_EQ(view.Plot().Phase(true).intervals, m_doc.rates[5].readphase.intervals);
    EXPECT_EQ(view.Plot().Phase(false).latency, m_doc.rates[5].writephase.latency);
    // Its bars lie in the same band, right of the table's labels.
    EXPECT_EQ(m_pView->RowAt(QPoint(m_pView->width() / 2, at.y())), 5);
    // Away from any row nothing changes.
    EXPECT_EQ(m_pView->RowAt(QPoint(at.x(), 2)), -1);

    // The picture: each phase's line at the height its rate gives, in its colour.
    const QImage image = view.Plot().grab().toImage();
    const CPhasePlot::Scales scales = view.Plot().ComputeScales();
    const ChartColours colours = ChartColoursFor(PaletteColours{{240, 240, 240}, {0, 0, 0}, {255, 255, 255}});
    const struct
    {
        bool bRead;
        double dMBps;
        Rgb colour;
    } lines[] = {{false, 40, colours.write}, {true, 20, colours.read}};
    for (const auto& line : lines) {
        SCOPED_TRACE(line.bRead ? "read" : "write");
        const ChartRect rc = view.Plot().PanelLayout(line.bRead).rate;
        ASSERT_FALSE(rc.IsEmpty());
        // The middle of the fifth interval, on the axis the phase spans.
        const ShownPhase& phase = view.Plot().Phase(line.bRead);
        const int x = XOfTime(rc, 450, PhaseSpanMs(phase.intervals.size(), 100, phase.nPlannedMs));
        const int y = YOfValue(rc, line.dMBps, scales.rate.FullScale());
        const QColor colour(line.colour.r, line.colour.g, line.colour.b);
        EXPECT_TRUE(ColourNear(image, x, y, colour)) << y;
        EXPECT_FALSE(ColourNear(image, x, (y + rc.bottom) / 2, colour));
    }
}

TEST_F(PhaseViewFrameTest, AComparedFilesPhasesAreDrawnDashedOverTheCurrentOnes)
{
    GiveCourse(m_doc, 3);
    auto pReference = std::make_unique<CBenchDoc>();
    pReference->OnNewDocument();
    GiveCourse(*pReference, 3);
    // The compared file wrote at 60 MB/s, half as fast again as the current run.
    for (PhaseInterval& interval : pReference->rates[3].writephase.intervals)
        interval.nBytes = 6'000'000;
    const CBenchDoc* pShown = pReference.get();
    m_pFrame->ShowPhaseView(true);
    CPhaseView& view = *m_pFrame->PhaseView();
    view.SetDocument(&m_doc);
    m_pFrame->ShowComparison(std::move(pReference), "before.bmk");
    EXPECT_EQ(view.Plot().Phase(false).pReference, &pShown->rates[3].writephase);
    EXPECT_EQ(view.Plot().Phase(true).pReference, &pShown->rates[3].readphase);

    // Its line in the compared file's colour, at its own height on the scale
    // both share (up to the current read phase's 80 MB/s).
    const QImage image = view.Plot().grab().toImage();
    const CPhasePlot::Scales scales = view.Plot().ComputeScales();
    EXPECT_DOUBLE_EQ(scales.rate.FullScale(), 80);
    const ChartRect rc = view.Plot().PanelLayout(false).rate;
    const ShownPhase& phase = view.Plot().Phase(false);
    const int x = XOfTime(rc, 450, PhaseSpanMs(phase.intervals.size(), 100, phase.nPlannedMs));
    // The compared file's blue, antialiased along a dashed line: a clearly
    // blue pixel near the point (the current line is red, the plot white).
    const auto blue = [&](int nX, int nY) {
        const QColor seen = image.pixelColor(nX, nY);
        return seen.blue() - seen.red() > 40 && seen.blue() - seen.green() > 20;
    };
    bool bSeen = false;
    const int y = YOfValue(rc, 60, scales.rate.FullScale());
    for (int dx = -6; dx <= 6 && !bSeen; ++dx)
        for (int dy = -1; dy <= 1 && !bSeen; ++dy)
            bSeen = blue(x + dx, y + dy);
    EXPECT_TRUE(bSeen);
    // Nowhere near the current line's height.
    EXPECT_FALSE(blue(x, YOfValue(rc, 20, scales.rate.FullScale())));

    m_pFrame->ClearComparison();
    EXPECT_EQ(view.Plot().Phase(false).pReference, nullptr);
}

TEST_F(PhaseViewFrameTest, ExportImageSavesTheViewAsAPictureAndSaysWhenItCannot)
{
    GiveCourse(m_doc, 3);
    m_pFrame->ShowPhaseView(true);
    CPhaseView& view = *m_pFrame->PhaseView();
    const std::string strPath = Path("phases.png");
    {
        CScriptedFileDialogs dialogs;
        dialogs.Answer(strPath);
        view.OnExportImage();
    }
    QImageReader reader(QString::fromStdString(strPath));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), view.grab().size());

    // A folder that is not there: a box, and nothing written.
    CMessageBoxRecorder boxes;
    const std::string strBad = Path("missing/phases.png");
    {
        CScriptedFileDialogs dialogs;
        dialogs.Answer(strBad);
        view.OnExportImage();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The picture could not be saved as " + strBad + ".");
}

}
