#pragma once

#include "document/Rates.h"
#include "engine/BenchmarkThread.h"
#include "engine/LiveCourse.h"
#include "engine/RunContext.h"
#include "engine/TestFile.h"
#include "platform/storage/Compression.h"
#include "platform/storage/SystemContext.h"
#include "report/ResultsReport.h"
#include "report/RunPresenter.h"
#include "report/RunSession.h"
#include "window/BenchEvent.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CBenchDoc;
class CChart;
struct BenchResults;
class CClock;
class QWidget;

// What a run needs of the form it was started from.
class IRunForm
{
public:
    // The settings controls and the frame's menus: greyed during a run.
    virtual void EnableSettings(bool bEnable) = 0;
    // The Start button's text (null: unchanged) and whether it can be pressed.
    virtual void SetStartButton(const char* pszText, bool bEnabled) = 0;
    // The status line and the progress bar: shown with the text, hidden for null.
    virtual void ShowStatus(const char* pszText) = 0;
    // The progress bar: its range from 0, its position, one step on.
    virtual void SetProgressRange(int nMax) = 0;
    virtual void SetProgress(int nPosition) = 0;
    virtual void StepProgress() = 0;
    // What the run is doing and how long it has left, shown on the progress
    // bar; empty: none.
    virtual void ShowProgressText(const std::string& strText) = 0;
    // A text of the results table, as the worker sets it during a run.
    virtual void SetItemText(int nId, const std::string& strText) = 0;
    // After a run: the table as the chart's paint leaves it.
    virtual void ShowTableAsPainted() = 0;
    // The first-size list shows the row the run starts from.
    virtual void SelectFirstSize(int nRow) = 0;
    virtual std::string MinutesText() const = 0;
    virtual RateUnit Unit() const = 0;
    // The parent of the dialogs a run shows.
    virtual QWidget* DialogParent() = 0;

protected:
    ~IRunForm() = default;
};

// Where a run stands. Preparing: the test file is being created and filled.
// Measuring: the phases run. In both Start reads "Cancel".
// Stopping: Cancel was pressed; the worker finishes its request and ends.
enum class RunState
{
    Idle,
    Preparing,
    Measuring,
    Stopping,
};

// One benchmark run of the form: Start, Cancel, the worker thread and the
// events it reports, and the return to idle. The worker's events are posted
// to this object, which presents them on the window thread in posting order.
class CRunController final : public QObject, private IRunShell
{
public:
    CRunController(IRunForm& form, CChart& chart);
    ~CRunController() override;
    CRunController(const CRunController&) = delete;
    CRunController& operator=(const CRunController&) = delete;

    void SetDocument(CBenchDoc* pDoc) { m_pDoc = pDoc; }
    // What ends an unattended run in the program: it saves the results when
    // bSave, and exits. Set by the application; unset, nothing follows.
    using UnattendedEnd = std::function<void(bool bSave)>;
    void SetUnattendedEnd(UnattendedEnd onEnd) { m_onUnattendedEnd = std::move(onEnd); }
    // Whether a run that measured is recorded in the history; unset, it is
    // (the environment can still turn recording off).
    void SetRecordsHistory(std::function<bool()> records) { m_pfnRecordsHistory = std::move(records); }
    // The reference an unattended run's printed lines compare with; none by default.
    void SetReference(ReportReference reference) { m_session.SetReference(std::move(reference)); }

    // What a run reads from the system, replaceable for tests: the sector
    // size of the target, and the phase clock (null: the system clock).
    using SectorSizeLookup = CRunSession::SectorSizeLookup;
    void SetSectorSizeLookup(SectorSizeLookup lookup) { m_session.SetSectorSizeLookup(std::move(lookup)); }
    // Whether the target's file system compresses what is written.
    using CompressionLookup = CRunSession::CompressionLookup;
    void SetCompressionLookup(CompressionLookup lookup) { m_session.SetCompressionLookup(std::move(lookup)); }
    // Whether the file system of strTarget (a folder) compresses new files.
    bool TargetCompresses(const std::string& strTarget) const { return m_session.TargetCompresses(strTarget); }
    // What was tested in the target (a folder), read when a run starts.
    using ContextCapture = CRunSession::ContextCapture;
    void SetContextCapture(ContextCapture capture) { m_session.SetContextCapture(std::move(capture)); }
    // The program's version, which the run's context records.
    void SetProgramVersion(std::string strVersion) { m_session.SetProgramVersion(std::move(strVersion)); }
    void SetRunClock(CClock* pClock) { m_session.SetRunClock(pClock); }
    // The clock the time left is counted on, read on the window thread
    // (null: the system clock, whose seconds the phases are aligned to).
    void SetProgressClock(CClock* pClock) { m_session.SetProgressClock(pClock); }
    // The progress text as it stands, or empty when idle.
    const std::string& ProgressText() const { return m_session.ProgressText(); }
    CTestFile& TestFile() { return m_session.TestFile(); }
    // The state of the current (or last) run: its settings and test file,
    // the last failure text, the data errors it found.
    const CRunContext& Context() const { return m_session.Context(); }
    // The course of the phase under way, which the worker hands over as it
    // goes; it outlives each run so the last phase can still be drawn.
    const CLiveCourse& LiveCourse() const { return m_session.LiveCourse(); }

    // The Start button: starts a run when idle, cancels one under way.
    void OnStart();
    // Prepares the run on this thread and starts the worker.
    void Start();
    // Cancel: the stop flag set and the button greyed; the worker's end
    // brings the form back to idle.
    void Stop();
    // The program is ending: a Start that is still on its way starts nothing.
    void RefuseStarts() { m_bRefuseStarts = true; }

    RunState State() const { return m_state; }
    // From Start until the form is idle again; the frame refuses to close meanwhile.
    bool IsRunning() const { return m_state != RunState::Idle; }

    // The worker's events, and what the window posted behind them, applied
    // in posting order.
    void OnWindowEvent(const WindowEvent& event);
    // "Data Integrity Errors" with errors, modal; its result. "&Log to File"
    // logs these errors once the dialog has closed.
    int ShowErrorDialog(const std::vector<DataErrorRecord>& errors);
    // The same with the run's count and each word's place in the file.
    int ShowErrorDialog(const DataErrors& errors);
    // Appends one entry to the run log.
    void WriteLog(const char* pszText);
    // The chart's scale fitted as a run's result fits it.
    void FitScale(uint64_t nValue, uint64_t nDocMax) override;

protected:
    bool event(QEvent* pEvent) override;

private:
    // Says why a run cannot use the document's file size; an unattended run
    // then ends without running.
    void RefuseFileSize();
    void ShowInitializing();
    // Back to idle, the test file closed; harmless when already idle.
    void EndBenchmark();
    void JoinWorker();
    // The worker's thread, started on the run prepared for it.
    void StartWorker(const BenchRun& run);
    // What the run shows of its events (IRunShell).
    void StepProgress() override;
    void SetProgress(int32_t nPosition) override;
    void ShowInProgress() override;
    void RedrawChart() override;
    void SetTableText(TableColumn column, int32_t nSlot, const std::string& strText) override;
    void DrawBar(BarDirection direction, int32_t nSlot, uint64_t nValue, const RateEntry& row) override;
    void ShowBox(const std::string& strText, NoticeSeverity severity) override;
    void LogLine(const std::string& strText) override;
    void LogErrors(const DataErrors& errors) override;
    void ShowErrors(const DataErrors& errors) override;
    void RunOver(bool bMeasured) override;
    void UnattendedRunOver(bool bSave) override;

    IRunForm& m_form;
    CChart& m_chart;
    CBenchDoc* m_pDoc = nullptr;
    UnattendedEnd m_onUnattendedEnd;
    std::function<bool()> m_pfnRecordsHistory;
    RunState m_state = RunState::Idle;
    bool m_bRefuseStarts = false;

    CRunSession m_session;                     // the run apart from the form
    std::unique_ptr<CBenchPoster> m_pPoster;   // posts the worker's events to this object
    CRunPresenter m_presenter{*this};
    std::vector<DataErrorRecord> m_dataErrors;   // of the last run, for its dialog and log
    std::unique_ptr<std::thread> m_pWorkerThread;
    std::future<void> m_workerReturned;   // ready once the worker has returned
    int32_t m_nRunSerial = 0;             // tells this run's end from an earlier worker's
    QTimer m_progressTick;
};
