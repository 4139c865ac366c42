// What happens on Start: the run is prepared on the window thread, the worker
// measures and reports its events, the form shows them, and Cancel or the
// worker's end brings the form back to idle.
#include "window/RunController.h"

#include "document/BenchDoc.h"
#include "engine/EngineGlobals.h"
#include "platform/base/MessageBox.h"
#include "platform/qt/ThreadHandOff.h"
#include "util/CommandLineOptions.h"
#include "report/RunLog.h"
#include "window/BenchEvent.h"
#include "window/Chart.h"
#include "window/ControlIds.h"
#include "window/ErrorDlg.h"

#include <system_error>
#include <utility>

CRunController::CRunController(IRunForm& form, CChart& chart)
    : m_form(form), m_chart(chart), m_pPoster(std::make_unique<CBenchPoster>(this))
{
    m_session.SetFirstSizeShown([this](int nRow) { m_form.SelectFirstSize(nRow); });
    m_session.SetProgressShown([this](const std::string& strText) { m_form.ShowProgressText(strText); });
    // Once a second, so the time left counts down between the phases.
    m_progressTick.setInterval(1000);
    connect(&m_progressTick, &QTimer::timeout, this, [this] { m_session.UpdateProgressText(); });
}

CRunController::~CRunController()
{
    // The worker only posts, so it can be joined without serving it; what it
    // posted meanwhile goes with this object. Then the test file closes.
    m_session.SetProgressShown({});
    m_session.SetFirstSizeShown({});
    if (m_pWorkerThread) {
        m_session.Stop();
        JoinWorker();
    }
    m_session.CloseFiles();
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
    m_dataErrors.clear();
    m_session.Prepare(doc);
    ShowInitializing();
    // What the worker reads: the settings as they are now, with the
    // controls disabled, and never the document the window goes on showing.
    const std::string strMinutes = m_form.MinutesText();
    const BenchRun& run = m_session.Begin(strMinutes, m_pPoster.get());
    m_progressTick.start();
    m_presenter.Begin(doc, m_form.Unit(), IsUnattended(), strMinutes);
    StartWorker(run);
}

void CRunController::StartWorker(const BenchRun& run)
{
    const int32_t nSerial = ++m_nRunSerial;
    CBenchPoster* pPoster = m_pPoster.get();
    const BenchRun* pRun = &run;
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
    // Requests in flight are cut short instead of waited for, so a slow
    // target at a deep queue still stops at once; nothing is left to count down.
    m_session.Stop();
    m_progressTick.stop();
    // The greyed button shows that the run is stopping; it cannot be pressed twice.
    m_form.SetStartButton(nullptr, false);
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
        m_session.OnMeasuring();
    }
}

void CRunController::EndBenchmark()
{
    g_bStopTest = true;
    m_session.ClearProgressText();
    m_progressTick.stop();
    m_form.SetStartButton("Start", true);
    m_form.ShowStatus(nullptr);
    // A run that measured ends here, before an unattended run's Save is posted.
    m_session.Finish(m_state == RunState::Stopping);
    m_form.SetProgress(0);
    const bool bWasUnderWay = m_state != RunState::Idle;
    if (bWasUnderWay)
        m_session.RecordInHistory(!m_pfnRecordsHistory || m_pfnRecordsHistory());
    m_state = RunState::Idle;
    m_form.EnableSettings(true);
    if (bWasUnderWay) {
        // The chart shows the document again, and the table follows it.
        m_chart.EndRun();
        if (m_pDoc)
            m_form.ShowTableAsPainted();
    }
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
    m_session.OnStep();
}

void CRunController::SetProgress(int32_t nPosition)
{
    m_form.SetProgress(nPosition);
    m_session.OnPosition(nPosition);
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
    m_session.OnBar(direction, row, m_form.Unit());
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

void CRunController::UnattendedRunOver(bool bSave)
{
    // The run is over. The form goes idle first, so the test file is gone
    // before the program ends and the frame, which refuses to close during
    // a run, lets Exit through.
    if (m_state != RunState::Idle)
        EndBenchmark();
    if (bSave && m_pDoc)
        m_session.PrintResults(m_form.Unit());
    if (m_onUnattendedEnd)
        m_onUnattendedEnd(bSave);
}
