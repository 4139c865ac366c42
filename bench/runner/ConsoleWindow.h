#pragma once

#include "engine/RunEvents.h"

#include <cstdint>
#include <cstdio>
#include <functional>

class CBenchDoc;

// The benchmark window on a terminal: the run's events as lines. Notices go
// to standard error, each size's rates to standard output as soon as its
// read phase is measured, data errors to standard output as a list. The
// rates go into the runner's document, which no window shows.
class CConsoleWindow final : public IRunEvents
{
public:
    CConsoleWindow(CBenchDoc& doc, bool bMachine);
    void Emit(RunEvent event) override;
    // Called when measuring begins, after the test file is ready.
    void SetOnInProgress(std::function<void()> onInProgress) { m_onInProgress = std::move(onInProgress); }

    // The header of the table (not in machine form).
    void PrintHeader() const;
    // One row's rates, with "-" for a value not measured.
    void PrintRow(int nRow) const;
    // Rows whose read phase never ran (a stop or an error) but that hold a
    // write result, so no measured value goes unprinted.
    void PrintUnfinishedRows() const;

    bool Done() const { return m_bDone; }
    bool Failed() const { return m_bFailed; }

private:
    void OnPhaseMeasured(const PhaseMeasured& phase);
    void OnNotice(const Notice& notice);
    void OnDataErrors(const DataErrors& errors) const;
    // Machine form: "phase BYTES write|read CPU_US REQUESTS DEVICE_SHARE
    // DEVICE_IN_FLIGHT DEVICE_REQUEST_BYTES MEAN_NS P50_NS P99_NS P999_NS
    // MAX_NS WORKER_CPU_PERCENT LONGEST_GAP_NS" (in flight with two
    // decimals, -1 and 0 where not measured; latencies 0 where requests were
    // not timed), the process's user + system CPU since the last phase boundary (the
    // start of measuring, then each phase's end), so a phase's own cost;
    // phases sleep until they start, so the gap between them costs next to
    // nothing.
    void PrintPhase(int nRow, bool bRead, uint32_t nRequests);

    CBenchDoc& m_doc;
    std::function<void()> m_onInProgress;
    int64_t m_nCpuMicroseconds = 0;   // at the last phase boundary
    bool m_bMachine;
    mutable bool m_bPrinted[21] = {};
    bool m_bDone = false;
    bool m_bFailed = false;
};
