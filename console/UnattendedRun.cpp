// An unattended run without a window: the same steps, texts and order as
// tarnwick -f FILE -x, driven from a poll() loop instead of an event loop.
#include "console/UnattendedRun.h"

#include "console/CommandLine.h"
#include "console/CompareFiles.h"
#include "console/StartUp.h"
#include "console/UnattendedResults.h"
#include "engine/EngineGlobals.h"
#include "platform/base/MessageBox.h"
#include "platform/base/StopSignalPipe.h"
#include "platform/base/TerminalText.h"
#include "report/RunLog.h"
#include "report/TargetRules.h"
#include "util/CommandLineOptions.h"

#include <poll.h>
#include <system_error>

namespace {
// The time left is counted anew once a second, as the window's progress does.
constexpr int PROGRESS_TICK_MS = 1000;
// An unattended run shows its rates in the window's first unit.
constexpr RateUnit PRINTED_UNIT = UNITS_DECIMAL;
}

CUnattendedRun::CUnattendedRun(UnattendedRunOptions options) : m_options(std::move(options))
{
    m_session.SetProgramVersion(m_options.strProgramVersion);
    m_session.SetPrintsLines(m_options.bWritesResults);
}

void CUnattendedRun::ChooseLogOutputs() const
{
    // A process that writes no results keeps its log only where -g asks.
    if (!m_options.bWritesResults)
        SetRunLogOutputs(g_pCommandLineOptions->pszLogFile != nullptr, false);
}

CUnattendedRun::~CUnattendedRun()
{
    // Only when the run was left under way: its worker is stopped and waited for.
    if (m_pWorkerThread) {
        m_session.Stop();
        if (m_workerReturned.valid())
            m_workerReturned.wait();
        m_pWorkerThread->detach();
    }
}

int CUnattendedRun::Execute()
{
    if (EndsBeforeRun(m_doc, m_pReference, m_nStatus, m_options.bWritesResults)) {
        m_strRefusal = "the run was refused before it started (its standard error says why)";
        AgreeToStart(false);
        return m_nStatus;
    }
    ChooseLogOutputs();
    if (!OpenDocument()) {
        AgreeToStart(false);
        return ExitStatus();
    }
    // Installed once the file is open, as the window program does.
    m_pStopSignals = std::make_unique<CStopSignalPipe>();
    if (m_options.targetOf) {
        m_strDrive = m_doc.drive;
        m_doc.drive = m_options.targetOf(m_doc.drive);
    }
    const bool bReady = TargetIsThere() && MayStart();
    if (!AgreeToStart(bReady) || !StartWorker()) {
        EndRun(false);
        return ExitStatus();
    }
    ServeRun();
    return ExitStatus();
}

bool CUnattendedRun::AgreeToStart(bool bReady)
{
    if (!m_options.agreeToStart)
        return bReady;
    const std::string strFailures = m_options.agreeToStart(bReady, m_strRefusal);
    if (strFailures.empty())
        return bReady;
    // Where this process could have started, its log says why none did.
    if (bReady)
        WriteLog(m_doc, (strFailures + " Test aborted.").c_str());
    if (m_nStatus == 0)
        m_nStatus = 1;
    return false;
}

bool CUnattendedRun::OpenDocument()
{
    const char* pszTestFile = g_pCommandLineOptions->pszTestFile;
    // Kept by its full path, as the window keeps a file named on the command line.
    const std::string strPath = FullPathOf(pszTestFile);
    if (!m_doc.OnOpenDocument(strPath.c_str())) {
        // The document has said that it failed; a script's log needs to say
        // which file and why, and to see that nothing ran.
        PrintOpenFailure(pszTestFile, stderr);
        m_strRefusal = std::string("unable to open ") + pszTestFile;
        m_nStatus = 1;
        return false;
    }
    m_doc.SetPathName(strPath);
    m_doc.SetModifiedFlag(false);
    if (m_pReference)
        m_session.SetReference(ReportReference{m_pReference.get(), g_pCommandLineOptions->pszReferenceFile});
    return true;
}

bool CUnattendedRun::TargetIsThere()
{
    // Nobody chooses in an unattended run's list: the mounts as they are,
    // without waiting for network file systems to say their sizes.
    m_listedMount = ListedMountAt(ListMounts(RemoteSizes::NotAsked), m_doc.drive);
    if (m_listedMount.nMountId != 0 || IsUncServerShare(m_doc.drive) || TargetExists(m_doc.TargetPath()))
        return true;
    m_strRefusal = MissingTargetText(TerminalField(m_doc.drive));
    WriteLog(m_doc, UnattendedMissingTargetText(m_doc.drive).c_str());
    return false;
}

bool CUnattendedRun::MayStart()
{
    TakeStopSignals();
    if (m_nStopSignal != 0)
        return false;
    // Folders are tested where they are; only a mount can go from under one.
    if (m_listedMount.nMountId != 0)
        if (const std::string strRefusal = UnattendedMountRefusal(m_listedMount, ReadMountTable());
            !strRefusal.empty()) {
            WriteLog(m_doc, strRefusal.c_str());
            // The others say " Test aborted." once, after every rank's reason.
            m_strRefusal = strRefusal.substr(0, strRefusal.rfind(" Test aborted."));
            return false;
        }
    // Nothing ran, so nothing is saved over the file's results.
    if (!IsListedFileSize(m_doc.filesize)) {
        m_strRefusal = UnlistedFileSizeText(m_doc.filesize);
        WriteLog(m_doc, (m_strRefusal + " Test aborted.").c_str());
        return false;
    }
    return true;
}

bool CUnattendedRun::StartWorker()
{
    m_session.Prepare(m_doc);
    m_run = m_session.Begin(m_doc.ioruntime, &m_events);
    if (m_options.adjustRun)
        m_options.adjustRun(m_run);
    m_presenter.Begin(m_doc, PRINTED_UNIT, true, m_doc.ioruntime);
    m_bStarted = true;
    CRunEventQueue* pEvents = &m_events;
    const BenchRun* pRun = &m_run;
    try {
        auto pReturned = std::make_shared<std::promise<void>>();
        m_workerReturned = pReturned->get_future();
        m_pWorkerThread = std::make_unique<std::thread>([pRun, pEvents, pReturned] {
            BenchmarkThread(*pRun);
            pReturned->set_value();
            pEvents->MarkReturned();
        });
    } catch (const std::system_error&) {
        // No thread: nothing ran, and nothing is saved.
        m_pWorkerThread.reset();
        m_session.Finish(false);
        return false;
    }
    return true;
}

void CUnattendedRun::ServeRun()
{
    bool bReturned = false;
    while (!bReturned) {
        pollfd fds[2] = {{m_events.ReadFd(), POLLIN, 0}, {m_pStopSignals->ReadFd(), POLLIN, 0}};
        const int nReady = ::poll(fds, m_pStopSignals->ReadFd() >= 0 ? 2 : 1, PROGRESS_TICK_MS);
        TakeStopSignals();
        for (const RunEvent& event : m_events.Take(bReturned))
            m_presenter.Present(event);
        if (nReady == 0)
            m_session.UpdateProgressText();
    }
    // After returning the worker touches nothing of ours; a thread that
    // submitted requests leaves the kernel only once all of them are complete.
    if (m_workerReturned.valid())
        m_workerReturned.wait();
    m_pWorkerThread->detach();
    m_pWorkerThread.reset();
    // A worker always ends its run with RunEnded; should one not, nothing
    // it did is taken for results.
    if (!m_bOver)
        EndRun(false);
}

void CUnattendedRun::TakeStopSignals()
{
    if (!m_pStopSignals)
        return;
    while (const int nSignal = m_pStopSignals->TakeSignal())
        OnStopSignal(nSignal);
}

void CUnattendedRun::OnStopSignal(int nSignal)
{
    m_nStopSignal = nSignal;
    // The worker logs "Testing stopped by user.", and the save follows. A
    // run that has not started does not start; one that is over saves on.
    if (m_bStarted && !m_bOver && !m_bStopping) {
        m_bStopping = true;
        m_session.Stop();
    }
}

void CUnattendedRun::EndRun(bool bSave)
{
    if (m_bOver)
        return;
    m_bOver = true;
    g_bStopTest = true;
    m_session.ClearProgressText();
    // The test file is gone before anything is saved.
    if (m_bStarted)
        m_session.Finish(m_bStopping);
    if (m_bStarted && m_options.completeResults)
        m_options.completeResults(m_doc);
    // The file keeps the drive as written; this process's target goes with
    // what it completed.
    if (!m_strDrive.empty())
        m_doc.drive = m_strDrive;
    if (!m_options.bWritesResults)
        return;
    if (!bSave) {
        m_nStatus = ReportNothingSaved(m_doc);
        return;
    }
    m_session.PrintResults(PRINTED_UNIT);
    const bool bSaved = m_doc.OnSaveDocument(m_doc.GetPathName().c_str());
    if (bSaved)
        m_doc.SetModifiedFlag(false);
    if (FinishUnattendedSave(m_doc, bSaved) != 0)
        m_nStatus = 1;
    m_session.RecordInHistory(true);
}

int CUnattendedRun::ExitStatus() const
{
    return m_nStopSignal != 0 ? 128 + m_nStopSignal : m_nStatus;
}

void CUnattendedRun::StepProgress()
{
    m_session.OnStep();
}

void CUnattendedRun::SetProgress(int32_t nPosition)
{
    m_session.OnPosition(nPosition);
}

void CUnattendedRun::ShowInProgress()
{
    // A run stopped while its file was prepared stays stopping.
    if (!m_bStopping)
        m_session.OnMeasuring();
}

void CUnattendedRun::DrawBar(BarDirection direction, int32_t, uint64_t, const RateEntry& row)
{
    m_session.OnBar(direction, row, PRINTED_UNIT);
}

void CUnattendedRun::ShowBox(const std::string& strText, NoticeSeverity severity)
{
    AfxMessageBox(strText.c_str(), severity == NoticeSeverity::Error ? MB_ICONERROR : MB_ICONINFORMATION);
}

void CUnattendedRun::LogLine(const std::string& strText)
{
    WriteLog(m_doc, strText.c_str());
}

void CUnattendedRun::LogErrors(const DataErrors& errors)
{
    WriteErrorLog(m_doc, errors.records);
}

void CUnattendedRun::ShowErrors(const DataErrors& errors)
{
    // Only a window shows the dialog; here the list goes to the log.
    LogErrors(errors);
}

void CUnattendedRun::RunOver(bool bMeasured)
{
    EndRun(bMeasured);
}

void CUnattendedRun::UnattendedRunOver(bool bSave)
{
    EndRun(bSave);
}
