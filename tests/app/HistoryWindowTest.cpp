// File > History...: the runs of a real library (made by the library itself
// from fixture runs), newest first; narrowed by drive and by words; opened
// and compared with as files are; deleted after a question; a drive's trend.
#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "HistoryTestSupport.h"

#include "document/Comparison.h"
#include "platform/qt/CommandIds.h"
#include "platform/qt/FileDialogs.h"
#include "report/HistoryText.h"
#include "window/ControlIds.h"
#include "window/HistoryModel.h"
#include "window/HistoryWindow.h"
#include "window/TrendPanel.h"
#include "window/TrendPlot.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <fstream>

namespace {

// Decimal megabytes, so a rate of 300 * MB is shown as "300 MB/s" and, in binary units, 500 * MB
// becomes 500000000 / 1048576 = 476.84 MiB/s.
constexpr uint64_t MB = 1'000'000;

// Drive A slows down over three runs, the last of them cancelled; drive B
// is a USB stick measured once, between them.
const FixtureRun RUNS[] = {
    {"Fixture Disk A", "2026-12-01T10:00:00+00:00", "baseline after install", 40 * MB, 50 * MB, 400 * MB, 500 * MB},
    {"Fixture Disk A", "2026-12-05T10:00:00+00:00", "after firmware update", 38 * MB, 48 * MB, 380 * MB, 470 * MB},
    {"Fixture Stick B", "2026-12-07T10:00:00+00:00", "usb stick\nsecond line", 5 * MB, 20 * MB, 30 * MB, 90 * MB},
    {"Fixture Disk A", "2026-12-09T10:00:00+00:00", "slow again", 30 * MB, 40 * MB, 300 * MB, 350 * MB, true},
};

// Each test starts with a new library holding the four fixture runs, recorded before any window is
// shown; m_ids[i] is the id the library gave RUNS[i].
class HistoryWindowTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Points the application at the same library file the fixture writes, so the window lists
        // exactly these runs.
        m_pEnvironment = std::make_unique<CScopedEnvironment>("TARNWICK_HISTORY", LibraryPath());
        for (const FixtureRun& run : RUNS)
            m_ids.push_back(RecordFixtureRun(LibraryPath(), run));
    }

    // The frame is torn down first while the variable still names the test's library; only then is
    // the variable's old value put back.
    void TearDown() override
    {
        FrameTest::TearDown();
        m_pEnvironment.reset();
    }

    std::string LibraryPath() const { return Path("history.sqlite"); }

    // Goes through the File menu command, as a user would; the frame keeps the one window it made.
    CHistoryWindow& Show()
    {
        m_pFrame->CommandAction(ID_FILE_HISTORY)->trigger();
        CHistoryWindow* pWindow = m_pFrame->HistoryWindow();
        EXPECT_NE(pWindow, nullptr);
        return *pWindow;
    }

    // The row of a run in the window's list; -1 when it is not listed.
    static int RowOf(const CHistoryWindow& window, int64_t nId)
    {
        // A linear scan over the model as it is now, so the row follows the window's current order
        // and filters.
        for (int nRow = 0; nRow < window.Model().rowCount(); ++nRow)
            if (window.Model().Run(nRow).nId == nId)
                return nRow;
        return -1;
    }

    std::unique_ptr<CScopedEnvironment> m_pEnvironment;
    std::vector<int64_t> m_ids;
};

// RUNS are recorded oldest first, so the list, newest first, shows them in reverse: row 0 is
// RUNS[3] and row 3 is RUNS[0].
TEST_F(HistoryWindowTest, ListsTheRunsNewestFirstWithTheirColumns)
{
    QAction* pItem = m_pFrame->CommandAction(ID_FILE_HISTORY);
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->text(), QStringLiteral("&History..."));
    // In the File menu right after Clear Comparison.
    const QList<QAction*> actions = m_pFrame->FileMenu()->actions();
    const qsizetype nClear = actions.indexOf(m_pFrame->CommandAction(ID_FILE_CLEAR_COMPARE));
    ASSERT_GE(nClear, 0);
    EXPECT_EQ(actions.value(nClear + 1), pItem);

    CHistoryWindow& window = Show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("History"));
    EXPECT_EQ(window.StatusText(), QStringLiteral("4 runs"));
    ASSERT_EQ(window.Model().rowCount(), 4);
    const int order[] = {3, 2, 1, 0};
    for (int nRow = 0; nRow < 4; ++nRow)
        EXPECT_EQ(window.Model().Run(nRow).nId, m_ids[static_cast<size_t>(order[nRow])]) << "row " << nRow;

    // The newest run, and the stick's two-line description on one line.
    const CHistoryModel& model = window.Model();
    EXPECT_EQ(model.CellText(0, CHistoryModel::COLUMN_DATE).toStdString(), RunDateText(RUNS[3].pszStarted));
    EXPECT_EQ(model.CellText(0, CHistoryModel::COLUMN_TARGET), QStringLiteral("/tmp"));
    EXPECT_TRUE(model.CellText(0, CHistoryModel::COLUMN_DEVICE).contains(QStringLiteral("Fixture Disk A")));
    EXPECT_EQ(model.CellText(0, CHistoryModel::COLUMN_DESCRIPTION), QStringLiteral("slow again"));
    // The newline in the stick's description is shown as a single space.
    EXPECT_EQ(model.CellText(1, CHistoryModel::COLUMN_DESCRIPTION), QStringLiteral("usb stick second line"));
    EXPECT_EQ(model.CellText(0, CHistoryModel::COLUMN_SIZES), QStringLiteral("4 KiB - 1 MiB"));
    EXPECT_EQ(model.CellText(0, CHistoryModel::COLUMN_WRITE), QStringLiteral("300 MB/s"));
    EXPECT_EQ(model.CellText(0, CHistoryModel::COLUMN_READ), QStringLiteral("350 MB/s"));
    // RUNS[3] was cancelled, hence "partial"; RUNS[0] finished and has no marks at all.
    EXPECT_TRUE(model.CellText(0, CHistoryModel::COLUMN_MARKS).contains(QStringLiteral("partial")));
    EXPECT_EQ(model.CellText(3, CHistoryModel::COLUMN_MARKS), QString());

    // The rates follow the main window's unit.
    auto* pUnits = qobject_cast<QComboBox*>(m_pView->GetDlgItem(IDC_UNITS));
    ASSERT_NE(pUnits, nullptr);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to act like a
    // user's choice.
    pUnits->setCurrentIndex(UNITS_BINARY);
    emit pUnits->activated(UNITS_BINARY);
    // Row 3 is RUNS[0], whose 1 MiB read of 500 * MB is 476.84 MiB/s.
    EXPECT_EQ(model.CellText(3, CHistoryModel::COLUMN_READ), QStringLiteral("476.84 MiB/s"));

    // One window: asked again, the same one comes forward.
    Show();
    EXPECT_EQ(m_pFrame->HistoryWindow(), &window);
}

TEST_F(HistoryWindowTest, TheDeviceFilterAndTheSearchNarrowTheList)
{
    CHistoryWindow& window = Show();
    QComboBox* pDevice = window.DeviceBox();
    // "All devices" and then one entry per drive, each with its run count: disk A has 3 runs and
    // the stick has 1.
    ASSERT_EQ(pDevice->count(), 3);
    EXPECT_EQ(pDevice->itemText(0), QStringLiteral("All devices"));
    EXPECT_TRUE(pDevice->itemText(1).contains(QStringLiteral("Fixture Disk A")));
    EXPECT_TRUE(pDevice->itemText(1).endsWith(QStringLiteral("(3 runs)")));
    EXPECT_TRUE(pDevice->itemText(2).endsWith(QStringLiteral("(1 run)")));

    // Index 2 is the stick, so only RUNS[2] is left.
    pDevice->setCurrentIndex(2);
    ASSERT_EQ(window.Model().rowCount(), 1);
    EXPECT_EQ(window.Model().Run(0).nId, m_ids[2]);
    EXPECT_EQ(window.StatusText(), QStringLiteral("1 run"));
    pDevice->setCurrentIndex(1);
    EXPECT_EQ(window.Model().rowCount(), 3);

    // Live, as the words are typed; both filters hold together.
    const struct
    {
        int nDevice;
        const char* pszSearch;
        std::vector<size_t> runs;
    } cases[] = {
        {0, "firmware", {1}},
        {0, "USB", {2}},
        {0, "tmp", {3, 2, 1, 0}},
        {1, "usb", {}},
        {1, "a", {3, 1, 0}},
        {0, "no such words", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pszSearch) + " on device " + std::to_string(c.nDevice));
        pDevice->setCurrentIndex(c.nDevice);
        // Clearing first and then typing key by key checks that the list is narrowed on each
        // keystroke, not only on the final text.
        window.SearchBox()->clear();
        QTest::keyClicks(window.SearchBox(), QString::fromLatin1(c.pszSearch));
        std::vector<int64_t> shown, expected;
        for (int nRow = 0; nRow < window.Model().rowCount(); ++nRow)
            shown.push_back(window.Model().Run(nRow).nId);
        for (size_t nRun : c.runs)
            expected.push_back(m_ids[nRun]);
        EXPECT_EQ(shown, expected);
        // The status counts the rows shown, with "run" for one and "runs" otherwise, zero
        // included.
        EXPECT_EQ(window.StatusText(), QString::number(c.runs.size()) + (c.runs.size() == 1 ? " run" : " runs"));
    }
}

TEST_F(HistoryWindowTest, OpenLoadsTheRunAsAnUntitledDocumentAfterTheQuestion)
{
    CMessageBoxRecorder boxes;
    CHistoryWindow& window = Show();
    // Open needs exactly one chosen run; Compare does as well, while Delete accepts any number.
    EXPECT_FALSE(window.OpenButton()->isEnabled()) << "nothing chosen";
    window.SelectRows({RowOf(window, m_ids[0]), RowOf(window, m_ids[1])});
    EXPECT_FALSE(window.OpenButton()->isEnabled()) << "two chosen";
    EXPECT_FALSE(window.CompareButton()->isEnabled());
    EXPECT_TRUE(window.DeleteButton()->isEnabled());
    window.SelectRows({RowOf(window, m_ids[0])});
    ASSERT_TRUE(window.OpenButton()->isEnabled());

    // Changes not saved: the question first; Cancel keeps everything.
    m_doc.description = "unsaved work";
    m_doc.SetModifiedFlag(true);
    // Cancel on the save question must leave the modified document as it was.
    boxes.Answer(IDCANCEL);
    window.OpenButton()->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Save changes to Untitled?");
    EXPECT_EQ(m_doc.description, "unsaved work");

    boxes.clear();
    // No discards the changes and loads the run; the save question should be the only box.
    boxes.Answer(IDNO);
    window.OpenButton()->click();
    EXPECT_EQ(boxes.size(), 1u) << boxes[boxes.size() - 1].text;
    // The expected document is built the same way as the one recorded, so fields can be compared
    // one by one.
    CBenchDoc recorded;
    BuildFixtureDoc(RUNS[0], recorded);
    EXPECT_EQ(m_doc.description, recorded.description);
    for (int nRow : {3, 11}) {
        EXPECT_EQ(m_doc.rates[nRow].writebps, recorded.rates[nRow].writebps) << "row " << nRow;
        EXPECT_EQ(m_doc.rates[nRow].readbps, recorded.rates[nRow].readbps) << "row " << nRow;
        EXPECT_EQ(m_doc.rates[nRow].flags, recorded.rates[nRow].flags) << "row " << nRow;
    }
    EXPECT_EQ(m_doc.iosize1, recorded.iosize1);
    EXPECT_EQ(m_doc.iosize2, recorded.iosize2);
    EXPECT_EQ(m_doc.drive, recorded.drive);
    EXPECT_EQ(m_doc.context.devices.at(0).model, "Fixture Disk A");
    // Untitled and unmodified: Save asks for a name.
    EXPECT_EQ(m_doc.GetTitle(), "Untitled");
    EXPECT_TRUE(m_doc.GetPathName().empty());
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_TRUE(m_pFrame->Caption().startsWith(QStringLiteral("Untitled - ")));

    // A double-click opens too; during a run neither does.
    window.SelectRows({RowOf(window, m_ids[2])});
    // Turning the menus off stands for a benchmark in progress: Open and the History command are
    // both disabled.
    m_pFrame->EnableMenus(false);
    EXPECT_FALSE(window.OpenButton()->isEnabled());
    EXPECT_FALSE(m_pFrame->CommandAction(ID_FILE_HISTORY)->isEnabled());
    // The double-click path is refused too, so the document still holds RUNS[0].
    window.OpenSelected();
    EXPECT_EQ(m_doc.description, recorded.description);
    m_pFrame->EnableMenus(true);
    EXPECT_TRUE(m_pFrame->CommandAction(ID_FILE_HISTORY)->isEnabled());
    const QModelIndex index = window.Model().index(RowOf(window, m_ids[2]), 0);
    // Once the menus are back, a double-click on the stick's row loads RUNS[2].
    emit window.Table()->doubleClicked(index);
    EXPECT_EQ(m_doc.description, RUNS[2].pszDescription);
}

TEST_F(HistoryWindowTest, CompareSetsTheSameReferenceAsCompareWithAFile)
{
    CMessageBoxRecorder boxes;
    // The same run as a file, compared the way File > Compare With does.
    CBenchDoc file;
    BuildFixtureDoc(RUNS[1], file);
    ASSERT_TRUE(file.OnSaveDocument(Path("run.bmk").c_str()));
    ASSERT_TRUE(m_pFrame->CompareWith(Path("run.bmk").c_str()));
    // The report from a comparison with a file is kept as the expected text; the comparison is
    // then cleared.
    const std::string strFileReport = m_pView->ResultsText();
    m_pFrame->ClearComparison();

    CHistoryWindow& window = Show();
    window.SelectRows({RowOf(window, m_ids[1])});
    window.CompareButton()->click();
    EXPECT_TRUE(boxes.empty());
    ASSERT_NE(m_pView->Reference(), nullptr);
    // Named as the command line's -c last names it: "run 2 of the history (2026-...)".
    EXPECT_EQ(m_pView->ReferenceName(), HistoryRunName(m_ids[1], RUNS[1].pszStarted));
    EXPECT_NE(m_pView->ReferenceName().find(" of the history ("), std::string::npos) << m_pView->ReferenceName();
    for (int nRow : {3, 11})
        EXPECT_EQ(m_pView->Reference()->rates[nRow].writebps, file.rates[nRow].writebps) << "row " << nRow;
    EXPECT_TRUE(m_pFrame->CommandAction(ID_FILE_CLEAR_COMPARE)->isEnabled());
    EXPECT_FALSE(m_doc.IsModified()) << "comparing changes nothing of the document";
    // What the results say of the reference is the file's, but for its name.
    std::string strHistoryReport = m_pView->ResultsText();
    const std::string strName = m_pView->ReferenceName();
    // Putting the file path in place of the history name means the rest of the report must match
    // the file's report exactly.
    strHistoryReport.replace(strHistoryReport.find(strName), strName.size(), Path("run.bmk"));
    EXPECT_EQ(strHistoryReport, strFileReport);

    m_pFrame->CommandAction(ID_FILE_CLEAR_COMPARE)->trigger();
    EXPECT_EQ(m_pView->Reference(), nullptr);
}

TEST_F(HistoryWindowTest, DeleteRemovesTheChosenRunsAfterAYes)
{
    CMessageBoxRecorder boxes;
    CHistoryWindow& window = Show();
    window.SelectRows({RowOf(window, m_ids[0]), RowOf(window, m_ids[2])});

    // No keeps all four runs. The question counts the chosen runs, and MB_DEFBUTTON2 makes No the
    // default button.
    boxes.Answer(IDNO);
    window.DeleteButton()->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Delete these 2 runs from the history? This cannot be undone.");
    EXPECT_EQ(boxes[0].type, unsigned{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2});
    EXPECT_EQ(window.Model().rowCount(), 4);
    // The Delete key in the list asks the same.
    boxes.clear();
    boxes.Answer(IDNO);
    // Key events reach the table only once the window is active; on the offscreen platform
    // activation is waited for.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    window.Table()->setFocus();
    QTest::keyClick(window.Table(), Qt::Key_Delete);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Delete these 2 runs from the history? This cannot be undone.");

    // Yes removes RUNS[0] and RUNS[2], which leaves RUNS[3] and RUNS[1], newest first.
    boxes.Answer(IDYES);
    window.DeleteButton()->click();
    ASSERT_EQ(window.Model().rowCount(), 2);
    EXPECT_EQ(window.Model().Run(0).nId, m_ids[3]);
    EXPECT_EQ(window.Model().Run(1).nId, m_ids[1]);
    EXPECT_FALSE(window.DeleteButton()->isEnabled()) << "the deleted runs were the chosen ones";
    // Only "All devices" and disk A remain in the drive list.
    EXPECT_EQ(window.DeviceBox()->count(), 2) << "the stick has no run left";

    // The library is read again on its own, so the check covers what is stored, not just what the
    // window shows.
    CHistoryLibrary library;
    ASSERT_TRUE(library.Open(LibraryPath(), false));
    EXPECT_EQ(library.Count(), 2);
    HistoryRun run;
    EXPECT_FALSE(library.Find(m_ids[0], run));
}

TEST_F(HistoryWindowTest, TheTrendFollowsTheChosenRunsDriveWithItsMarks)
{
    CHistoryWindow& window = Show();
    // Trend needs a chosen run, because it follows that run's drive.
    EXPECT_FALSE(window.TrendButton()->isEnabled()) << "nothing chosen";
    window.SelectRows({RowOf(window, m_ids[1])});
    window.TrendButton()->click();
    ASSERT_TRUE(window.Trend().isVisible());

    CTrendPanel& trend = window.Trend();
    EXPECT_TRUE(trend.TitleText().contains(QStringLiteral("Fixture Disk A")));
    ASSERT_EQ(trend.SizeBox()->count(), 2);
    EXPECT_EQ(trend.SizeBox()->itemText(0), QStringLiteral("4 KiB"));
    // The 1 MiB size and Write are selected first, out of the two sizes the runs measured.
    EXPECT_EQ(trend.SizeBox()->currentText(), QStringLiteral("1 MiB"));
    EXPECT_EQ(trend.DirectionBox()->currentText(), QStringLiteral("Write"));

    // The drive's three runs, oldest first; the stick's is not among them.
    const std::vector<TrendPoint>& points = trend.Plot().Points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].nRunId, m_ids[0]);
    EXPECT_EQ(points[1].nRunId, m_ids[1]);
    EXPECT_EQ(points[2].nRunId, m_ids[3]);
    EXPECT_EQ(points[0].nBps, 400 * MB);
    EXPECT_EQ(points[2].nBps, 300 * MB);
    EXPECT_EQ(points[0].nMarks, 0u);
    EXPECT_NE(points[2].nMarks & HISTORY_MARK_PARTIAL, 0u);
    EXPECT_TRUE(trend.NoteText().contains(QStringLiteral("partial")));

    // What is drawn: the marked run as marked, the slowdown going down.
    trend.Plot().resize(600, 240);
    const TrendLayout layout = trend.Plot().Layout();
    ASSERT_EQ(layout.dots.size(), 3u);
    EXPECT_FALSE(layout.dots[0].bMarked);
    EXPECT_TRUE(layout.dots[2].bMarked);
    // Widget y grows downward, so the slower later run sits lower, at a larger y.
    EXPECT_LT(layout.dots[0].y, layout.dots[2].y);
    EXPECT_TRUE(trend.Plot().TipAt(QPoint(layout.dots[2].x, layout.dots[2].y)).contains(QStringLiteral("partial")));

    // Another size and direction, and another drive.
    trend.SizeBox()->setCurrentIndex(0);
    trend.DirectionBox()->setCurrentIndex(1);
    ASSERT_EQ(trend.Plot().Points().size(), 3u);
    EXPECT_EQ(trend.Plot().Points()[0].nBps, 50 * MB);
    // Choosing the stick's run moves the trend to that drive but keeps 4 KiB Read, giving 20 * MB.
    window.SelectRows({RowOf(window, m_ids[2])});
    ASSERT_EQ(trend.Plot().Points().size(), 1u);
    EXPECT_EQ(trend.Plot().Points()[0].nBps, 20 * MB) << "the size and direction chosen stay";
    EXPECT_TRUE(trend.TitleText().contains(QStringLiteral("Fixture Stick B")));

    // The Trend button toggles the panel, so a second click hides it.
    window.TrendButton()->click();
    EXPECT_FALSE(window.Trend().isVisible());
}

TEST_F(HistoryWindowTest, AMissingOrUnreadableLibrarySaysSoInTheWindow)
{
    CHistoryWindow& window = Show();
    const struct
    {
        const char* pszName;
        // A null content means no file is written, so the path is missing.
        const char* pszContent;   // null: no file
        const char* pszStatus;
    } cases[] = {
        {"none/history.sqlite", nullptr, "No runs are recorded yet."},
        {"garbage.sqlite", "this is not a database, only some text that fills the header and more\n",
         "The history cannot be read ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        if (c.pszContent)
            std::ofstream(Path(c.pszName)) << std::string(c.pszContent) + std::string(4096, 'x');
        // The variable points elsewhere only for this case. Refresh reads the library again, and
        // the list, the drive box and Open all show that it is empty.
        CScopedEnvironment environment("TARNWICK_HISTORY", Path(c.pszName));
        window.Refresh();
        EXPECT_EQ(window.Model().rowCount(), 0);
        EXPECT_EQ(window.DeviceBox()->count(), 1);
        EXPECT_TRUE(window.StatusText().startsWith(QString::fromLatin1(c.pszStatus))) << window.StatusText().toStdString();
        EXPECT_FALSE(window.OpenButton()->isEnabled());
    }
    // Reading never makes a library.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("none/history.sqlite"))));
}

}
