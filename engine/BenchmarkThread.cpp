#include "engine/BenchmarkThread.h"

#include "document/BenchDoc.h"
#include "document/Evidence.h"
#include "engine/BenchMessages.h"
#include "engine/BenchPhase.h"
#include "engine/EngineGlobals.h"
#include "engine/TestFile.h"
#include "engine/TestFileSpace.h"
#include "platform/base/Clock.h"
#include "platform/base/ControlIds.h"
#include "platform/base/MessageBox.h"
#include "util/CommandLineOptions.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The empty table and chart every sweep starts from.
void ClearResults(CBenchDoc& doc, IBenchWindow& window)
{
    g_nDataErrors = 0;
    doc.maxbps = 0;
    doc.maxiops = 0;
    window.PostProgress(0);
    doc.ResetRates();
    window.PostSignal(WM_BENCH_REDRAWCHART);
    for (int32_t k = 0; k < NUM_TRANSFER_SIZES; ++k) {
        window.PostText(IDC_TABLE_SIZE + k, "");
        window.PostText(IDC_TABLE_WRITE + k, "");
        window.PostText(IDC_TABLE_READ + k, "");
    }
}

// Stores one phase's rates in row i (shown as table row k) and has the
// window show them. The scale is fitted against the maxima before they rise.
void Publish(const BenchRun& run, int32_t i, int32_t k, bool bRead, const PhaseRates& rates)
{
    CBenchDoc& doc = *run.pDoc;
    IBenchWindow& window = *run.pWindow;
    RateEntry& row = doc.rates[i];
    if (bRead) {
        row.readbps = rates.nBytesPerSecond;
        row.readiops = rates.nIoPerSecond;
        row.readdevice = static_cast<int16_t>(rates.nDeviceShare);
        row.flags |= RATE_READBPS | RATE_READIOPS;
    } else {
        row.writebps = rates.nBytesPerSecond;
        row.writeiops = rates.nIoPerSecond;
        row.writedevice = static_cast<int16_t>(rates.nDeviceShare);
        row.flags |= RATE_WRITEBPS | RATE_WRITEIOPS;
        window.PostText(IDC_TABLE_SIZE + k, row.label);
    }

    const BarDirection direction = bRead ? BAR_READ : BAR_WRITE;
    const uint64_t v = RateOf(row, run.unit, direction);
    window.PostFitScale(k, v, MaximumOf(doc, run.unit));
    window.PostDrawBar(direction, k, v, row);
    doc.maxiops = std::max(doc.maxiops, rates.nIoPerSecond);
    doc.maxbps = std::max(doc.maxbps, rates.nBytesPerSecond);
    window.PostStep();
}

// One phase and its publishing. False when the sweep must end here.
bool MeasureAndPublish(const BenchRun& run, CClock& clock, int32_t i, int32_t k, bool bRead, bool& bIoError)
{
    PhaseRates rates;
    const PhaseSpec spec{.bRead = bRead, .nFileSize = run.pDoc->filesize, .nSeconds = run.nPhaseSeconds};
    const PhaseResult result = RunPhase(*run.pTestFile, *run.pWindow, clock, spec, rates);
    if (result == PhaseResult::IoError)
        bIoError = true;
    if (result == PhaseResult::IoError || g_bStopTest.load())
        return false;
    if (result == PhaseResult::Measured)
        Publish(run, i, k, bRead, rates);
    else
        run.pWindow->PostStep();   // no time measured: nothing stored, the progress still moves on
    return true;
}

}

long ParseRunMinutes(const std::string& strMinutes)
{
    // strtol rather than atol: the same reading, but an out-of-range number
    // clamps instead of being undefined.
    return std::strtol(strMinutes.c_str(), nullptr, 10);
}

uint32_t BenchmarkThread(const BenchRun& run)
{
    CBenchDoc& doc = *run.pDoc;
    CTestFile& file = *run.pTestFile;
    IBenchWindow& window = *run.pWindow;
    CClock& clock = run.pClock ? *run.pClock : GetSystemClock();
    const bool bUnattended = IsUnattended();

    const uint32_t nBufferSize = doc.filesize < MAX_BUFFER_SIZE ? static_cast<uint32_t>(doc.filesize) : MAX_BUFFER_SIZE;
    // The buffers hold a region per request in flight for the largest size
    // the run measures, not more.
    uint32_t nLargestRequest = 0;
    const RowRange measured = MeasuredRows(doc);
    uint32_t aSizes[NUM_TRANSFER_SIZES] = {};
    int nSizes = 0;
    for (int32_t i = measured.first; i <= measured.last; ++i) {
        nLargestRequest = std::max(nLargestRequest, doc.rates[i].iosize);
        aSizes[nSizes++] = doc.rates[i].iosize;
    }
    if (!file.Open(&window, {.pszPath = g_szTestFile.c_str(),
                             .nFileSize = doc.filesize,
                             .nBufferSize = nBufferSize,
                             .nLargestRequest = nLargestRequest,
                             .nQueueDepth = doc.queuedepth,
                             .nPattern = doc.pattern,
                             .bDirectIo = doc.directio != 0,
                             .bWriteThrough = doc.bypasswritecache != 0,
                             .bVerify = doc.verifydata != 0,
                             .nWriteExtent = RunWriteExtent(doc.filesize, nBufferSize, aSizes, nSizes)})) {
        if (bUnattended) {
            // Nothing is saved: the run never started.
            if (g_pszLastMessage)
                window.PostLog(g_pszLastMessage);
            window.PostCommand(ID_APP_EXIT);
        } else {
            window.PostSignal(WM_BENCH_ENDBENCHMARK);   // Open has posted its box already
        }
        return 1;
    }
    if (g_bStopTest.load() || file.Cancelled()) {
        // Stopped while the file was filled: nothing was measured, so an
        // unattended run keeps the results its file already holds.
        if (bUnattended) {
            window.PostLog("Testing stopped by user.");
            window.PostCommand(ID_APP_EXIT);
        } else {
            window.PostSignal(WM_BENCH_ENDBENCHMARK);
        }
        return 0;
    }

    window.PostSignal(WM_BENCH_INPROGRESS);

    long nRunMinutes = 0;
    bool bIoError = false;
    const bool bContinuous = doc.verifydata && doc.continuousio;
    if (bContinuous) {
        doc.ioruntime = run.strMinutes;
        nRunMinutes = ParseRunMinutes(run.strMinutes);
    }

    const int64_t nRunStart = clock.CalendarSeconds();
    for (;;) {
        ClearResults(doc, window);
        const RowRange rows = MeasuredRows(doc);
        for (int32_t i = rows.first, k = 0; i <= rows.last; ++i, ++k) {
            g_dwTransferSize = doc.rates[i].iosize;
            if (!MeasureAndPublish(run, clock, i, k, false, bIoError))
                break;
            if (!MeasureAndPublish(run, clock, i, k, true, bIoError))
                break;
        }

        const int64_t nMinutes = (clock.CalendarSeconds() - nRunStart) / 60;
        if (doc.verifydata && file.GetError() == 0 && bUnattended && g_nDataErrors != 0)
            window.PostLog(nullptr);   // the error list goes to the log

        if (!(bContinuous && nMinutes < nRunMinutes && !g_bStopTest.load() && !bIoError && g_nDataErrors == 0))
            break;
    }

    if (doc.verifydata && file.GetError() == 0 && !bUnattended) {
        if (g_nDataErrors != 0) {
            if (doc.continuousio)
                window.PostMessageBox("Testing stopped due to error detection.", MB_ICONINFORMATION);
            window.PostSignal(WM_BENCH_SHOWERRORS);
        } else {
            window.PostMessageBox("No errors detected.", MB_ICONINFORMATION);
        }
    }

    if (bUnattended) {
        // What the device counters say about the rates, before the verdict.
        if (const std::string strEvidence = EvidenceSentence(doc); !strEvidence.empty())
            window.PostLog(strEvidence.c_str());
        if (g_bStopTest.load())
            window.PostLog("Testing stopped by user.");
        else if (g_nDataErrors == 0 && file.GetError() == 0)
            window.PostLog("Testing completed sucessfully.");
        else if (doc.verifydata && doc.continuousio && g_nDataErrors != 0)
            window.PostLog("Testing stopped by Tarnwick due to error detection.");
    }

    doc.SetModifiedFlag(true);

    if (bUnattended) {
        window.PostCommand(ID_FILE_SAVE);
        window.PostCommand(ID_APP_EXIT);
    } else {
        window.PostSignal(WM_BENCH_DONE);
    }
    return 0;
}
