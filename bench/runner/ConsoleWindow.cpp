#include "ConsoleWindow.h"

#include "document/BenchDoc.h"
#include "engine/EngineGlobals.h"
#include "platform/base/MessageBox.h"

#include <algorithm>
#include <cinttypes>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int MAX_PRINTED_ERRORS = 20;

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
std::string InFlightText(const DeviceLoad& load)
{
    if (load.nInFlightHundredths < 0)
        return "-1";
    char sz[24];
    std::snprintf(sz, sizeof sz, "%d.%02d", load.nInFlightHundredths / 100, load.nInFlightHundredths % 100);
    return sz;
}

void PrintLoad(const DeviceLoad& load)
{
    if (load.nInFlightHundredths < 0)
        std::printf(" %9s %10s", "-", "-");
    else
        std::printf(" %9s %10" PRIu64, InFlightText(load).c_str(), load.nRequestBytes);
}

}

CConsoleWindow::CConsoleWindow(const CBenchDoc& doc, bool bMachine) : m_doc(doc), m_bMachine(bMachine) {}

void CConsoleWindow::Post(BenchMessage msg)
{
    switch (msg.kind) {
    case WM_BENCH_MESSAGEBOX:
        std::fflush(stdout);
        std::fprintf(stderr, "%s%s\n", msg.style == MB_ICONERROR ? "error: " : "", msg.text.c_str());
        if (msg.style == MB_ICONERROR)
            m_bFailed = true;
        break;
    case WM_BENCH_LOG:
        if (msg.hasText)
            std::printf("log: %s\n", msg.text.c_str());
        else
            PrintDataErrors();
        break;
    case WM_BENCH_SHOWERRORS:
        PrintDataErrors();
        break;
    case WM_BENCH_DRAWBAR: {
        const int nRow = m_doc.iosize1 + msg.slot;
        if (nRow < 0 || nRow >= NUM_TRANSFER_SIZES)
            break;
        if (m_phaseDevice)
            m_device[nRow][msg.direction == BAR_READ ? 1 : 0] = m_phaseDevice();
        if (m_bMachine)
            PrintPhase(nRow, msg.direction == BAR_READ);
        if (msg.direction == BAR_READ)
            PrintRow(nRow);
        break;
    }
    case WM_BENCH_INPROGRESS:
        if (m_onInProgress)
            m_onInProgress();
        m_nCpuMicroseconds = CpuMicroseconds();   // the fill is done: the first phase is next
        break;
    case WM_BENCH_ENDBENCHMARK:
        m_bFailed = true;
        m_bDone = true;
        break;
    case WM_BENCH_DONE:
        m_bDone = true;
        break;
    case WM_BENCH_COMMAND:
        if (msg.command == ID_APP_EXIT)
            m_bExit = true;
        break;
    default:
        // Progress, texts and chart drawing have no console form.
        break;
    }
}

void CConsoleWindow::PrintHeader() const
{
    if (!m_bMachine)
        std::printf("%8s %10s %14s %11s %14s %11s %9s %10s %9s %10s\n", "size", "bytes", "write B/s", "write IO/s",
                    "read B/s", "read IO/s", "w dev qd", "w dev req", "r dev qd", "r dev req");
}

void CConsoleWindow::PrintRow(int nRow) const
{
    const RateEntry& row = m_doc.rates[nRow];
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
        for (const DeviceLoad& load : m_device[nRow])
            PrintLoad(load);
        std::printf("\n");
    }
    std::fflush(stdout);
}

void CConsoleWindow::PrintPhase(int nRow, bool bRead)
{
    const int64_t nNow = CpuMicroseconds();
    const RateEntry& row = m_doc.rates[nRow];
    const DeviceLoad& load = m_device[nRow][bRead ? 1 : 0];
    std::printf("phase %" PRIu32 " %s %" PRId64 " %" PRIu32 " %d %s %" PRIu64 "\n", row.iosize,
                bRead ? "read" : "write", nNow - m_nCpuMicroseconds, m_phaseCount ? m_phaseCount(bRead) : 0u,
                static_cast<int>(bRead ? row.readdevice : row.writedevice), InFlightText(load).c_str(),
                load.nRequestBytes);
    std::fflush(stdout);
    m_nCpuMicroseconds = nNow;
}

void CConsoleWindow::PrintUnfinishedRows() const
{
    for (int i = 0; i < NUM_TRANSFER_SIZES; ++i)
        if (!m_bPrinted[i] && m_doc.rates[i].flags != 0)
            PrintRow(i);
}

void CConsoleWindow::PrintDataErrors() const
{
    std::printf("data errors: %d\n", g_nDataErrors);
    const int nShown = std::min(g_nDataErrors, MAX_PRINTED_ERRORS);
    for (int n = 0; n < nShown; ++n) {
        const DataErrorRecord& record = g_DataErrors[n];
        std::printf("  size %" PRIu32 " word %" PRIu32 ": expected 0x%08" PRIx32 ", read 0x%08" PRIx32 "\n",
                    record.dwTransferSize, record.dwBufferIndex, record.dwExpected, record.dwActual);
    }
}
