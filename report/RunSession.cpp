// A run from Start to its end, without a window: what the window's run
// control and the headless program share.
#include "report/RunSession.h"

#include "document/BenchDoc.h"
#include "document/Evidence.h"
#include "document/RunResults.h"
#include "engine/EngineGlobals.h"
#include "history/HistoryPath.h"
#include "history/RecordRun.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/storage/ContextCapture.h"
#include "platform/storage/SectorSize.h"
#include "report/RunLog.h"
#include "util/CommandLineOptions.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {
constexpr uint32_t DEFAULT_SECTOR_SIZE = 512;
}

const char SECTOR_NOTICE[] = "Starting transfer size is less than drive's sector size.  It has been adjusted.";

std::string UnlistedFileSizeText(uint64_t nFileSize)
{
    char szText[200];
    std::snprintf(szText, sizeof szText,
                  "The file size of %" PRIu64 " bytes is not one of the listed sizes (a power of two from %s to %s).",
                  nFileSize, g_FileSizeLabels[0], g_FileSizeLabels[NUM_FILE_SIZES - 1]);
    return szText;
}

CRunSession::CRunSession()
{
    m_pfnSectorSize = [](const char* pszTarget) { return GetSectorSize(pszTarget); };
    m_pfnCompression = [](const char* pszTarget) { return CompressionBelow(pszTarget); };
    // The backend is known only once the test file is open: the run's end records it.
    m_pfnContext = [](const char* pszTarget) { return CaptureSystemContext(pszTarget, "", ""); };
}

CRunSession::~CRunSession()
{
    CloseFiles();
}

void CRunSession::CloseFiles()
{
    m_TestFile.Close();
    m_workerFiles.Close();
}

bool CRunSession::TargetCompresses(const std::string& strTarget) const
{
    std::string strFolder = strTarget;
    if (strFolder.empty() || strFolder.back() != '/')
        strFolder += '/';
    return m_pfnCompression && m_pfnCompression(strFolder.c_str()).bCompresses;
}

void CRunSession::Prepare(CBenchDoc& doc)
{
    m_pDoc = &doc;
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
}

const BenchRun& CRunSession::Begin(const std::string& strMinutes, IRunEvents* pEvents)
{
    BeginProgress(strMinutes);
    // What the worker reads: the settings as they are now, never the
    // document the window goes on showing.
    m_context.settings = RunSettingsOf(*m_pDoc, strMinutes);
    m_run = BenchRun{&m_context, &m_TestFile, pEvents, m_pRunClock};
    m_run.pWorkerFiles = &m_workerFiles;
    return m_run;
}

void CRunSession::Notify(const char* pszText, unsigned nBoxType)
{
    if (IsUnattended())
        WriteLog(*m_pDoc, pszText);
    else
        AfxMessageBox(pszText, nBoxType);
}

void CRunSession::AdjustToSectorSize(const std::string& strTarget)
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
    if (m_onFirstSize)
        m_onFirstSize(doc.iosize1);
    m_context.strLastMessage = SECTOR_NOTICE;
    Notify(SECTOR_NOTICE, MB_ICONINFORMATION);
}

void CRunSession::WarnOfCompression(const std::string& strTarget)
{
    // A file system that compresses what is written shrinks compressible test
    // data to almost nothing, so the user learns before the run that its
    // rates will be inflated; the run still happens.
    CBenchDoc& doc = *m_pDoc;
    const CompressionInfo compression = m_pfnCompression ? m_pfnCompression(strTarget.c_str()) : CompressionInfo{};
    doc.m_bTargetCompresses = compression.bCompresses;
    if (!compression.bCompresses || !WritesCompressibleData(doc))
        return;
    Notify(CompressionWarning(compression.strWhat).c_str(), MB_ICONWARNING);
}

void CRunSession::BeginProgress(const std::string& strMinutes)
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
        plan.nRunMinutes = std::max<long>(0, ParseRunMinutes(strMinutes));
    plan.nPhaseSeconds = RunPhaseSeconds(doc.phaseseconds);
    plan.nFileBytes = doc.filesize;
    plan.nFillStepBytes = nBuffer;
    CClock& progressClock = m_pProgressClock ? *m_pProgressClock : GetSystemClock();
    const int64_t nNowMs = ProgressNowMs();
    m_estimate.Begin(plan, nNowMs, progressClock.CalendarMilliseconds() - nNowMs);
    m_bProgressToTerminal = IsUnattended() && m_bPrintsLines && isatty(STDERR_FILENO) == 1;
    m_nPrintedPass = m_nPrintedPhase = -1;
    m_nPhaseBytesPerSecond = 0;
    m_bCounting = true;
    UpdateProgressText();
}

void CRunSession::Stop()
{
    g_bStopTest = true;
    m_TestFile.RequestCancel();
    m_workerFiles.RequestCancel();
    ClearProgressText();
}

void CRunSession::OnMeasuring()
{
    m_bMeasuring = true;
    m_estimate.OnMeasuring(ProgressNowMs());
    UpdateProgressText();
}

void CRunSession::OnStep()
{
    // Before measuring a step is a buffer of the fill, then a phase's end.
    if (m_estimate.IsMeasuring())
        m_estimate.OnPhaseEnd(ProgressNowMs(), std::exchange(m_nPhaseBytesPerSecond, 0));
    else
        m_estimate.OnFillStep(ProgressNowMs());
    UpdateProgressText();
}

void CRunSession::OnPosition(int32_t nPosition)
{
    // Each pass starts by setting the bar back.
    if (nPosition == 0 && m_estimate.IsMeasuring()) {
        m_estimate.OnPass(ProgressNowMs());
        UpdateProgressText();
    }
}

void CRunSession::OnBar(BarDirection direction, const RateEntry& row, RateUnit unit)
{
    ++m_nPhasesMeasured;
    // The step that follows ends the phase: its rate tells the time left.
    m_nPhaseBytesPerSecond = direction == BAR_READ ? row.readbps : row.writebps;
    // A size is done when its read phase is.
    if (direction == BAR_READ && IsUnattended() && m_bPrintsLines)
        PrintProgressLine(row, unit);
}

void CRunSession::PrintProgressLine(const RateEntry& row, RateUnit unit) const
{
    // A long run on a server shows its progress line by line, in the final
    // table's columns; the row is the worker's copy, not the document it
    // goes on writing.
    if (!row.label || !m_pDoc)
        return;
    std::fputs(FormatResultsRow(*m_pDoc, unit, row, m_reference).c_str(), stdout);
    std::fflush(stdout);
}

void CRunSession::PrintResults(RateUnit unit) const
{
    if (!m_pDoc || !m_bPrintsLines)
        return;
    std::fputs(FormatResultsReport(*m_pDoc, unit, m_reference).c_str(), stdout);
    std::fflush(stdout);
}

int64_t CRunSession::ProgressNowMs() const
{
    CClock& clock = m_pProgressClock ? *m_pProgressClock : GetSystemClock();
    const ClockReading now = clock.Now();
    return now.seconds * 1000 + now.milliseconds;
}

void CRunSession::UpdateProgressText()
{
    // A run that stops has nothing left to count.
    if (!m_bCounting)
        return;
    const RunProgress progress = m_estimate.At(ProgressNowMs());
    // A range the sector size emptied measures nothing: nothing to tell.
    m_strProgressText = progress.nSizes > 0 ? RunProgressText(progress) : std::string();
    if (m_onProgress)
        m_onProgress(m_strProgressText);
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

void CRunSession::ClearProgressText()
{
    m_bCounting = false;
    m_strProgressText.clear();
    if (m_onProgress)
        m_onProgress(m_strProgressText);
}

void CRunSession::Finish(bool bCancelled)
{
    // A run that measured ends here, before an unattended run saves: its
    // context gets the end time and the backend its requests went through,
    // which only the open test file knows.
    if (m_bMeasuring && m_pDoc) {
        m_pDoc->context.endTime = IsoTimeNow();
        if (const std::string strBackend = m_TestFile.IoBackendName(); !strBackend.empty())
            m_pDoc->context.ioBackend = strBackend;
    }
    m_bMeasuring = false;
    CloseFiles();
    KeepOrRestoreResults(bCancelled);
}

void CRunSession::RecordInHistory(bool bRecord)
{
    // A run that measured nothing has the results from before it back.
    if (!bRecord || !m_pDoc || m_nPhasesMeasured == 0 || HistoryOffByEnvironment())
        return;
    // What the form shows is what is kept, as a save would take it.
    if (m_pDoc->m_pfnUpdateFromForm)
        m_pDoc->m_pfnUpdateFromForm(*m_pDoc);
    const std::string strSaid = RecordRunInHistory(*m_pDoc, m_pDoc->TargetPath(), HistoryPath());
    // A library that could not take this run will not take the next either.
    if (strSaid.empty() || m_bHistoryFailureSaid)
        return;
    m_bHistoryFailureSaid = true;
    Notify(strSaid.c_str(), MB_ICONWARNING);
}

void CRunSession::KeepOrRestoreResults(bool bCancelled)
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

void CRunSession::SetPartial(int32_t nPartial)
{
    if (!m_pDoc)
        return;
    m_pDoc->partial = nPartial;
    // The caption says whether the results are partial.
    m_pDoc->SetTitle(m_pDoc->GetTitle());
}
