// Menu 128 and accelerators 128 of the main frame, and the recent files
// shown in place of the "Recent File" item.
#include "app/MainFrame.h"
#include "document/BenchDoc.h"
#include "document/Comparison.h"
#include "platform/qt/RecentFiles.h"
#include "window/BenchView.h"
#include "window/HistoryWindow.h"
#include "window/PhaseView.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

QAction* CMainFrame::AddCommand(QMenu* pMenu, const char* pszText, uint32_t nId, const QKeySequence& shortcut)
{
    // The text after the tab is what the menu shows as the key.
    QAction* pAction = pMenu->addAction(QString::fromLatin1(pszText));
    pAction->setData(nId);
    if (!shortcut.isEmpty()) {
        pAction->setShortcut(shortcut);
        // The keys work wherever the focus is inside the frame.
        pAction->setShortcutContext(Qt::WindowShortcut);
    }
    connect(pAction, &QAction::triggered, this, [this, nId] { OnCommand(nId); });
    m_commands[nId] = pAction;
    return pAction;
}

void CMainFrame::BuildMenus()
{
    QMenuBar* pBar = menuBar();
    // Alt+F belongs to the form's "&File Size:" box: a key that opened both
    // in turn would do neither reliably, so the menu answers to Alt+I.
    m_pFileMenu = pBar->addMenu(QStringLiteral("F&ile"));
    AddCommand(m_pFileMenu, "&New\tCtrl+N", ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N));
    BuildPresetMenu();
    AddCommand(m_pFileMenu, "&Open...\tCtrl+O", ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O));
    AddCommand(m_pFileMenu, "&Save\tCtrl+S", ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S));
    AddCommand(m_pFileMenu, "Save &As...", ID_FILE_SAVE_AS);
    AddCommand(m_pFileMenu, "&Export Image...\tCtrl+E", ID_FILE_EXPORT_IMAGE, QKeySequence(Qt::CTRL | Qt::Key_E));
    AddCommand(m_pFileMenu, "Export &Results...", ID_FILE_EXPORT_RESULTS);
    AddCommand(m_pFileMenu, "Compare &With...", ID_FILE_COMPARE);
    AddCommand(m_pFileMenu, "C&lear Comparison", ID_FILE_CLEAR_COMPARE);
    BuildHistoryCommands();
    m_pFileMenu->addSeparator();
    AddCommand(m_pFileMenu, "Scale &Factor...", ID_VIEW_SCALE_FACTOR);
    m_pFileMenu->addSeparator();
    // The recent files go between this separator and the next.
    m_pRecentSeparator = m_pFileMenu->addSeparator();
    // The menu shows the key beside the item; greyed with it during a run.
    AddCommand(m_pFileMenu, "E&xit", ID_APP_EXIT, QKeySequence(Qt::CTRL | Qt::Key_Q));

    m_pEditMenu = pBar->addMenu(QStringLiteral("&Edit"));
    AddCommand(m_pEditMenu, "&Copy Results\tCtrl+C", ID_EDIT_COPY_RESULTS, QKeySequence(Qt::CTRL | Qt::Key_C));

    BuildViewMenu();

    m_pHelpMenu = pBar->addMenu(QStringLiteral("&Help"));
    AddCommand(m_pHelpMenu, "&Help Topics", ID_HELP_FINDER, QKeySequence(Qt::Key_F1));
    m_pHelpMenu->addSeparator();
    AddCommand(m_pHelpMenu, "&About Vessary Tarnwick...", ID_APP_ABOUT);

    RebuildRecentFiles();
    UpdateCompareMenu();
    // Whatever set the results (a test, a script of commands), a menu shows
    // the commands as they stand when it opens.
    for (QMenu* pMenu : {m_pFileMenu, m_pEditMenu})
        connect(pMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateResultsCommands);
    UpdateResultsCommands();
}

void CMainFrame::UpdateResultsCommands()
{
    // Nothing measured, nothing to copy or export: greyed, as during a run.
    const bool bEnable = m_bMenusEnabled && HasResults(m_doc);
    for (uint32_t nId : {ID_EDIT_COPY_RESULTS, ID_FILE_EXPORT_RESULTS})
        if (QAction* pAction = CommandAction(nId))
            pAction->setEnabled(bEnable);
}

void CMainFrame::UpdateCompareMenu()
{
    if (QAction* pClear = CommandAction(ID_FILE_CLEAR_COMPARE))
        pClear->setEnabled(m_bMenusEnabled && m_pView && m_pView->Reference());
}

void CMainFrame::RebuildRecentFiles()
{
    for (int i = 0; i < MAX_RECENT_FILES; ++i) {
        const uint32_t nId = ID_FILE_MRU_FILE1 + static_cast<uint32_t>(i);
        if (auto it = m_commands.find(nId); it != m_commands.end()) {
            delete it->second;
            m_commands.erase(it);
        }
    }
    const std::vector<std::string>& paths = m_recent.Paths();
    // An empty list shows the greyed placeholder, as the menu template has it.
    const int nCount = std::max(1, static_cast<int>(paths.size()));
    for (int i = 0; i < nCount && i < MAX_RECENT_FILES; ++i) {
        const uint32_t nId = ID_FILE_MRU_FILE1 + static_cast<uint32_t>(i);
        const QString text = paths.empty() ? QStringLiteral("Recent File") : CRecentFileList::MenuText(i, paths[i]);
        auto* pAction = new QAction(text, m_pFileMenu);
        pAction->setData(nId);
        pAction->setEnabled(!paths.empty() && m_bMenusEnabled);
        connect(pAction, &QAction::triggered, this, [this, nId] { OnCommand(nId); });
        m_pFileMenu->insertAction(m_pRecentSeparator, pAction);
        m_commands[nId] = pAction;
    }
}

QAction* CMainFrame::CommandAction(uint32_t nId) const
{
    const auto it = m_commands.find(nId);
    return it == m_commands.end() ? nullptr : it->second;
}

void CMainFrame::EnableMenus(bool bEnable)
{
    m_bMenusEnabled = bEnable;
    // The phase view stays at hand during a run: that is when it follows
    // the phase under way.
    if (m_pPhaseView)
        m_pPhaseView->SetRunning(!bEnable);
    if (m_pHistoryWindow) {
        m_pHistoryWindow->SetRunning(!bEnable);
        // The run just ended is in the library once its end is handled.
        if (bEnable && m_pHistoryWindow->isVisible())
            QTimer::singleShot(0, m_pHistoryWindow, &CHistoryWindow::Refresh);
    }
    // A greyed menu must not answer its keys either, so every item follows.
    // Edit too: during a run the worker writes the results it would copy.
    for (QMenu* pMenu : {m_pFileMenu, m_pEditMenu, m_pHelpMenu}) {
        pMenu->menuAction()->setEnabled(bEnable);
        for (QAction* pAction : pMenu->actions())
            if (!pAction->isSeparator())
                pAction->setEnabled(bEnable);
    }
    // Clear Comparison has nothing to clear without a reference, Copy and
    // Export Results nothing to give without a measured rate.
    UpdateCompareMenu();
    UpdateResultsCommands();
    UpdateHistoryCommands();
    // The placeholder of an empty recent list stays grey.
    if (m_recent.Paths().empty())
        if (QAction* pPlaceholder = CommandAction(ID_FILE_MRU_FILE1))
            pPlaceholder->setEnabled(false);
}
