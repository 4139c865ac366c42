// File > History... and File > Record Runs in History: the window of the
// recorded runs, opening and comparing with one, and whether runs are
// recorded at all.
#include "app/MainFrame.h"
#include "document/BenchDoc.h"
#include "document/Comparison.h"
#include "history/HistoryLibrary.h"
#include "history/HistoryPath.h"
#include "platform/base/MessageBox.h"
#include "platform/qt/RecentFiles.h"
#include "platform/qt/WindowSettings.h"
#include "report/HistoryText.h"
#include "window/BenchView.h"
#include "window/ControlIds.h"
#include "window/HistorySwitch.h"
#include "window/HistoryWindow.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include <memory>

namespace {

const char RECORD_KEY[] = "History/RecordRuns";

// A run of the library read into doc; false after the box that says why not.
bool LoadRunOrSay(int64_t nId, CBenchDoc& doc)
{
    CHistoryLibrary library;
    std::string strReason;
    const std::string strPath = HistoryPath();
    if (!library.Open(strPath, false))
        strReason = strPath + ": " + library.LastError();
    else if (LoadHistoryRun(library, nId, doc, strReason))
        return true;
    const std::string strMessage = "Unable to open history run " + std::to_string(nId) + ": " + strReason + ".";
    AfxMessageBox(strMessage.c_str(), MB_ICONWARNING);
    return false;
}

}

void CMainFrame::BuildHistoryCommands()
{
    AddCommand(m_pFileMenu, "&History...", ID_FILE_HISTORY);
    // "R" is Export Results'.
    m_pRecordAction = m_pFileMenu->addAction(QStringLiteral("Recor&d Runs in History"));
    m_pRecordAction->setData(ID_FILE_RECORD_HISTORY);
    m_pRecordAction->setCheckable(true);
    m_commands[ID_FILE_RECORD_HISTORY] = m_pRecordAction;
    connect(m_pRecordAction, &QAction::triggered, this, [this](bool bChecked) { SetRecordHistory(bChecked); });
    // Only an item whose tip differs from its text shows one: this one's,
    // when the environment turned recording off.
    m_pFileMenu->setToolTipsVisible(true);
    SetRecordsHistory(ReadChoice(m_recent.SettingsPath(), RECORD_KEY, true));
    // The end of a window run asks the menu's switch (and the environment).
    m_pView->Run().SetRecordsHistory([] { return RecordsHistory(); });
    UpdateHistoryCommands();
}

void CMainFrame::UpdateHistoryCommands()
{
    if (!m_pRecordAction)
        return;
    // The environment's "off" wins over the menu for the whole process; the
    // choice in the settings stays as the user left it.
    const bool bOff = HistoryOffByEnvironment();
    m_pRecordAction->setChecked(RecordsHistory());
    m_pRecordAction->setEnabled(m_bMenusEnabled && !bOff);
    m_pRecordAction->setToolTip(bOff ? QStringLiteral("Runs are not recorded: TARNWICK_HISTORY=off in the environment.")
                                     : QString());
}

void CMainFrame::SetRecordHistory(bool bRecord)
{
    if (HistoryOffByEnvironment()) {
        UpdateHistoryCommands();
        return;
    }
    SetRecordsHistory(bRecord);
    WriteChoice(m_recent.SettingsPath(), RECORD_KEY, bRecord);
    UpdateHistoryCommands();
}

void CMainFrame::ShowHistory()
{
    if (!m_pHistoryWindow) {
        m_pHistoryWindow = new CHistoryWindow(this);
        m_pHistoryWindow->m_pfnOpen = [this](int64_t nId) { OpenHistoryRun(nId); };
        m_pHistoryWindow->m_pfnCompare = [this](int64_t nId) { CompareWithHistoryRun(nId); };
        if (auto* pUnits = qobject_cast<QComboBox*>(m_pView->GetDlgItem(IDC_UNITS)))
            connect(pUnits, &QComboBox::activated, m_pHistoryWindow,
                    [this] { m_pHistoryWindow->SetUnit(m_pView->GetUnits()); });
    }
    m_pHistoryWindow->SetUnit(m_pView->GetUnits());
    m_pHistoryWindow->SetRunning(!m_bMenusEnabled);
    // Shown again, it reads the library again (runs since, runs deleted).
    if (m_pHistoryWindow->isVisible())
        m_pHistoryWindow->Refresh();
    m_pHistoryWindow->show();
    m_pHistoryWindow->raise();
    m_pHistoryWindow->activateWindow();
}

bool CMainFrame::OpenHistoryRun(int64_t nId)
{
    // Read once aside first: a run that does not open asks nothing and
    // changes nothing.
    auto pRun = std::make_unique<CBenchDoc>();
    if (!LoadRunOrSay(nId, *pRun))
        return false;
    if (!m_flow.SaveModified())
        return false;
    m_doc.OnNewDocument();
    const bool bLoaded = LoadRunOrSay(nId, m_doc);
    if (!bLoaded)
        m_doc.OnNewDocument();
    // Untitled: Save asks for a name, and nothing is written over.
    m_doc.SetPathName(std::string());
    m_doc.SetFileIdentity(FileIdentity());
    m_doc.SetTitle("Untitled");
    m_doc.SetModifiedFlag(false);
    OnDocumentReplaced();
    return bLoaded;
}

bool CMainFrame::CompareWithHistoryRun(int64_t nId)
{
    auto pReference = std::make_unique<CBenchDoc>();
    if (!LoadRunOrSay(nId, *pReference))
        return false;
    // Named as the command line's -c last names it.
    const std::string strName = HistoryRunName(nId, pReference->context.startTime);
    if (!HasResults(*pReference)) {
        const std::string strMessage = "The reference " + strName + " holds no results to compare with.";
        AfxMessageBox(strMessage.c_str(), MB_ICONWARNING);
        return false;
    }
    ShowComparison(std::move(pReference), strName);
    return true;
}
