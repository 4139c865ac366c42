#pragma once

#include <memory>

class CStopSignals;

class CBenchDoc;
class CMainFrame;
class CRecentFileList;

// The application object: start-up in its fixed order, then the one
// document, its frame and its form window for the life of the process.
class CTarn32App final
{
public:
    CTarn32App();
    ~CTarn32App();
    CTarn32App(const CTarn32App&) = delete;
    CTarn32App& operator=(const CTarn32App&) = delete;

    // Reads the command line and opens the -f file or a new document, then
    // shows the frame. False when the program is to end now with ExitCode().
    // bDisplay: whether somebody can see the windows; without one only an
    // unattended run (-f FILE -x) may go on. -f FILE -o OUT without -x
    // writes FILE's results to OUT and ends here, with or without a display.
    bool InitInstance(int argc, const char* const* argv, bool bDisplay);

    // The process's exit status once InitInstance failed or the frame closed;
    // 128 + the signal's number after SIGINT, SIGTERM or SIGHUP ended an unattended run.
    int ExitCode() const;

    CMainFrame* MainFrame() const { return m_pFrame.get(); }
    CBenchDoc& Document() const { return *m_pDoc; }

private:
    // The ends that need no window (a conversion, a refusal, a printed
    // comparison, no display), with m_nExitCode set; false to go on. An
    // unattended comparison's reference is read here, into pReference.
    bool EndsWithoutWindow(bool bDisplay, std::unique_ptr<CBenchDoc>& pReference);
    // The frame with the start-up document, shown; false when it did not open.
    bool OpenFrame(std::unique_ptr<CBenchDoc> pReference);
    // SIGINT, SIGTERM or SIGHUP during an unattended run: Cancel, so that the results
    // so far are saved and the log says the run was stopped.
    void OnStopSignal(int nSignal);

    std::unique_ptr<CBenchDoc> m_pDoc;
    std::unique_ptr<CRecentFileList> m_pRecent;
    std::unique_ptr<CMainFrame> m_pFrame;
    std::unique_ptr<CStopSignals> m_pStopSignals;
    int m_nExitCode = 0;
    int m_nStopSignal = 0;
};

// What is printed when there is no display and no unattended run.
extern const char NO_DISPLAY_TEXT[];
