#include "app/Tarn32App.h"

#include "app/MainFrame.h"
#include "console/CommandLine.h"
#include "console/CompareFiles.h"
#include "console/StartUp.h"
#include "document/BenchDoc.h"
#include "platform/qt/Commands.h"
#include "platform/qt/RecentFiles.h"
#include "platform/qt/StopSignals.h"
#include "util/CommandLineOptions.h"
#include "util/MessageOutput.h"
#include "window/BenchView.h"

#include <QCoreApplication>

#include <cstdio>

const char NO_DISPLAY_TEXT[] =
    "Tarnwick needs a display and none could be opened: set DISPLAY (or WAYLAND_DISPLAY) to a running one, "
    "or run a saved test unattended with -f FILE -x.";

CTarn32App::CTarn32App() = default;

CTarn32App::~CTarn32App()
{
    // The frame and its form window go before the document they show.
    m_pFrame.reset();
    m_pStopSignals.reset();
}

bool CTarn32App::InitInstance(int argc, const char* const* argv, bool bDisplay)
{
    // The recent-file list holds four entries, kept in the program's settings.
    m_pRecent = std::make_unique<CRecentFileList>();
    m_pDoc = std::make_unique<CBenchDoc>();

    if (!ReadCommandLine(argc, argv)) {
        m_nExitCode = GetQuitExitCode();
        return false;
    }
    // Scripted runs, the project's own tests among them, would otherwise
    // fill the user's File menu with files that are gone by the next start.
    if (IsUnattended())
        m_pRecent->SetReadOnly(true);
    std::unique_ptr<CBenchDoc> pReference;
    if (EndsWithoutWindow(bDisplay, pReference))
        return false;
    return OpenFrame(std::move(pReference));
}

bool CTarn32App::EndsWithoutWindow(bool bDisplay, std::unique_ptr<CBenchDoc>& pReference)
{
    const bool bCompares = g_pCommandLineOptions->pszReferenceFile != nullptr;
    if (EndsBeforeRun(*m_pDoc, pReference, m_nExitCode))
        return true;
    // -c last has named the run it read, or gone when there was none.
    const char* pszReference = g_pCommandLineOptions->pszReferenceFile;
    const char* pszFile = g_pCommandLineOptions->pszTestFile;
    if (bCompares && !bDisplay && !IsUnattended() && pszFile) {
        // Nothing to show a window on: the comparison is printed instead.
        if (pReference)
            m_nExitCode = PrintComparisonWith(pszFile, *pReference, pszReference, stdout, stderr);
        else
            m_nExitCode = pszReference ? PrintFileComparison(pszFile, pszReference, stdout, stderr) : 1;
        return true;
    }
    if (!bDisplay && !IsUnattended()) {
        std::fprintf(stderr, "%s\n", NO_DISPLAY_TEXT);
        m_nExitCode = 1;
        return true;
    }
    return false;
}

bool CTarn32App::OpenFrame(std::unique_ptr<CBenchDoc> pReference)
{
    const char* pszReference = g_pCommandLineOptions->pszReferenceFile;
    m_pFrame = std::make_unique<CMainFrame>(*m_pDoc, *m_pRecent, new CBenchView);
    if (!m_pFrame->StartDocument(g_pCommandLineOptions->pszTestFile)) {
        // The document has said that it failed; a script's log needs to say
        // which file and why. A script must see that nothing ran.
        if (IsUnattended())
            PrintOpenFailure(g_pCommandLineOptions->pszTestFile, stderr);
        m_pFrame.reset();
        m_nExitCode = 1;
        return false;
    }
    // In the window a reference that does not open is refused with a box,
    // and the document is shown without it.
    if (pReference)
        m_pFrame->ShowComparison(std::move(pReference), pszReference);
    else if (pszReference)
        m_pFrame->CompareWith(pszReference);
    m_pFrame->show();
    if (IsUnattended())
        m_pStopSignals = std::make_unique<CStopSignals>([this](int nSignal) { OnStopSignal(nSignal); });
    return true;
}

void CTarn32App::OnStopSignal(int nSignal)
{
    m_nStopSignal = nSignal;
    CBenchView* pView = m_pFrame ? m_pFrame->GetActiveView() : nullptr;
    if (pView && pView->IsRunning()) {
        // The worker logs "Testing stopped by user.", and Save and Exit follow.
        pView->Run().Stop();
        return;
    }
    // Nothing under way: the run has not started, or it has ended and its
    // Save may still be on its way to the frame, ahead of this Exit.
    if (pView)
        pView->Run().RefuseStarts();
    if (m_pFrame)
        PostCommand(m_pFrame.get(), ID_APP_EXIT);
    else
        QCoreApplication::exit(0);
}

int CTarn32App::ExitCode() const
{
    if (m_nStopSignal != 0)
        return 128 + m_nStopSignal;
    if (m_pFrame && m_pFrame->ExitCode() != 0)
        return m_pFrame->ExitCode();
    return m_nExitCode;
}
