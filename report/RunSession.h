#pragma once

#include "document/Rates.h"
#include "engine/BenchmarkThread.h"
#include "engine/LiveCourse.h"
#include "engine/RunContext.h"
#include "engine/TestFile.h"
#include "engine/WorkerFiles.h"
#include "platform/storage/Compression.h"
#include "platform/storage/SystemContext.h"
#include "report/ResultsReport.h"
#include "report/RunEstimate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CBenchDoc;
class CClock;
struct BenchResults;
struct RateEntry;

// "Starting transfer size is less than drive's sector size.  It has been adjusted."
extern const char SECTOR_NOTICE[];

// What a file size the list does not offer is, said with the size.
std::string UnlistedFileSizeText(uint64_t nFileSize);

// One benchmark run apart from any window: the document prepared at Start
// (sector size, compression, context), the state the worker reads, the time
// left, the lines an unattended run prints, and at the end the context
// completed and the results kept or put back. The window's run control and
// the headless program drive their runs through it, on one thread; only
// the worker it prepares runs beside them.
class CRunSession final
{
public:
    CRunSession();
    ~CRunSession();
    CRunSession(const CRunSession&) = delete;
    CRunSession& operator=(const CRunSession&) = delete;

    // What a run reads from the system, replaceable for tests: the sector
    // size of the target, whether its file system compresses what is
    // written, what was tested there (read at Start).
    using SectorSizeLookup = std::function<uint32_t(const char* pszTarget)>;
    using CompressionLookup = std::function<CompressionInfo(const char* pszTarget)>;
    using ContextCapture = std::function<SystemContext(const char* pszTarget)>;
    void SetSectorSizeLookup(SectorSizeLookup lookup) { m_pfnSectorSize = std::move(lookup); }
    void SetCompressionLookup(CompressionLookup lookup) { m_pfnCompression = std::move(lookup); }
    void SetContextCapture(ContextCapture capture) { m_pfnContext = std::move(capture); }
    // Whether the file system of strTarget (a folder) compresses new files.
    bool TargetCompresses(const std::string& strTarget) const;
    // The program's version, which the run's context records.
    void SetProgramVersion(std::string strVersion) { m_strProgramVersion = std::move(strVersion); }
    // The phase clock (null: the system clock), and the clock the time left
    // is counted on (null: the system clock, whose seconds the phases are
    // aligned to).
    void SetRunClock(CClock* pClock) { m_pRunClock = pClock; }
    void SetProgressClock(CClock* pClock) { m_pProgressClock = pClock; }
    // The reference an unattended run's printed lines compare with.
    void SetReference(ReportReference reference) { m_reference = std::move(reference); }
    // Whether an unattended run prints its lines (each size's, the results
    // table, the progress on a terminal); true unless another process
    // prints them for it.
    void SetPrintsLines(bool bPrints) { m_bPrintsLines = bPrints; }
    // Told when the sector size raised the first size (its new row), and
    // each time the progress text is counted anew (empty: none).
    void SetFirstSizeShown(std::function<void(int nRow)> onShown) { m_onFirstSize = std::move(onShown); }
    void SetProgressShown(std::function<void(const std::string&)> onShown) { m_onProgress = std::move(onShown); }

    CTestFile& TestFile() { return m_TestFile; }
    // Every worker's test file closed: the run's files are gone.
    void CloseFiles();
    const CRunContext& Context() const { return m_context; }
    const CLiveCourse& LiveCourse() const { return m_liveCourse; }
    const std::string& ProgressText() const { return m_strProgressText; }

    // Start: doc prepared for a run (its results kept should it measure
    // nothing, the context read, the first size fitted to the sector size,
    // the compression warning given as a box or, unattended, a log line).
    void Prepare(CBenchDoc& doc);
    // Then the time left begun and the run the worker reads, reporting to
    // pEvents. strMinutes: the minutes box as typed.
    const BenchRun& Begin(const std::string& strMinutes, IRunEvents* pEvents);
    // The stop flag set and requests in flight cut short, so that a slow
    // target at a deep queue still stops at once; nothing is left to count.
    void Stop();

    // What the run's events mean for the time left (and, unattended on a
    // terminal, its progress line on standard error).
    void OnMeasuring();
    void OnStep();
    void OnPosition(int32_t nPosition);
    // A phase's bar: counted, and when a size's read phase is done an
    // unattended run prints its line in unit.
    void OnBar(BarDirection direction, const RateEntry& row, RateUnit unit);
    // The time left counted anew, while the run prepares or measures.
    void UpdateProgressText();
    void ClearProgressText();

    // The run is over: the context gets its end and the backend the
    // requests went through, the test file closes, and the results from
    // before it come back when it measured nothing (a cancelled run's that
    // lack a size of the range are marked partial).
    void Finish(bool bCancelled);
    // The run that ended kept in the results library (HistoryPath()), when
    // bRecord and it measured something, unless the environment turned
    // recording off. A library that cannot take it is said once, as the
    // notices of Start are: the run itself goes on as if nothing happened.
    void RecordInHistory(bool bRecord);
    // An unattended run's results table, printed on standard output.
    void PrintResults(RateUnit unit) const;

private:
    void PrintProgressLine(const RateEntry& row, RateUnit unit) const;
    // The first size raised to the target's sector size, with its notice.
    void AdjustToSectorSize(const std::string& strTarget);
    // The warning that a compressing target inflates the rates.
    void WarnOfCompression(const std::string& strTarget);
    void BeginProgress(const std::string& strMinutes);
    void KeepOrRestoreResults(bool bCancelled);
    void SetPartial(int32_t nPartial);
    // A notice of Start: a box in the window, a log line unattended.
    void Notify(const char* pszText, unsigned nBoxType);
    int64_t ProgressNowMs() const;

    CBenchDoc* m_pDoc = nullptr;
    CTestFile m_TestFile;
    CWorkerFiles m_workerFiles;   // of a run with more than one worker
    CLiveCourse m_liveCourse;
    CRunContext m_context;   // the worker's run state, read after the run
    BenchRun m_run;          // what the worker of the current run reads
    SectorSizeLookup m_pfnSectorSize;
    CompressionLookup m_pfnCompression;
    ContextCapture m_pfnContext;
    std::string m_strProgramVersion;
    CClock* m_pRunClock = nullptr;
    CClock* m_pProgressClock = nullptr;
    ReportReference m_reference;
    std::function<void(int)> m_onFirstSize;
    std::function<void(const std::string&)> m_onProgress;
    bool m_bPrintsLines = true;
    bool m_bMeasuring = false;   // the run has begun measuring: its end completes the context
    bool m_bCounting = false;    // preparing or measuring: the time left is counted
    CRunEstimate m_estimate;
    uint64_t m_nPhaseBytesPerSecond = 0;              // of the phase just drawn, for the time left
    std::unique_ptr<BenchResults> m_pResultsBefore;   // the document's results when the run started
    bool m_bHistoryFailureSaid = false;   // a failure to record is said once a session
    int m_nPhasesMeasured = 0;                        // phases of the run whose rates the document got
    std::string m_strProgressText;
    // An unattended run with a terminal on standard error prints the
    // progress text once per size there; a log file gets none of it.
    bool m_bProgressToTerminal = false;
    int m_nPrintedPass = -1;
    int m_nPrintedPhase = -1;
};
