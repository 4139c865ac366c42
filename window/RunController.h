#pragma once

#include "document/Rates.h"
#include "engine/BenchmarkThread.h"
#include "engine/TestFile.h"
#include "platform/storage/Compression.h"
#include "platform/storage/SystemContext.h"
#include "report/ResultsReport.h"
#include "report/RunEstimate.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

class CBenchDoc;
class CChart;
class CClock;
class QWidget;
struct BenchMessage;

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

// One benchmark run of the form: Start, Cancel, the worker thread and what it
// posts, and the return to idle. The worker posts every message to this
// object, which applies them on the window thread in posting order.
class CRunController final : public QObject
{
public:
    CRunController(IRunForm& form, CChart& chart);
    ~CRunController() override;
    CRunController(const CRunController&) = delete;
    CRunController& operator=(const CRunController&) = delete;

    void SetDocument(CBenchDoc* pDoc) { m_pDoc = pDoc; }
    // The main frame, to which an unattended run's Save and Exit go on.
    void SetMainFrame(QObject* pFrame) { m_pMainFrame = pFrame; }
    // The reference an unattended run's printed lines compare with; none by default.
    void SetReference(ReportReference reference) { m_reference = std::move(reference); }

    // What a run reads from the system, replaceable for tests: the sector
    // size of the target, and the phase clock (null: the system clock).
    using SectorSizeLookup = std::function<uint32_t(const char* pszTarget)>;
    void SetSectorSizeLookup(SectorSizeLookup lookup) { m_pfnSectorSize = std::move(lookup); }
    // Whether the target's file system compresses what is written.
    using CompressionLookup = std::function<CompressionInfo(const char* pszTarget)>;
    void SetCompressionLookup(CompressionLookup lookup) { m_pfnCompression = std::move(lookup); }
    // Whether the file system of strTarget (a folder) compresses new files.
    bool TargetCompresses(const std::string& strTarget) const;
    // What was tested in the target (a folder), read when a run starts.
    using ContextCapture = std::function<SystemContext(const char* pszTarget)>;
    void SetContextCapture(ContextCapture capture) { m_pfnContext = std::move(capture); }
    // The program's version, which the run's context records.
    void SetProgramVersion(std::string strVersion) { m_strProgramVersion = std::move(strVersion); }
    void SetRunClock(CClock* pClock) { m_pRunClock = pClock; }
    // The clock the time left is counted on, read on the window thread
    // (null: the system clock, whose seconds the phases are aligned to).
    void SetProgressClock(CClock* pClock) { m_pProgressClock = pClock; }
    // The progress text as it stands, or empty when idle.
    const std::string& ProgressText() const { return m_strProgressText; }
    CTestFile& TestFile() { return m_TestFile; }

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

    // The worker's messages, applied in posting order.
    void OnBenchMessage(const BenchMessage& msg);
    // "Data Integrity Errors", modal; its result.
    int OnBenchShowErrors();
    // Appends one entry to the run log: the text, or the error list for null.
    void WriteLog(const char* pszText);

protected:
    bool event(QEvent* pEvent) override;

private:
    // Says why a run cannot use the document's file size; an unattended run
    // then ends without running.
    void RefuseFileSize();
    void ShowInitializing();
    void RaiseFirstSizeToSector(CBenchDoc& doc, uint32_t nSectorSize);
    // The run's plan to the estimate and the progress text; the phase length.
    int64_t BeginProgress(const CBenchDoc& doc);
    // Takes the run's inputs and starts the worker on them.
    void StartWorker(int64_t nPhaseSeconds);
    void ShowInProgress();
    // Back to idle, the test file closed; harmless when already idle.
    void EndBenchmark();
    void JoinWorker();
    void OnUnattendedCommand(uint32_t nCommand);
    // An unattended run's line for a size whose read phase has ended.
    void PrintProgressLine(const RateEntry& row);
    // The time left counted anew: on each message of the run and once a second.
    void UpdateProgressText();
    void ClearProgressText();
    int64_t ProgressNowMs() const;

    IRunForm& m_form;
    CChart& m_chart;
    CBenchDoc* m_pDoc = nullptr;
    QObject* m_pMainFrame = nullptr;
    ReportReference m_reference;
    RunState m_state = RunState::Idle;
    bool m_bRefuseStarts = false;

    CTestFile m_TestFile;
    BenchRun m_run;                            // what the worker of the current run reads
    std::unique_ptr<IBenchWindow> m_pPoster;   // posts the worker's messages to this object
    std::unique_ptr<std::thread> m_pWorkerThread;
    std::future<void> m_workerReturned;   // ready once the worker has returned
    int32_t m_nRunSerial = 0;             // tells this run's end from an earlier worker's
    SectorSizeLookup m_pfnSectorSize;
    CompressionLookup m_pfnCompression;
    ContextCapture m_pfnContext;
    std::string m_strProgramVersion;
    bool m_bMeasuring = false;   // the run has begun measuring: its end completes the context
    CClock* m_pRunClock = nullptr;
    CClock* m_pProgressClock = nullptr;
    CRunEstimate m_estimate;
    QTimer m_progressTick;
    std::string m_strProgressText;
    // An unattended run with a terminal on standard error prints the
    // progress text once per size there; a log file gets none of it.
    bool m_bProgressToTerminal = false;
    int m_nPrintedPass = -1;
    int m_nPrintedPhase = -1;
};
