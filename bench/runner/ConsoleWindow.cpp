/*
 * Turns run events into console output and into the document's rate rows. Emit sends each event to
 * its handler: a measured phase is stored into its row of m_doc first, then printed from there, as
 * a "phase" line in machine mode and, once the read phase arrives, as the whole row. Notices and
 * data errors go to standard error or output, and error notices or a run that measured nothing set
 * m_bFailed, while RunEnded sets m_bDone. PrintHeader belongs before the first row in table mode,
 * and PrintUnfinishedRows after the run, for rows with rates whose read phase never came.
 */
#include "ConsoleWindow.h"

#include "document/BenchDoc.h"
#include "report/RunPresenter.h"

#include <algorithm>
#include <cinttypes>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int MAX_PRINTED_ERRORS = 20;

// Right-aligns the value in nWidth columns after one space, or a lone "-" when the flag says it
// was not measured.
void PrintValue(bool bValid, uint64_t nValue, int nWidth)
{
    if (bValid)
        std::printf(" %*" PRIu64, nWidth, nValue);
    else
        std::printf(" %*s", nWidth, "-");
}

// User + system CPU of the whole process, all its threads included.
int64_t CpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (static_cast<int64_t>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

// Hundredths as a decimal; -1 where not measured.
std::string InFlightText(const PhaseDetail& detail)
{
    // Splits hundredths into whole and fraction, so 1234 gives "12.34" and 5 gives "0.05"; the
    // machine lines print "-1" where the table prints "-".
    const int32_t n = detail.nDeviceInFlightHundredths;
    if (n < 0)
        return "-1";
    char sz[24];
    std::snprintf(sz, sizeof sz, "%d.%02d", n / 100, n % 100);
    return sz;
}

void PrintLoad(const PhaseDetail& detail)
{
    if (detail.nDeviceInFlightHundredths < 0)
        std::printf(" %9s %10s", "-", "-");
    else
        std::printf(" %9s %10" PRIu64, InFlightText(detail).c_str(), detail.nDeviceRequestBytes);
}

}

CConsoleWindow::CConsoleWindow(CBenchDoc& doc, bool bMachine) : m_doc(doc), m_bMachine(bMachine) {}

void CConsoleWindow::Emit(RunEvent event)
{
    if (const auto* pPhase = std::get_if<PhaseMeasured>(&event)) {
        OnPhaseMeasured(*pPhase);
    } else if (const auto* pNotice = std::get_if<Notice>(&event)) {
        OnNotice(*pNotice);
    } else if (const auto* pErrors = std::get_if<DataErrors>(&event)) {
        OnDataErrors(*pErrors);
    } else if (std::holds_alternative<RunPrepared>(event)) {
        if (m_onInProgress)
            m_onInProgress();
        // Starting the CPU count here keeps the fill's CPU out of the first phase's figure in
        // PrintPhase.
        m_nCpuMicroseconds = CpuMicroseconds();   // the fill is done: the first phase is next
    } else if (const auto* pEnded = std::get_if<RunEnded>(&event)) {
        // A run that never got to its phases failed as a run.
        if (!MeasuredAnything(pEnded->outcome))
            m_bFailed = true;
        m_bDone = true;
    }
    // Progress, a sweep's start and a phase without time have no console form.
}

void CConsoleWindow::OnPhaseMeasured(const PhaseMeasured& phase)
{
    // A row outside the table is dropped before m_doc.rates is indexed.
    if (phase.nRow < 0 || phase.nRow >= NUM_TRANSFER_SIZES)
        return;
    RateEntry& row = m_doc.rates[phase.nRow];
    const PhaseRates& rates = phase.rates;
    const bool bRead = phase.direction == BAR_READ;
    // Stored before printing, because PrintPhase and PrintRow read the values back from
    // m_doc.rates, not from the event.
    StorePhaseRates(row, phase.direction, rates);
    if (m_bMachine)
        PrintPhase(phase.nRow, bRead, rates.nCount);
    // The row is printed when its read phase arrives; rows that never get one are left to
    // PrintUnfinishedRows.
    if (bRead)
        PrintRow(phase.nRow);
}

void CConsoleWindow::OnNotice(const Notice& notice)
{
    // Flushing standard output first keeps rows already printed ahead of the message when both
    // streams reach one terminal.
    std::fflush(stdout);
    const bool bError = notice.severity == NoticeSeverity::Error;
    std::fprintf(stderr, "%s%s\n", bError ? "error: " : "", notice.text.c_str());
    if (bError)
        m_bFailed = true;
}

void CConsoleWindow::OnDataErrors(const DataErrors& errors) const
{
    if (errors.records.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "No errors detected.\n");
        return;
    }
    std::printf("data errors: %d\n", static_cast<int>(errors.records.size()));
    // The printed count covers every record, but only the first MAX_PRINTED_ERRORS are listed.
    const size_t nShown = std::min<size_t>(errors.records.size(), MAX_PRINTED_ERRORS);
    for (size_t n = 0; n < nShown; ++n) {
        const DataErrorRecord& record = errors.records[n];
        std::printf("  size %" PRIu32 " word %" PRIu32 ": expected 0x%08" PRIx32 ", read 0x%08" PRIx32 "\n",
                    record.dwTransferSize, record.dwBufferIndex, record.dwExpected, record.dwActual);
    }
}

void CConsoleWindow::PrintHeader() const
{
    if (!m_bMachine)
        std::printf("%8s %10s %14s %11s %14s %11s %9s %10s %9s %10s %10s %10s\n", "size", "bytes", "write B/s",
                    "write IO/s", "read B/s", "read IO/s", "w dev qd", "w dev req", "r dev qd", "r dev req",
                    "w p99 us", "r p99 us");
}

void CConsoleWindow::PrintRow(int nRow) const
{
    const RateEntry& row = m_doc.rates[nRow];
    // Marked so that PrintUnfinishedRows does not print this row a second time.
    m_bPrinted[nRow] = true;
    if (m_bMachine) {
        std::printf("rate %" PRIu32 " %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", row.iosize, row.writebps,
                    row.writeiops, row.readbps, row.readiops);
    } else {
        std::printf("%8s %10" PRIu32, row.label, row.iosize);
        PrintValue(row.flags & RATE_WRITEBPS, row.writebps, 14);
        PrintValue(row.flags & RATE_WRITEIOPS, row.writeiops, 11);
        PrintValue(row.flags & RATE_READBPS, row.readbps, 14);
        PrintValue(row.flags & RATE_READIOPS, row.readiops, 11);
        for (const PhaseDetail* pDetail : {&row.writephase, &row.readphase})
            PrintLoad(*pDetail);
        for (const PhaseDetail* pDetail : {&row.writephase, &row.readphase})
            PrintValue(pDetail->latency.IsMeasured(), pDetail->latency.nP99Ns / 1000, 10);
        std::printf("\n");
    }
    std::fflush(stdout);
}

void CConsoleWindow::PrintPhase(int nRow, bool bRead, uint32_t nRequests)
{
    // CPU used since the previous phase line or since RunPrepared, counting every thread of the
    // process, so each line carries only its own phase's share.
    const int64_t nNow = CpuMicroseconds();
    const RateEntry& row = m_doc.rates[nRow];
    const PhaseDetail& detail = bRead ? row.readphase : row.writephase;
    const LatencySummary& latency = detail.latency;
    std::printf("phase %" PRIu32 " %s %" PRId64 " %" PRIu32 " %d %s %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64
                " %" PRIu64 " %" PRIu64 " %d %" PRId64 "\n",
                row.iosize, bRead ? "read" : "write", nNow - m_nCpuMicroseconds, nRequests,
                static_cast<int>(bRead ? row.readdevice : row.writedevice), InFlightText(detail).c_str(),
                detail.nDeviceRequestBytes, latency.nMeanNs, latency.nP50Ns, latency.nP99Ns, latency.nP999Ns,
                latency.nMaxNs, detail.nCpuPercent, detail.nLongestGapNs);
    std::fflush(stdout);
    m_nCpuMicroseconds = nNow;
}

void CConsoleWindow::PrintUnfinishedRows() const
{
    // A row counts as unfinished when some rate flag is set but it was never printed.
    for (int i = 0; i < NUM_TRANSFER_SIZES; ++i)
        if (!m_bPrinted[i] && m_doc.rates[i].flags != 0)
            PrintRow(i);
}
