#pragma once

#include "console/RunEventQueue.h"
#include "document/BenchDoc.h"
#include "platform/storage/MountList.h"
#include "report/RunPresenter.h"
#include "report/RunSession.h"

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

class CStopSignalPipe;

// What a program that runs saved tests without a window chooses. tarnwick-run
// takes the defaults; a program that runs one test in many processes (one
// per MPI rank) lets only one of them write the results and adds its own
// fields to the run the worker reads.
struct UnattendedRunOptions
{
    // Whether this process saves the results into the -f file, writes -o,
    // prints the results table, the lines of each size and its run log's
    // entries, and keeps its log beside the result file. Without, it writes
    // only the log -g names, and its exit status says how it ran.
    bool bWritesResults = true;
    // Called with the run the worker is about to read, once Start has
    // prepared it; it may add what the engine offers beyond one process.
    std::function<void(BenchRun& run)> adjustRun;
    // Recorded in the run's context.
    std::string strProgramVersion;
    // The target this process tests, from the file's drive (null: the
    // drive). The file keeps the drive as written.
    std::function<std::string(const std::string& strDrive)> targetOf;
    // Called once on every path to the run, with whether this process may
    // start and if not why: a process that runs with others starts only if
    // all can. Returns the others' failures, each naming its process;
    // empty: every process may start.
    std::function<std::string(bool bReady, const std::string& strWhy)> agreeToStart;
    // Called on every process of a run that started, once it is over and
    // before anything is saved: the results may be completed with what the
    // others know.
    std::function<void(CBenchDoc& doc)> completeResults;
};

// tarnwick -f FILE -x without a window: the command line as read
// (util/CommandLineOptions.h, unattended), the result file opened, its
// target checked, the test run by the engine on a worker thread, its events
// presented as the window presents them to an unattended run (run log,
// printed lines, the results kept or restored), stopped by SIGINT, SIGTERM
// or SIGHUP, then saved, exported and ended with the same exit status.
class CUnattendedRun final : private IRunShell
{
public:
    explicit CUnattendedRun(UnattendedRunOptions options = {});
    ~CUnattendedRun();
    CUnattendedRun(const CUnattendedRun&) = delete;
    CUnattendedRun& operator=(const CUnattendedRun&) = delete;

    // Runs the -f test and returns the process's exit status: 0; 1 when the
    // run did not start, or its results were not saved or exported; 128 +
    // the signal's number after a stop signal.
    int Execute();

    // What the run reads from the system, replaceable for tests.
    CRunSession& Session() { return m_session; }
    CBenchDoc& Document() { return m_doc; }

private:
    // Opens the -f file and checks its target; false (and the status set)
    // when the run is not to start.
    bool OpenDocument();
    void ChooseLogOutputs() const;
    bool TargetIsThere();
    // Whether the run may start now: a mount still there, a listed file
    // size, no stop asked for. False after the log has said why.
    bool MayStart();
    bool StartWorker();
    // Presents the worker's events until it has returned.
    void ServeRun();
    void TakeStopSignals();
    // The stop signal's handling: a run under way is cancelled, and saves
    // what it measured.
    void OnStopSignal(int nSignal);
    // The run is over: the results printed, saved and exported when bSave.
    void EndRun(bool bSave);
    int ExitStatus() const;
    // Whether the run starts: this process's readiness, and with others
    // theirs (UnattendedRunOptions::agreeToStart).
    bool AgreeToStart(bool bReady);

    // IRunShell: what an unattended run shows of its events.
    void StepProgress() override;
    void SetProgress(int32_t nPosition) override;
    void ShowInProgress() override;
    void RedrawChart() override {}
    void SetTableText(TableColumn, int32_t, const std::string&) override {}
    void FitScale(uint64_t, uint64_t) override {}
    void DrawBar(BarDirection direction, int32_t nSlot, uint64_t nValue, const RateEntry& row) override;
    void ShowBox(const std::string& strText, NoticeSeverity severity) override;
    void LogLine(const std::string& strText) override;
    void LogErrors(const DataErrors& errors) override;
    void ShowErrors(const DataErrors& errors) override;
    void RunOver(bool bMeasured) override;
    void UnattendedRunOver(bool bSave) override;

    UnattendedRunOptions m_options;
    CBenchDoc m_doc;
    std::unique_ptr<CBenchDoc> m_pReference;
    MountEntry m_listedMount;   // the mount the target is, as listed when the file opened
    CRunSession m_session;
    CRunEventQueue m_events;
    CRunPresenter m_presenter{*this};
    BenchRun m_run;   // what the worker reads
    std::unique_ptr<CStopSignalPipe> m_pStopSignals;
    std::unique_ptr<std::thread> m_pWorkerThread;
    std::future<void> m_workerReturned;   // ready once the worker has returned
    bool m_bStarted = false;
    bool m_bStopping = false;
    bool m_bOver = false;
    std::string m_strDrive;     // the file's drive, where the target was made from it
    std::string m_strRefusal;   // why this process did not start
    int m_nStopSignal = 0;
    int m_nStatus = 0;
};
