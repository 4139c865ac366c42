// Accelerators 128 pressed on the keyboard reach their commands wherever the
// focus is in the form, and not while the menus are greyed by a run.
#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include "platform/qt/FileDialogs.h"
#include "window/FormTemplate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <map>
#include <vector>

namespace {

class AcceleratorTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_pFrame->activateWindow();
        QApplication::setActiveWindow(m_pFrame.get());
        ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == m_pFrame.get(); }));
        // The focus somewhere in the form, as a user leaves it.
        m_pView->GetDlgItem(IDC_DESCRIPTION)->setFocus();
    }

    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_pFrame.get(), key, modifiers);
    }
};

TEST_F(AcceleratorTest, KeysReachTheirCommands)
{
    CMessageBoxRecorder boxes;
    const struct
    {
        Qt::Key key;
        const char* dialogTitle;   // the dialog the command asks for
    } cases[] = {
        {Qt::Key_O, "Open"},
        {Qt::Key_S, "Save As"},   // a new document has no file yet
        {Qt::Key_E, "Export Image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialogTitle);
        CScriptedFileDialogs dialogs;   // every dialog answers Cancel
        Press(c.key);
        ASSERT_EQ(dialogs.Requests().size(), 1u);
        EXPECT_EQ(dialogs.Requests()[0].title, c.dialogTitle);
    }
    m_doc.SetTitle("old.bmk");
    Press(Qt::Key_N);
    EXPECT_EQ(m_doc.GetTitle(), "Untitled");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AcceleratorTest, GreyedMenusTakeTheirKeysWithThem)
{
    m_pView->m_pfnEnableMenus(false);
    CScriptedFileDialogs dialogs;
    for (Qt::Key key : {Qt::Key_O, Qt::Key_S, Qt::Key_E})
        Press(key);
    m_doc.SetTitle("kept.bmk");
    Press(Qt::Key_N);
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_EQ(m_doc.GetTitle(), "kept.bmk");
    m_pView->m_pfnEnableMenus(true);
}

}

namespace {

// The letter after '&' in a text, lower-cased; 0 for none.
QChar Mnemonic(const QString& text)
{
    const qsizetype at = text.indexOf(u'&');
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
}

// Alt and a letter reach one place only: the menus' titles and the form's
// labels, boxes and buttons never share a letter.
TEST_F(AcceleratorTest, EveryAltLetterHasOneOwner)
{
    std::map<QChar, QString> owners;
    const auto claim = [&](const QString& text) {
        const QChar letter = Mnemonic(text);
        if (letter.isNull())
            return;
        EXPECT_EQ(owners.count(letter), 0u) << text.toStdString() << " and " << owners[letter].toStdString();
        owners[letter] = text;
    };
    for (QAction* pMenu : m_pFrame->menuBar()->actions())
        claim(pMenu->text());
    const FormTemplate& form = BenchFormTemplate();
    for (int i = 0; i < form.count; ++i)
        claim(QString::fromLatin1(form.controls[i].text));
    EXPECT_GE(owners.size(), 15u);

    // Alt+F: the File Size box, and no menu opens; Alt+K: the Workers list.
    Press(Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), m_pView->GetDlgItem(IDC_FILESIZE));
    EXPECT_FALSE(m_pFrame->FileMenu()->isVisible());
    Press(Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), m_pView->GetDlgItem(IDC_WORKERS));
}

// Tab goes through the form in reading order from the Drive list, which has
// the focus when the window opens, and Shift+Tab back; the settings Verify
// Data shows join in their places.
TEST_F(AcceleratorTest, TabGoesThroughTheFormInReadingOrderFromTheDriveList)
{
    const std::vector<int> plain = {IDC_DRIVE,      IDC_BROWSE,     IDC_IOSIZE1,     IDC_IOSIZE2, IDC_ACCESS,
                                    IDC_FILESIZE,   IDC_PHASE,      IDC_DIRECTIO,    IDC_WRITECACHE,
                                    IDC_VERIFY,     IDC_QUEUEDEPTH, IDC_WORKERS,     IDC_DESCRIPTION,
                                    IDC_START,      IDC_UNITS,      IDC_DRIVE};
    // Greyed and passed over: the minutes without Run Continuously, the
    // depth while verifying.
    const std::vector<int> verifying = {IDC_DRIVE,      IDC_BROWSE,     IDC_IOSIZE1,     IDC_IOSIZE2, IDC_ACCESS,
                                        IDC_FILESIZE,   IDC_PHASE,      IDC_PATTERN,     IDC_CONTINUOUS,
                                        IDC_DIRECTIO,   IDC_WRITECACHE, IDC_VERIFY,      IDC_WORKERS,
                                        IDC_DESCRIPTION, IDC_START,     IDC_UNITS,       IDC_DRIVE};
    for (const auto* pOrder : {&plain, &verifying}) {
        SCOPED_TRACE(pOrder == &plain ? "plain" : "verifying");
        if (pOrder == &verifying)
            qobject_cast<QAbstractButton*>(m_pView->GetDlgItem(IDC_VERIFY))->click();
        m_pView->GetDlgItem(IDC_DRIVE)->setFocus();
        for (size_t i = 1; i < pOrder->size(); ++i) {
            Press(Qt::Key_Tab, Qt::NoModifier);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), std::to_string((*pOrder)[i])) << i;
        }
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), m_pView->GetDlgItem(IDC_UNITS));
    }
}

// The window opens with the focus in the Drive list, where a test begins.
TEST_F(FrameTest, TheWindowOpensWithTheFocusInTheDriveList)
{
    m_pFrame->activateWindow();
    QApplication::setActiveWindow(m_pFrame.get());
    ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == m_pFrame.get(); }));
    EXPECT_EQ(QApplication::focusWidget(), m_pView->GetDlgItem(IDC_DRIVE));
}

// Ctrl+Q is Exit: it closes the window when no run is under way, and is
// greyed with Exit while one is.
TEST_F(AcceleratorTest, CtrlQExitsExceptDuringARun)
{
    m_pView->m_pfnEnableMenus(false);
    Press(Qt::Key_Q);
    EXPECT_TRUE(m_pFrame->isVisible());
    EXPECT_FALSE(m_pFrame->CommandAction(ID_APP_EXIT)->isEnabled());
    m_pView->m_pfnEnableMenus(true);
    Press(Qt::Key_Q);
    EXPECT_FALSE(m_pFrame->isVisible());
}

}
