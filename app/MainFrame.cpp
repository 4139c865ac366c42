#include "app/MainFrame.h"

#include "app/AboutDlg.h"
#include "app/FrameFit.h"
#include "app/HelpPage.h"
#include "app/Resources.h"
#include "app/ResultsCommands.h"
#include "console/CommandLine.h"
#include "console/UnattendedResults.h"
#include "console/VersionInfo.h"
#include "document/BenchDoc.h"
#include "document/Comparison.h"
#include "platform/base/MessageBox.h"
#include "platform/qt/FileDialogs.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/RecentFiles.h"
#include "util/CommandLineOptions.h"
#include "window/BenchView.h"
#include "window/FormTemplate.h"
#include "window/Hyperlink.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>


CMainFrame::CMainFrame(CBenchDoc& doc, CRecentFileList& recent, CBenchView* pView)
    : m_doc(doc), m_recent(recent), m_pView(pView), m_flow(doc, recent), m_export(this)
{
    InitAppResources();
    // A fixed frame: no sizing border and no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QString::fromLatin1(RESOURCE_ICON)));
    setCentralWidget(m_pView);
    // The frame's size is the form's plus the menu bar, and nobody can change it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    BuildMenus();

    // Our banner (bitmap 159) on the form's link at the foot of the form; it
    // leads to the help page, which is written out (when not installed) only
    // if someone clicks.
    if (auto* pBanner = qobject_cast<CHyperlink*>(m_pView->GetDlgItem(IDC_BANNER))) {
        pBanner->setPixmap(QPixmap(QString::fromLatin1(RESOURCE_BANNER_BITMAP)));
        pBanner->SetUrlSource(HelpPageUrl);
    }

    m_pView->SetDocument(&m_doc);
    m_pView->SetMainFrame(this);
    // An unattended run ends the program: Save when it measured, then Exit,
    // posted so that each is handled in turn.
    m_pView->Run().SetUnattendedEnd([this](bool bSave) {
        if (bSave)
            PostCommand(this, ID_FILE_SAVE);
        PostCommand(this, ID_APP_EXIT);
    });
    m_pView->Run().SetProgramVersion(GetVersionText());
    m_pView->m_pfnEnableMenus = [this](bool bEnable) { EnableMenus(bEnable); };
    ConnectPhaseView();
    m_pView->m_pfnFormResized = [this] { FollowFormSize(this, *m_pView); };
    // The description and minutes boxes are read when the document is saved.
    if (!m_doc.m_pfnUpdateFromForm)
        m_doc.m_pfnUpdateFromForm = [this](CBenchDoc& d) {
            d.description = m_pView->GetDescriptionText();
            d.ioruntime = m_pView->GetMinutesText();
        };
    m_doc.SetTitleChangedHandler([this] { UpdateCaption(); });
    m_recent.SetChangedHandler([this] { RebuildRecentFiles(); });
    UpdateCaption();
}

CMainFrame::~CMainFrame()
{
    m_recent.SetChangedHandler({});
    m_doc.SetTitleChangedHandler({});
    m_doc.m_pfnUpdateFromForm = {};
    // The form window goes first, while the frame it calls back is whole:
    // its destructor ends a run and closes the test file.
    m_pView->m_pfnEnableMenus = {};
    m_pView->m_pfnRowChosen = {};
    m_pView->SetMainFrame(nullptr);
    m_pView->Run().SetUnattendedEnd({});
    delete m_pView;
    m_pView = nullptr;
}

bool CMainFrame::StartDocument(const char* pszPathName)
{
    // The view's first update comes after the document is in place, once.
    // A file named on the command line is kept by its full path, as the
    // Open dialog gives it, so the recent-file list works from anywhere.
    const bool bDone = pszPathName ? m_flow.OpenDocumentFile(FullPathOf(pszPathName)) : m_flow.FileNew();
    if (!bDone)
        return false;
    m_flow.SetDocumentReplacedHandler([this] { OnDocumentReplaced(); });
    OnDocumentReplaced();
    return true;
}

void CMainFrame::OnDocumentReplaced()
{
    // A comparison belongs to the document it was made with.
    ClearComparison();
    UpdateCaption();
    InitialUpdate();
    UpdateResultsCommands();
}

void CMainFrame::InitialUpdate()
{
    // The frame follows the form's size and sits in the middle of its screen.
    FitFrameToScreen(this, *m_pView);
    m_pView->OnInitialUpdate();
    UpdatePhaseViewDocument();
}

QString CMainFrame::Caption() const
{
    // A cancelled run's results are marked after the document's name.
    const QString partial = m_doc.partial ? QStringLiteral(" (partial)") : QString();
    return QString::fromStdString(m_doc.GetTitle()) + partial + QStringLiteral(" - ") + QString::fromLatin1(APP_TITLE) +
           QStringLiteral(" ") + QString::fromLatin1(GetVersionText());
}

void CMainFrame::UpdateCaption()
{
    setWindowTitle(Caption());
}

bool CMainFrame::event(QEvent* pEvent)
{
    // Whoever sets the caption, it reads as the rule says.
    if (pEvent->type() == QEvent::WindowTitleChange && windowTitle() != Caption())
        setWindowTitle(Caption());
    // The window manager moves the frame when it puts its own frame around it.
    // Once: later moves are the user's.
    if (pEvent->type() == QEvent::Show && !m_bFrameKnown)
        m_bAwaitingFrame = true;
    else if (m_bAwaitingFrame && (pEvent->type() == QEvent::Move || pEvent->type() == QEvent::Resize)) {
        m_bFrameKnown = RefitDecoratedFrame(this, *m_pView);
        m_bAwaitingFrame = !m_bFrameKnown;
    }
    return CCommandTarget<QMainWindow>::event(pEvent);
}

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    // Closing is greyed while a run is under way: the worker still uses the
    // test file and the document.
    if (m_pView->IsRunning()) {
        pEvent->ignore();
        return;
    }
    // An unattended run has nobody to answer: its Save has already run (and
    // any failure is in the run log), so asking again could only loop.
    if (!IsUnattended() && !m_flow.SaveModified()) {
        pEvent->ignore();
        return;
    }
    pEvent->accept();
}

void CMainFrame::OnFileSave()
{
    const bool bSaved = m_flow.FileSave();
    if (!IsUnattended())
        return;
    // The failure goes to the log, and -o follows whether or not it worked.
    if (FinishUnattendedSave(m_doc, bSaved) != 0)
        m_nExitCode = 1;
    m_bUnattendedSaved = true;
}

void CMainFrame::OnAppExit()
{
    // A run that never started saves nothing, and -o has nothing to write.
    if (IsUnattended() && !m_bUnattendedSaved) {
        m_nExitCode = ReportNothingSaved(m_doc);
        m_bUnattendedSaved = true;   // said once, should Exit come twice
    }
    close();
}

void CMainFrame::OnExportResults()
{
    // Greyed without results; a posted command is refused the same way.
    if (!HasResults(m_doc))
        return;
    // What the form shows is what is exported, as a save would take it.
    if (m_doc.m_pfnUpdateFromForm)
        m_doc.m_pfnUpdateFromForm(m_doc);
    ExportResultsFromWindow(m_doc, m_doc.GetTitle());
}

void CMainFrame::OnCommand(uint32_t nId)
{
    if (nId >= ID_FILE_MRU_FILE1 && nId < ID_FILE_MRU_FILE1 + MAX_RECENT_FILES) {
        m_flow.OpenRecentFile(static_cast<int>(nId - ID_FILE_MRU_FILE1));
        return;
    }
    switch (nId) {
    case ID_FILE_NEW:
        m_flow.FileNew();
        break;
    case ID_FILE_OPEN:
        m_flow.FileOpen();
        break;
    case ID_FILE_SAVE:
        OnFileSave();
        break;
    case ID_FILE_SAVE_AS:
        m_flow.FileSaveAs();
        break;
    case ID_FILE_EXPORT_IMAGE:
        m_export.OnExportImage(m_doc.GetTitle());
        break;
    case ID_FILE_EXPORT_RESULTS:
        OnExportResults();
        break;
    case ID_FILE_COMPARE:
        OnCompareWith();
        break;
    case ID_FILE_CLEAR_COMPARE:
        ClearComparison();
        break;
    case ID_FILE_HISTORY:
        ShowHistory();
        break;
    case ID_VIEW_SCALE_FACTOR:
    case ID_EDIT_COPY_RESULTS: {
        if (nId == ID_EDIT_COPY_RESULTS && !HasResults(m_doc))
            break;
        // The form window handles them, as commands routed to the active view.
        CCommandEvent command(nId);
        QCoreApplication::sendEvent(m_pView, &command);
        break;
    }
    case ID_APP_EXIT:
        OnAppExit();
        break;
    case ID_APP_ABOUT:
        OnAppAbout();
        break;
    case ID_HELP_FINDER:
    case ID_HELP:
    case ID_DEFAULT_HELP:
        OnHelpFinder();
        break;
    default:
        break;
    }
}

void CMainFrame::OnCompareWith()
{
    // Older result files end in "tst", so every file may be chosen, as in Open.
    const std::string strPath =
        FileDialogs().GetOpenFileName("Compare With", "Benchmark Results (*.bmk);;All Files (*)");
    if (!strPath.empty())
        CompareWith(strPath.c_str());
}

bool CMainFrame::CompareWith(const char* pszPath)
{
    // The same boxes as Open for the same file: the reader's own say what is
    // wrong inside it.
    if (!ReadableOrSay(pszPath))
        return false;
    auto pReference = std::make_unique<CBenchDoc>();
    if (!pReference->OnOpenDocument(pszPath))
        return false;
    if (!HasResults(*pReference)) {
        const std::string strMessage =
            "The reference file " + std::string(pszPath) + " holds no results to compare with.";
        AfxMessageBox(strMessage.c_str(), MB_ICONWARNING);
        return false;
    }
    ShowComparison(std::move(pReference), pszPath);
    return true;
}

void CMainFrame::ShowComparison(std::unique_ptr<CBenchDoc> pReference, const std::string& strName)
{
    m_pView->SetReference(std::move(pReference), strName);
    UpdateCompareMenu();
    UpdatePhaseViewDocument();
}

void CMainFrame::ClearComparison()
{
    m_pView->ClearReference();
    UpdateCompareMenu();
    UpdatePhaseViewDocument();
}

void CMainFrame::OnAppAbout()
{
    ShowAboutBox(this);
}

void CMainFrame::OnHelpFinder()
{
    OpenHelpPage();
}
