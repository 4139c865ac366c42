// What happens on Start: the run is prepared on the window thread, the worker
// measures and reports its events, the form shows them, and Cancel or the
// worker's end brings the form back to idle.
#include "window/RunController.h"

#include "document/BenchDoc.h"
#include "document/Evidence.h"
#include "document/RunResults.h"
#include "engine/EngineGlobals.h"
#include "platform/base/Clock.h"
#include "platform/storage/ContextCapture.h"
#include "platform/base/MessageBox.h"
#include "platform/storage/SectorSize.h"
#include "platform/qt/ThreadHandOff.h"
#include "util/CommandLineOptions.h"
#include "report/ResultsReport.h"
#include "report/RunLog.h"
#include "window/BenchEvent.h"
#include "window/Chart.h"
#include "window/ControlIds.h"
#include "window/ErrorDlg.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <system_error>
#include <utility>
#include <unistd.h>

namespace {

constexpr uint32_t DEFAULT_SECTOR_SIZE = 512;

const char SECTOR_NOTICE[] = "Starting transfer size is less than drive's sector size.  It has been adjusted.";

// What a file size the list does not offer is, said with the size.
std::string UnlistedFileSizeText(uint64_t nFileSize)
{
    char szText[200];
    std::snprintf(szText, sizeof szText,
                  "The file size of %" PRIu64 " bytes is not one of the listed sizes (a power of two from %s to %s).",
                  nFileSize, g_FileSizeLabels[0], g_FileSizeLabels[NUM_FILE_SIZES - 1]);
    return szText;
}

}

CRunController::CRunController(IRunForm& form, CChart& chart)
    : m_form(form), m_chart(chart), m_pPoster(std::make_unique<CBenchPoster>(this))
{
    m_pfnSectorSize = [](const char* pszTarget) { return GetSectorSize(pszTarget); };
    m_pfnCompression = [](const char* pszTarget) { return CompressionBelow(pszTarget); };
    // The backend is known only once the test file is open: the run's end records it.
    m_pfnContext = [](const char* pszTarget) { return CaptureSystemContext(pszTarget, "", ""); };
    // Once a second, so the time left counts down between the phases.
    m_progressTick.setInterval(1000);
    connect(&m_progressTick, &QTimer::timeout, this, [this] { UpdateProgressText(); });
}

CRunController::~CRunController()
{
    // The worker only posts, so it can be joined without serving it; what it
    // posted meanwhile goes with this object. Then the test file closes.
    if (m_pWorkerThread) {
        g_bStopTest = true;
        m_TestFile.RequestCancel();
        m_workerFiles.RequestCancel();
        JoinWorker();
    }
    m_TestFile.Close();
    m_workerFiles.Close();
}

bool CRunController::TargetCompresses(const std::string& strTarget) const
{
    std::string strFolder = strTarget;
    if (strFolder.empty() || strFolder.back() != '/')
        strFolder += '/';
    return m_pfnCompression && m_pfnCompression(strFolder.c_str()).bCompresses;
}

void CRunController::OnStart()
{
    // While a run stops a second press must not start another beside it: a
    // posted Start then has nothing to do. The fill of a large file on a slow
    // target takes minutes, so it can be cancelled like the phases.
    if (m_state == RunState::Idle && !m_bRefuseStarts)
        Start();
    else if (m_state == RunState::Preparing || m_state == RunState::Measuring)
        Stop();
}

void CRunController::RefuseFileSize()
{
    const std::string strText = UnlistedFileSizeText(m_pDoc->filesize);
    if (IsUnattended()) {
        // Nothing ran, so nothing is saved over the file's results.
        WriteLog((strText + " Test aborted.").c_str());
        if (m_onUnattendedEnd)
            m_onUnattendedEnd(false);
        return;
    }
    AfxMessageBox((strText + "\nPlease choose a file size from the list.").c_str(), MB_ICONERROR);
}

void CRunController::Start()
{
    CBenchDoc& doc = *m_pDoc;
    // A size the list does not offer comes only from a file: 0 would fail
    // as "Unable to allocate write memory.", 4095 bytes as "Unable to write
    // file.", after the results were cleared. It is refused before anything
    // changes, so the file's results stay on view.
    if (!IsListedFileSize(doc.filesize)) {
        RefuseFileSize();
        return;
    }
    // The last run's worker has posted its end; it is gone or about to be.
    JoinWorker();
    m_state = RunState::Preparing;
    // Put back should the run measure nothing: a target where the test file
    // cannot be made must not cost the results on view.
    m_pResultsBefore = std::make_unique<BenchResults>(ResultsOf(doc));
    m_nPhasesMeasured = 0;

    g_bStopTest = false;
    doc.runiosize1 = doc.iosize1;
    doc.runiosize2 = doc.iosize2;
    doc.ResetRates();
    SetPartial(0);
    m_TestFile.Reset();
    m_workerFiles.Reset();
    m_context = CRunContext{};
    m_context.pLiveCourse = &m_liveCourse;
    m_dataErrors.clear();
    m_bMeasuring = false;

    std::string strTarget = doc.TargetPath();
    if (strTarget.empty() || strTarget.back() != '/')
        strTarget += '/';
    // The context goes with the rates: what this run tests, read anew.
    doc.context = m_pfnContext ? m_pfnContext(strTarget.c_str()) : SystemContext{};
    if (!m_strProgramVersion.empty())
        doc.context.programVersion = ContextText(m_strProgramVersion);
    AdjustToSectorSize(strTarget);
    WarnOfCompression(strTarget);

    m_context.strTestFile = strTarget + "benchtst.$$$";
    ShowInitializing();
    BeginProgress();

    // What the worker reads: the settings as they are now, with the
    // controls disabled, and never the document the window goes on showing.
    const std::string strMinutes = m_form.MinutesText();
    m_context.settings = RunSettingsOf(doc, strMinutes);
    m_presenter.Begin(doc, m_form.Unit(), IsUnattended(), strMinutes);
    m_run = BenchRun{&m_context, &m_TestFile, m_pPoster.get(), m_pRunClock};
    m_run.pWorkerFiles = &m_workerFiles;
    StartWorker();
}

void CRunController::AdjustToSectorSize(const std::string& strTarget)
{
    CBenchDoc& doc = *m_pDoc;
    uint32_t nSectorSize = DEFAULT_SECTOR_SIZE;
    if (m_pfnSectorSize)
        if (const uint32_t n = m_pfnSectorSize(strTarget.c_str()); n != 0)
            nSectorSize = n;
    if (doc.iosize1 < 0 || doc.iosize1 >= NUM_TRANSFER_SIZES || doc.rates[doc.iosize1].iosize >= nSectorSize)
        return;
    // Each size up to 8 MiB is twice the one before, and sector sizes are
    // smaller, so doubling walks the rows; the last row is as far as it goes.
    uint64_t nSize = doc.rates[doc.iosize1].iosize;
    while (nSize < nSectorSize && doc.iosize1 < NUM_TRANSFER_SIZES - 1) {
        ++doc.iosize1;
        nSize *= 2;
    }
    m_form.SelectFirstSize(doc.iosize1);
    m_context.strLastMessage = SECTOR_NOTICE;
    if (IsUnattended())
        WriteLog(SECTOR_NOTICE);
    else
        AfxMessageBox(SECTOR_NOTICE, MB_ICONINFORMATION);
}

void CRunController::WarnOfCompression(const std::string& strTarget)
{
    // A file system that compresses what is written shrinks compressible test
    // data to almost nothing, so the user learns before the run that its
    // rates will be inflated; the run still happens.
    CBenchDoc& doc = *m_pDoc;
    const CompressionInfo compression = m_pfnCompression ? m_pfnCompression(strTarget.c_str()) : CompressionInfo{};
    doc.m_bTargetCompresses = compression.bCompresses;
    if (!compression.bCompresses || !WritesCompressibleData(doc))
        return;
    const std::string strWarning = CompressionWarning(compression.strWhat);
    if (IsUnattended())
        WriteLog(strWarning.c_str());
    else
        AfxMessageBox(strWarning.c_str(), MB_ICONWARNING);
}

void CRunController::BeginProgress()
{
    // What the run will do, for the time it has left: the sizes of the
    // range, the fill's buffers, a continuous run's minutes.
    const CBenchDoc& doc = *m_pDoc;
    const RowRange rows = MeasuredRows(doc);
    RunPlan plan;
    plan.nFirstRow = rows.first;
    plan.nSizes = std::max(0, rows.last - rows.first + 1);
    const uint64_t nBuffer = std::min<uint64_t>(doc.filesize, MAX_BUFFER_SIZE);
    plan.nFillSteps = nBuffer == 0 ? 0 : static_cast<int>((doc.filesize + nBuffer - 1) / nBuffer);
    if (doc.verifydata && doc.continuousio)
        plan.nRunMinutes = std::max<long>(0, ParseRunMinutes(m_form.MinutesText()));
    plan.nPhaseSeconds = RunPhaseSeconds(doc.phaseseconds);
    plan.nFileBytes = doc.filesize;
    plan.nFillStepBytes = nBuffer;
    CClock& progressClock = m_pProgressClock ? *m_pProgressClock : GetSystemClock();
    const int64_t nNowMs = ProgressNowMs();
    m_estimate.Begin(plan, nNowMs, progressClock.CalendarMilliseconds() - nNowMs);
    m_bProgressToTerminal = IsUnattended() && isatty(STDERR_FILENO) == 1;
    m_nPrintedPass = m_nPrintedPhase = -1;
    m_progressTick.start();
    UpdateProgressText();
}

void CRunController::StartWorker()
{
    const int32_t nSerial = ++m_nRunSerial;
    CBenchPoster* pPoster = m_pPoster.get();
    const BenchRun* pRun = &m_run;
    try {
        auto pReturned = std::make_shared<std::promise<void>>();
        m_workerReturned = pReturned->get_future();
        m_pWorkerThread = std::make_unique<std::thread>([pRun, pPoster, nSerial, pReturned] {
            BenchmarkThread(*pRun);
            pPoster->Post(WorkerEnded{nSerial});
            pReturned->set_value();
        });
    } catch (const std::system_error&) {
        // No thread: back to idle, without a message.
        m_pWorkerThread.reset();
        EndBenchmark();
    }
}

void CRunController::Stop()
{
    m_state = RunState::Stopping;
    g_bStopTest = true;
    // Requests in flight are cut short instead of waited for, so a slow
    // target at a deep queue still stops at once.
    m_TestFile.RequestCancel();
    m_workerFiles.RequestCancel();
    // The greyed button shows that the run is stopping; it cannot be pressed twice.
    m_form.SetStartButton(nullptr, false);
    // Nothing is left to count down.
    ClearProgressText();
}

void CRunController::JoinWorker()
{
    if (!m_pWorkerThread)
        return;
    // Waits for the worker to return, not for its thread to end: a thread
    // that submitted requests leaves the kernel only once all of them are
    // complete, and a cancelled run on a slow target leaves some behind on
    // purpose. After returning it touches nothing of ours.
    if (m_workerReturned.valid())
        m_workerReturned.wait();
    if (m_pWorkerThread->joinable())
        m_pWorkerThread->detach();
    m_pWorkerThread.reset();
}

void CRunController::ShowInitializing()
{
    m_form.ShowStatus("Initializing test file...");
    m_form.SetStartButton("Cancel", true);
    m_form.EnableSettings(false);
    // One step per 64 MiB filled.
    m_form.SetProgressRange(static_cast<uint16_t>(m_pDoc->filesize / MAX_BUFFER_SIZE));
}

void CRunController::ShowInProgress()
{
    // A run stopped while its file was prepared stays stopping, its button greyed.
    const bool bStopping = m_state == RunState::Stopping;
    m_form.SetStartButton("Cancel", !bStopping);
    m_form.ShowStatus("Benchmark in progress...");
    // One step per measured phase. A range left empty by the sector-size
    // adjustment measures nothing and gets an empty bar.
    const int nPhases = 2 * (m_pDoc->iosize2 - m_pDoc->iosize1 + 1);
    m_form.SetProgressRange(nPhases > 0 ? static_cast<uint16_t>(nPhases) : 0);
    m_form.SetProgress(0);
    if (!bStopping) {
        m_state = RunState::Measuring;
        m_bMeasuring = true;
        m_estimate.OnMeasuring(ProgressNowMs());
        UpdateProgressText();
    }
}

void CRunController::EndBenchmark()
{
    g_bStopTest = true;
    ClearProgressText();
    m_form.SetStartButton("Start", true);
    m_form.ShowStatus(nullptr);
    // A run that measured ends here, before an unattended run's Save is
    // posted: its context gets the end time and the backend its requests
    // went through, which only the open test file knows.
    if (m_bMeasuring && m_pDoc) {
        m_pDoc->context.endTime = IsoTimeNow();
        if (const std::string strBackend = m_TestFile.IoBackendName(); !strBackend.empty())
            m_pDoc->context.ioBackend = strBackend;
    }
    m_bMeasuring = false;
    m_TestFile.Close();
    m_workerFiles.Close();
    m_form.SetProgress(0);
    const bool bWasUnderWay = m_state != RunState::Idle;
    KeepOrRestoreResults(m_state == RunState::Stopping);
    m_state = RunState::Idle;
    m_form.EnableSettings(true);
    if (bWasUnderWay) {
        // The chart shows the document again, and the table follows it.
        m_chart.EndRun();
        if (m_pDoc)
            m_form.ShowTableAsPainted();
    }
}

void CRunController::KeepOrRestoreResults(bool bCancelled)
{
    std::unique_ptr<BenchResults> pBefore = std::move(m_pResultsBefore);
    if (!pBefore || !m_pDoc)
        return;
    // A range the sector size emptied measures nothing as asked; any other
    // run that measured nothing failed or was cancelled before its first phase.
    const RowRange rows = MeasuredRows(*m_pDoc);
    if (m_nPhasesMeasured == 0 && rows.first <= rows.last) {
        RestoreResults(*m_pDoc, *pBefore);
        SetPartial(pBefore->partial);
    } else if (bCancelled && !MeasuredWholeRange(*m_pDoc)) {
        SetPartial(1);
    }
}

void CRunController::SetPartial(int32_t nPartial)
{
    if (!m_pDoc)
        return;
    m_pDoc->partial = nPartial;
    // The caption says whether the results are partial.
    m_pDoc->SetTitle(m_pDoc->GetTitle());
}

bool CRunController::event(QEvent* pEvent)
{
    AcquireFromPoster(pEvent);   // the worker's events come from its thread
    if (pEvent->type() == CBenchEvent::EventType()) {
        OnWindowEvent(static_cast<CBenchEvent*>(pEvent)->Event());
        return true;
    }
    return QObject::event(pEvent);
}

void CRunController::OnWindowEvent(const WindowEvent& event)
{
    if (const RunEvent* pRunEvent = std::get_if<RunEvent>(&event)) {
        m_presenter.Present(*pRunEvent);
    } else if (const WorkerEnded* pEnded = std::get_if<WorkerEnded>(&event)) {
        // The worker of this run has returned: it touches nothing any more.
        // An earlier run's worker was joined when this one started.
        if (pEnded->nSerial == m_nRunSerial) {
            JoinWorker();
            if (m_state != RunState::Idle)
                EndBenchmark();
        }
    } else if (m_pDoc) {
        WriteErrorLog(*m_pDoc, m_dataErrors);   // asked for by the error dialog, now closed
    }
}

void CRunController::StepProgress()
{
    m_form.StepProgress();
    // Before measuring a step is a buffer of the fill, then a phase's end.
    if (m_estimate.IsMeasuring())
        m_estimate.OnPhaseEnd(ProgressNowMs(), std::exchange(m_nPhaseBytesPerSecond, 0));
    else
        m_estimate.OnFillStep(ProgressNowMs());
    UpdateProgressText();
}

void CRunController::SetProgress(int32_t nPosition)
{
    m_form.SetProgress(nPosition);
    // Each pass starts by setting the bar back.
    if (nPosition == 0 && m_estimate.IsMeasuring()) {
        m_estimate.OnPass(ProgressNowMs());
        UpdateProgressText();
    }
}

void CRunController::RedrawChart()
{
    m_chart.OnRedrawChartMessage();
}

void CRunController::SetTableText(TableColumn column, int32_t nSlot, const std::string& strText)
{
    const int nFirst = column == TableColumn::Size ? IDC_TABLE_SIZE
                       : column == TableColumn::Write ? IDC_TABLE_WRITE
                                                      : IDC_TABLE_READ;
    m_form.SetItemText(nFirst + nSlot, strText);
}

void CRunController::FitScale(uint64_t nValue, uint64_t nDocMax)
{
    m_chart.FitScaleToValue(nValue, nDocMax);
}

void CRunController::DrawBar(BarDirection direction, int32_t nSlot, uint64_t nValue, const RateEntry& row)
{
    m_chart.OnDrawBarMessage(nValue, direction, nSlot);
    ++m_nPhasesMeasured;
    // The step that follows ends the phase: its rate tells the time left.
    m_nPhaseBytesPerSecond = direction == BAR_READ ? row.readbps : row.writebps;
    // A size is done when its read phase is.
    if (direction == BAR_READ && IsUnattended())
        PrintProgressLine(row);
}

void CRunController::ShowBox(const std::string& strText, NoticeSeverity severity)
{
    AfxMessageBox(strText.c_str(), severity == NoticeSeverity::Error ? MB_ICONERROR : MB_ICONINFORMATION);
}

void CRunController::LogLine(const std::string& strText)
{
    WriteLog(strText.c_str());
}

void CRunController::LogErrors(const DataErrors& errors)
{
    m_dataErrors = errors.records;
    if (m_pDoc)
        WriteErrorLog(*m_pDoc, m_dataErrors);
}

void CRunController::ShowErrors(const DataErrors& errors)
{
    ShowErrorDialog(errors);
}

void CRunController::RunOver(bool)
{
    EndBenchmark();
}

int CRunController::ShowErrorDialog(const std::vector<DataErrorRecord>& errors)
{
    DataErrors all;
    all.records = errors;
    all.nCounted = errors.size();
    return ShowErrorDialog(all);
}

int CRunController::ShowErrorDialog(const DataErrors& errors)
{
    m_dataErrors = errors.records;
    CErrorDlg dlg(m_form.DialogParent());
    dlg.SetErrors(errors);
    CBenchPoster* pPoster = m_pPoster.get();
    // "&Log to File" posts the request: the log is written once the dialog has closed.
    dlg.SetLogRequest([pPoster] { pPoster->Post(ErrorLogRequested{}); });
    return dlg.exec();
}

void CRunController::WriteLog(const char* pszText)
{
    ::WriteLog(*m_pDoc, pszText);
}

void CRunController::PrintProgressLine(const RateEntry& row)
{
    // A long run on a server shows its progress line by line, in the final
    // table's columns; the row is the worker's copy, not the document it
    // goes on writing.
    if (!row.label || !m_pDoc)
        return;
    std::fputs(FormatResultsRow(*m_pDoc, m_form.Unit(), row, m_reference).c_str(), stdout);
    std::fflush(stdout);
}

int64_t CRunController::ProgressNowMs() const
{
    CClock& clock = m_pProgressClock ? *m_pProgressClock : GetSystemClock();
    const ClockReading now = clock.Now();
    return now.seconds * 1000 + now.milliseconds;
}

void CRunController::UpdateProgressText()
{
    // A run that stops has nothing left to count; an idle form shows nothing.
    if (m_state != RunState::Preparing && m_state != RunState::Measuring)
        return;
    const RunProgress progress = m_estimate.At(ProgressNowMs());
    // A range the sector size emptied measures nothing: nothing to tell.
    m_strProgressText = progress.nSizes > 0 ? RunProgressText(progress) : std::string();
    m_form.ShowProgressText(m_strProgressText);
    // A terminal gets the line once per size, as its write phase begins.
    if (m_bProgressToTerminal && m_estimate.IsMeasuring() && progress.stage == RunStage::Writing &&
        (m_estimate.Phase() != m_nPrintedPhase || progress.nPass != m_nPrintedPass) &&
        m_estimate.Phase() < 2 * progress.nSizes) {
        m_nPrintedPhase = m_estimate.Phase();
        m_nPrintedPass = progress.nPass;
        std::fprintf(stderr, "%s\n", m_strProgressText.c_str());
        std::fflush(stderr);
    }
}

void CRunController::ClearProgressText()
{
    m_progressTick.stop();
    m_strProgressText.clear();
    m_form.ShowProgressText(m_strProgressText);
}

void CRunController::UnattendedRunOver(bool bSave)
{
    // The run is over. The form goes idle first, so the test file is gone
    // before the program ends and the frame, which refuses to close during
    // a run, lets Exit through.
    if (m_state != RunState::Idle)
        EndBenchmark();
    if (bSave && m_pDoc) {
        std::fputs(FormatResultsReport(*m_pDoc, m_form.Unit(), m_reference).c_str(), stdout);
        std::fflush(stdout);
    }
    if (m_onUnattendedEnd)
        m_onUnattendedEnd(bSave);
}
