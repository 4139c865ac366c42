#pragma once

#include "app/ImageExport.h"
#include "platform/qt/Commands.h"
#include "platform/qt/DocumentFlow.h"

#include <QMainWindow>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CBenchDoc;
class CBenchView;
class CHistoryWindow;
class CPhaseView;
class CRecentFileList;
class QAction;
class QMenu;

// The program's only top-level window: it holds the benchmark form, carries
// menu 128 and its accelerators, and takes the commands an unattended run
// posts (Save, then Exit). Its size follows the form; it cannot be resized
// or maximised. Its caption is always the document's title, then
// " - Vessary Tarnwick ", then the version text.
class CMainFrame final : public CCommandTarget<QMainWindow>
{
public:
    // Takes ownership of the view, which becomes the central widget.
    CMainFrame(CBenchDoc& doc, CRecentFileList& recent, CBenchView* pView);
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Start-up's document: the -f file or a new one. False when the file
    // did not open (the document has said why). Then the view's first update.
    bool StartDocument(const char* pszPathName);
    // The frame sized to the form and placed on its screen, then the view
    // filled from the document: at start-up and after New or Open.
    void InitialUpdate();

    CBenchView* GetActiveView() const { return m_pView; }
    CBenchDoc* GetActiveDocument() const { return &m_doc; }
    CDocumentFlow& DocumentFlow() { return m_flow; }
    CImageExport& ImageExport() { return m_export; }

    // The caption the rule gives for the current title.
    QString Caption() const;
    // The menu item that carries a command; null when there is none.
    QAction* CommandAction(uint32_t nId) const;
    QMenu* FileMenu() const { return m_pFileMenu; }
    QMenu* EditMenu() const { return m_pEditMenu; }
    QMenu* HelpMenu() const { return m_pHelpMenu; }
    QMenu* ViewMenu() const { return m_pViewMenu; }

    // View > Phase View: the window with the chosen size's phases, opened or
    // closed; whether it is open is remembered for the next start (not by an
    // unattended run).
    CPhaseView* PhaseView() const { return m_pPhaseView; }
    QAction* PhaseViewAction() const { return m_pPhaseViewAction; }
    void ShowPhaseView(bool bShow);
    // At start: the phase view opened again when it was open last time.
    void RestorePhaseView();

    // The run control greys the File, Edit and Help menus while a run is under way.
    void EnableMenus(bool bEnable);

    // What the process returns: 0, or 1 when a save an unattended run asked
    // for failed (its results are then only in the run log), or when the
    // results could not be exported (-o).
    int ExitCode() const { return m_nExitCode; }

    // File > Compare With...: a result file chosen in the Open dialog becomes
    // the reference the form compares with; one that does not open, or holds
    // no results, is refused with a box and changes nothing.
    void OnCompareWith();
    void OnExportResults();
    // Shows the file at pszPath as the reference; false after the box that
    // says why it cannot.
    bool CompareWith(const char* pszPath);
    // Shows a reference read already.
    void ShowComparison(std::unique_ptr<CBenchDoc> pReference, const std::string& strName);
    // File > Clear Comparison, and New or Open of another document.
    void ClearComparison();

    // File > History...: the window of the recorded runs, made when first
    // asked for and kept with the frame; one at a time.
    void ShowHistory();
    CHistoryWindow* HistoryWindow() const { return m_pHistoryWindow; }
    // The window's "Open": the run read as File > Open reads a file, after
    // the question about unsaved changes; the document stays untitled, so
    // Save asks for a name. False (a box says why, or the user cancelled)
    // leaves the document as it was.
    bool OpenHistoryRun(int64_t nId);
    // Its "Compare": the run becomes the reference, as File > Compare With
    // makes a file one; false after the box that says why it cannot.
    bool CompareWithHistoryRun(int64_t nId);
    // File > Record Runs in History: checked unless the user unchecked it
    // (remembered in the settings), greyed and unchecked when
    // TARNWICK_HISTORY=off. What it says is window/HistorySwitch's RecordsHistory().
    QAction* RecordHistoryAction() const { return m_pRecordAction; }
    void SetRecordHistory(bool bRecord);

    // File > New from Preset: an untitled document with the settings of the
    // preset file at strPath, on the new document's target; false (and
    // nothing changed) when the file cannot be read or the user cancels.
    bool NewFromPreset(const std::string& strPath);
    QMenu* PresetMenu() const { return m_pPresetMenu; }
    // Where the presets are looked for instead of beside the program; set
    // before the menus are built (tests).
    static void SetPresetFolder(const std::string& strFolder) { m_strPresetFolder = strFolder; }

    // Every command of the menu, the accelerators and posted commands.
    void OnCommand(uint32_t nId) override;

protected:
    bool event(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void BuildMenus();
    void BuildViewMenu();
    // The phase view follows the document, the comparison and the unit.
    void ConnectPhaseView();
    void UpdatePhaseViewDocument();
    QAction* AddCommand(QMenu* pMenu, const char* pszText, uint32_t nId, const QKeySequence& shortcut = {});
    void RebuildRecentFiles();
    // PresetMenu.cpp.
    void BuildPresetMenu();
    // HistoryCommands.cpp: History... and Record Runs in History.
    void BuildHistoryCommands();
    void UpdateHistoryCommands();
    // Clear Comparison is greyed without a reference, and during a run.
    void UpdateCompareMenu();
    // Copy Results and Export Results are greyed without a measured rate,
    // and during a run.
    void UpdateResultsCommands();
    void UpdateCaption();
    void OnDocumentReplaced();
    // Save, and what an unattended run adds to it: the failure logged, -o.
    void OnFileSave();
    // Exit, which fails an unattended run that saved nothing.
    void OnAppExit();
    void OnAppAbout();
    void OnHelpFinder();

    CBenchDoc& m_doc;
    CRecentFileList& m_recent;
    CBenchView* m_pView;
    CDocumentFlow m_flow;
    CImageExport m_export;
    QMenu* m_pFileMenu = nullptr;
    QMenu* m_pEditMenu = nullptr;
    QMenu* m_pHelpMenu = nullptr;
    QMenu* m_pPresetMenu = nullptr;
    static inline std::string m_strPresetFolder;
    QMenu* m_pViewMenu = nullptr;
    CPhaseView* m_pPhaseView = nullptr;   // a child window: it goes with the frame
    QAction* m_pPhaseViewAction = nullptr;
    CHistoryWindow* m_pHistoryWindow = nullptr;   // a child window: it goes with the frame
    QAction* m_pRecordAction = nullptr;
    QAction* m_pRecentSeparator = nullptr;   // the separator after the recent files
    std::map<uint32_t, QAction*> m_commands;
    bool m_bMenusEnabled = true;
    int m_nExitCode = 0;
    // An unattended run's Save has come (and with it the -o export).
    bool m_bUnattendedSaved = false;
    // From the frame's showing until the window manager has decorated it:
    // then its whole frame, title bar included, is known and kept on the screen.
    bool m_bAwaitingFrame = false;
    bool m_bFrameKnown = false;
};
