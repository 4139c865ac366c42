// File > Record Runs in History: checked until the user unchecks it, the
// choice kept in the settings for the next start and told to the run's end
// through RecordsHistory(); TARNWICK_HISTORY=off unchecks and greys it.
#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "HistoryTestSupport.h"

#include "platform/qt/CommandIds.h"
#include "window/ControlIds.h"
#include "window/HistoryModel.h"
#include "window/HistorySwitch.h"
#include "window/HistoryWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QDeadlineTimer>
#include <QMenu>

namespace {

class HistoryRecordMenuTest : public FrameTest
{
protected:
    void SetUp() override
    {
        // A library of the test's own, not the "off" every test starts with.
        m_pEnvironment = std::make_unique<CScopedEnvironment>("TARNWICK_HISTORY", "/nonexistent/history.sqlite");
        FrameTest::SetUp();
    }

    void TearDown() override
    {
        FrameTest::TearDown();
        m_pEnvironment.reset();
        // The switch is the process's: the next test starts as a first start does.
        SetRecordsHistory(true);
    }

    // A second start of the program with the same settings.
    bool RecordsInNewFrame()
    {
        CBenchDoc doc;
        CRecentFileList recent(m_dir.filePath(QStringLiteral("recent.ini")));
        auto* pView = new CTestBenchView;
        pView->SetMountSource([] { return std::vector<MountEntry>{}; });
        CMainFrame frame(doc, recent, pView);
        EXPECT_TRUE(frame.StartDocument(nullptr));
        return frame.RecordHistoryAction()->isChecked();
    }

    std::unique_ptr<CScopedEnvironment> m_pEnvironment;
};

TEST_F(HistoryRecordMenuTest, IsCheckedByDefaultAndTheChoiceIsRemembered)
{
    QAction* pItem = m_pFrame->RecordHistoryAction();
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(m_pFrame->CommandAction(ID_FILE_RECORD_HISTORY), pItem);
    EXPECT_EQ(pItem->text(), QStringLiteral("Recor&d Runs in History"));
    // Beside History... in the File menu.
    const QList<QAction*> actions = m_pFrame->FileMenu()->actions();
    EXPECT_EQ(actions.indexOf(pItem), actions.indexOf(m_pFrame->CommandAction(ID_FILE_HISTORY)) + 1);
    EXPECT_TRUE(pItem->isCheckable());
    EXPECT_TRUE(pItem->isChecked());
    EXPECT_TRUE(pItem->isEnabled());
    EXPECT_TRUE(RecordsHistory());

    pItem->trigger();
    EXPECT_FALSE(pItem->isChecked());
    EXPECT_FALSE(RecordsHistory());
    EXPECT_FALSE(RecordsInNewFrame());

    // Greyed during a run with the rest of the menu, as it was after.
    m_pFrame->EnableMenus(false);
    EXPECT_FALSE(pItem->isEnabled());
    m_pFrame->EnableMenus(true);
    EXPECT_TRUE(pItem->isEnabled());
    EXPECT_FALSE(pItem->isChecked());

    pItem->trigger();
    EXPECT_TRUE(RecordsHistory());
    EXPECT_TRUE(RecordsInNewFrame());
}

TEST_F(HistoryRecordMenuTest, TheEnvironmentsOffUnchecksAndGreysItWithTheReason)
{
    auto pEnvironment = std::make_unique<CScopedEnvironment>("TARNWICK_HISTORY", "off");
    CBenchDoc doc;
    CRecentFileList recent(m_dir.filePath(QStringLiteral("recent.ini")));
    auto* pView = new CTestBenchView;
    pView->SetMountSource([] { return std::vector<MountEntry>{}; });
    CMainFrame frame(doc, recent, pView);
    ASSERT_TRUE(frame.StartDocument(nullptr));
    QAction* pItem = frame.RecordHistoryAction();
    EXPECT_FALSE(pItem->isChecked());
    EXPECT_FALSE(pItem->isEnabled());
    EXPECT_TRUE(pItem->toolTip().contains(QStringLiteral("TARNWICK_HISTORY=off")));
    EXPECT_FALSE(RecordsHistory());
    // The end of a run gives back the menu, but not this item.
    frame.EnableMenus(false);
    frame.EnableMenus(true);
    EXPECT_FALSE(pItem->isEnabled());
    EXPECT_FALSE(pItem->isChecked());
    // The user's own choice in the settings is left as it was.
    pEnvironment.reset();
    EXPECT_TRUE(RecordsInNewFrame());
    doc.SetModifiedFlag(false);
}

// Runs the form's test once and waits for its end, a minute at most.
bool RunOnce(CBenchView& view)
{
    qobject_cast<QAbstractButton*>(view.GetDlgItem(IDC_START))->click();
    QDeadlineTimer deadline(60000);
    while (view.IsRunning() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !view.IsRunning();
}

TEST_F(HistoryRecordMenuTest, AWindowRunIsRecordedUnlessTheMenuSaysNotAndTheOpenHistoryShowsIt)
{
    CMessageBoxRecorder boxes;
    const std::string strLibrary = m_dir.filePath(QStringLiteral("history.sqlite")).toStdString();
    CScopedEnvironment environment("TARNWICK_HISTORY", strLibrary);
    // One size on a small file in the test's folder.
    m_doc.drive = m_dir.path().toStdString();
    m_doc.iosize1 = m_doc.iosize2 = 3;
    m_doc.filesize = 65536;
    m_doc.directio = 0;
    m_pFrame->InitialUpdate();
    m_pFrame->CommandAction(ID_FILE_HISTORY)->trigger();
    CHistoryWindow* pWindow = m_pFrame->HistoryWindow();
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(pWindow->StatusText(), QStringLiteral("No runs are recorded yet."));

    ASSERT_TRUE(RunOnce(*m_pView));
    EXPECT_TRUE(ProcessEventsUntil([&] { return pWindow->Model().rowCount() == 1; }))
        << "the open window lists the run just ended";
    EXPECT_EQ(pWindow->Model().Run(0).target, m_doc.drive);

    m_pFrame->RecordHistoryAction()->trigger();
    ASSERT_FALSE(RecordsHistory());
    ASSERT_TRUE(RunOnce(*m_pView));
    CHistoryLibrary library;
    ASSERT_TRUE(library.Open(strLibrary, false));
    EXPECT_EQ(library.Count(), 1) << "unchecked, the run is not recorded";
    for (const RecordedBox& box : boxes.Boxes())
        ADD_FAILURE() << box.text;
    m_doc.SetModifiedFlag(false);
}

}
