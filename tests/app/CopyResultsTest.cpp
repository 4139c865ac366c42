// Ctrl+C with the focus in the form, and Edit > Copy Results, put the results
// table on the clipboard as an unattended run prints it, in the form's unit;
// Ctrl+C in a text box still copies the text selected there, and a run under
// way takes the command with the greyed menus.
#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include "window/FormTemplate.h"
#include "document/RunSettingsText.h"
#include "report/ResultsReport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace {

class CopyResultsTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_doc.drive = "/mnt/disk";
        m_doc.iosize1 = 3;
        m_doc.iosize2 = 4;
        m_doc.rates[3].writebps = 100000000;
        m_doc.rates[3].writeiops = 24414;
        m_doc.rates[3].readbps = 250000000;
        m_doc.rates[3].readiops = 61035;
        m_doc.rates[3].flags = RATE_WRITEBPS | RATE_WRITEIOPS | RATE_READBPS | RATE_READIOPS;
        m_pView->OnUpdate();
        // As the end of the run that measured them gives the menus back.
        m_pView->m_pfnEnableMenus(true);
        m_pFrame->activateWindow();
        QApplication::setActiveWindow(m_pFrame.get());
        ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == m_pFrame.get(); }));
    }

    void PressCopyIn(int nId)
    {
        QWidget* p = m_pView->GetDlgItem(nId);
        p->setFocus();
        QTest::keyClick(p, Qt::Key_C, Qt::ControlModifier);
    }
    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
    static void ClearClipboard() { QGuiApplication::clipboard()->setText(QStringLiteral("before")); }
};

TEST_F(CopyResultsTest, KeysAndMenuCopyTheReportInTheFormsUnit)
{
    const struct
    {
        int nUnit;             // the Units list's entry
        const char* pszRate;   // how the 4 KiB write reads in it
    } units[] = {{0, "100 MB/s"}, {1, "95.37 MiB/s"}};
    for (const auto& unit : units) {
        SCOPED_TRACE(unit.pszRate);
        auto* pUnits = qobject_cast<QComboBox*>(m_pView->GetDlgItem(IDC_UNITS));
        pUnits->setCurrentIndex(unit.nUnit);
        emit pUnits->activated(unit.nUnit);
        // The report as an unattended run prints it, then how it was measured.
        const QString report = QString::fromStdString(FormatResultsReport(m_doc, m_pView->GetUnits()) +
                                                      RunSettingsLine(m_doc) + "\n");
        ASSERT_TRUE(report.endsWith(QLatin1String("\nSettings: Direct I/O on, Bypass Write Cache off, Queue Depth 4, "
                                                  "File Size 256 MiB, Test Pattern 00000000, Verify Data off\n")))
            << report.toStdString();
        ASSERT_NE(report.indexOf(QLatin1String(unit.pszRate)), -1) << report.toStdString();
        ASSERT_NE(report.indexOf(QLatin1String("Results for Untitled (/mnt/disk):\nTransfer Size")), -1);

        // Wherever the focus is in the form, outside a text box.
        for (int nId : {IDC_DRIVE, IDC_UNITS, IDC_START, IDC_DIRECTIO}) {
            SCOPED_TRACE(nId);
            ClearClipboard();
            PressCopyIn(nId);
            EXPECT_EQ(Clipboard(), report);
        }
        ClearClipboard();
        m_pFrame->CommandAction(ID_EDIT_COPY_RESULTS)->trigger();
        EXPECT_EQ(Clipboard(), report);
    }
    // Four keys and the menu, in each unit, reached the form as the command.
    EXPECT_EQ(m_pView->m_routed, std::vector<uint32_t>(10, ID_EDIT_COPY_RESULTS));
}

// A verifying run's errors go with the copied results: the read rate's "*"
// and a line with the count and the first place below the rows.
TEST_F(CopyResultsTest, DataErrorsAreCopiedWithTheResults)
{
    m_doc.SetVerifyData(true);
    m_doc.rates[3].readcheck = {1125, 40960};
    m_pView->OnUpdate();
    ClearClipboard();
    m_pFrame->CommandAction(ID_EDIT_COPY_RESULTS)->trigger();
    const std::string copied = Clipboard().toStdString();
    EXPECT_NE(copied.find("61035             -              - *\n"), std::string::npos) << copied;
    EXPECT_NE(copied.find("\n* Data errors in the 4 KiB reads: 1125, the first at byte 40960 of the test file.\n"),
              std::string::npos)
        << copied;
}

TEST_F(CopyResultsTest, CtrlCInTheDescriptionCopiesItsSelection)
{
    auto* pDescription = qobject_cast<QPlainTextEdit*>(m_pView->GetDlgItem(IDC_DESCRIPTION));
    pDescription->setPlainText(QStringLiteral("nvme0 after firmware update"));
    QTextCursor cursor = pDescription->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    pDescription->setTextCursor(cursor);
    ClearClipboard();
    PressCopyIn(IDC_DESCRIPTION);
    EXPECT_EQ(Clipboard(), QStringLiteral("nvme0"));
    EXPECT_TRUE(m_pView->m_routed.empty());
}

// During a run the worker writes the results: Edit is greyed with File and
// Help, and Ctrl+C copies nothing.
TEST_F(CopyResultsTest, GreyedDuringARun)
{
    m_pView->m_pfnEnableMenus(false);
    EXPECT_FALSE(m_pFrame->EditMenu()->menuAction()->isEnabled());
    ClearClipboard();
    PressCopyIn(IDC_DRIVE);
    EXPECT_EQ(Clipboard(), QStringLiteral("before"));
    m_pView->m_pfnEnableMenus(true);
    PressCopyIn(IDC_DRIVE);
    EXPECT_NE(Clipboard(), QStringLiteral("before"));
}

// With no rate measured there is nothing to copy or export: both commands
// are greyed, and their keys do nothing; a measured rate brings them back.
TEST_F(CopyResultsTest, NothingMeasuredNothingToCopyOrExport)
{
    QAction* pCopy = m_pFrame->CommandAction(ID_EDIT_COPY_RESULTS);
    QAction* pExport = m_pFrame->CommandAction(ID_FILE_EXPORT_RESULTS);
    ASSERT_TRUE(pCopy && pExport);
    EXPECT_TRUE(pCopy->isEnabled());
    EXPECT_TRUE(pExport->isEnabled());

    m_pFrame->OnCommand(ID_FILE_NEW);   // a new document: nothing measured
    EXPECT_FALSE(pCopy->isEnabled());
    EXPECT_FALSE(pExport->isEnabled());
    ClearClipboard();
    PressCopyIn(IDC_DRIVE);
    m_pFrame->OnCommand(ID_EDIT_COPY_RESULTS);   // posted, not pressed: refused too
    EXPECT_EQ(Clipboard(), QStringLiteral("before"));
    EXPECT_TRUE(m_pView->m_routed.empty());

    // A run's end with a rate gives them back; the File menu, opened, shows
    // them as they stand.
    m_doc.rates[5].readbps = 1000000;
    m_doc.rates[5].flags = RATE_READBPS;
    m_pView->m_pfnEnableMenus(true);
    EXPECT_TRUE(pCopy->isEnabled());
    m_doc.rates[5].flags = 0;
    emit m_pFrame->FileMenu()->aboutToShow();
    EXPECT_FALSE(pExport->isEnabled());
}

}
