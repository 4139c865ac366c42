// Escape does what Cancel does while a run fills its file or measures, and
// nothing when idle.
#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include "tests/support/FaultFs.h"
#include "window/FormTemplate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

namespace {

class EscapeCancelTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // A real run of one size on a small file in the temporary folder.
        m_doc.drive = m_dir.path().toStdString();
        m_doc.iosize1 = m_doc.iosize2 = 3;
        m_doc.filesize = 65536;
        m_doc.directio = 0;
        m_pFrame->InitialUpdate();
        m_pFrame->activateWindow();
        QApplication::setActiveWindow(m_pFrame.get());
        ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == m_pFrame.get(); }));
    }

    void PressEscape()
    {
        QWidget* p = QApplication::focusWidget() ? QApplication::focusWidget() : m_pFrame.get();
        QTest::keyClick(p, Qt::Key_Escape);
    }
};

TEST_F(EscapeCancelTest, EscapeCancelsAMeasuringRunAndIsHarmlessWhenIdle)
{
    CMessageBoxRecorder boxes;
    // Idle: nothing starts, nothing changes.
    PressEscape();
    EXPECT_FALSE(m_pView->IsRunning());
    EXPECT_FALSE(m_doc.IsModified());

    m_pView->GetDlgItem(IDC_START)->setFocus();
    qobject_cast<QAbstractButton*>(m_pView->GetDlgItem(IDC_START))->click();
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_pView->Run().State() == RunState::Measuring; }));
    PressEscape();
    // As Cancel: stopping, the button greyed, then idle once the worker ends.
    EXPECT_EQ(m_pView->Run().State(), RunState::Stopping);
    EXPECT_FALSE(m_pView->GetDlgItem(IDC_START)->isEnabled());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_pView->IsRunning(); }));
    EXPECT_EQ(m_pView->GetDlgItemText(IDC_START), "Start");
    // Stopped before its read phase: no read rate stored.
    EXPECT_EQ(m_doc.rates[3].flags & (RATE_READBPS | RATE_READIOPS), 0u);
    EXPECT_TRUE(boxes.Boxes().empty());
    m_doc.SetModifiedFlag(false);
}

// The fill of a large file on a slow target (50 ms for each request of the
// fault file system: half a minute for 64 MiB) stops at Escape too.
TEST_F(EscapeCancelTest, EscapeCancelsTheFill)
{
    SKIP_WITHOUT_FAULTFS();
    CFaultFs fs;
    ASSERT_TRUE(fs.Mounted()) << fs.Error();
    fs.Set("match", "benchtst");
    m_doc.drive = fs.MountDir().string();
    m_doc.filesize = 64 * 1048576;
    m_pFrame->InitialUpdate();
    fs.Set("delay_ms", "50");
    CMessageBoxRecorder boxes;
    m_pView->GetDlgItem(IDC_START)->setFocus();
    qobject_cast<QAbstractButton*>(m_pView->GetDlgItem(IDC_START))->click();
    ASSERT_TRUE(fs.WaitForRequest("write", 30)) << fs.Output();
    ASSERT_EQ(m_pView->Run().State(), RunState::Preparing);
    PressEscape();
    EXPECT_EQ(m_pView->Run().State(), RunState::Stopping);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_pView->IsRunning(); })) << "the fill ran on";
    EXPECT_TRUE(boxes.Boxes().empty());
    fs.Clear();
    m_doc.SetModifiedFlag(false);
}

}
