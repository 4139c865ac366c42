#pragma once

#include "engine/BenchMessages.h"
#include "platform/storage/BlockDevices.h"

#include <cstdint>
#include <cstdio>
#include <functional>

class CBenchDoc;

// The benchmark window on a terminal: notices and errors go to standard
// error, log lines to standard output, and each size's rates are printed as
// soon as its read result is published.
class CConsoleWindow final : public IBenchWindow
{
public:
    CConsoleWindow(const CBenchDoc& doc, bool bMachine);
    void Post(BenchMessage msg) override;
    // Called when measuring begins, after the test file is ready.
    void SetOnInProgress(std::function<void()> onInProgress) { m_onInProgress = std::move(onInProgress); }
    // The requests the phase just published issued (bRead: the read phase),
    // for the machine form's phase lines; without it they print as 0.
    void SetPhaseCount(std::function<uint32_t(bool bRead)> phaseCount) { m_phaseCount = std::move(phaseCount); }
    // The devices' load in the phase just published; without it nothing is
    // measured.
    void SetPhaseDevice(std::function<DeviceLoad()> phaseDevice) { m_phaseDevice = std::move(phaseDevice); }

    // The header of the table (not in machine form).
    void PrintHeader() const;
    // One row's rates, with "-" for a value not measured.
    void PrintRow(int nRow) const;
    // Rows whose read phase never ran (a stop or an error) but that hold a
    // write result, so no measured value goes unprinted.
    void PrintUnfinishedRows() const;

    bool Done() const { return m_bDone; }
    bool ExitRequested() const { return m_bExit; }
    bool Failed() const { return m_bFailed; }

private:
    void PrintDataErrors() const;
    // Machine form: "phase BYTES write|read CPU_US REQUESTS DEVICE_SHARE
    // DEVICE_IN_FLIGHT DEVICE_REQUEST_BYTES" (in flight with two decimals,
    // -1 and 0 where not measured),
    // the process's user + system CPU since the last phase boundary (the
    // start of measuring, then each publish), so a phase's own cost; phases
    // sleep until they start, so the gap between them costs next to nothing.
    void PrintPhase(int nRow, bool bRead);

    const CBenchDoc& m_doc;
    std::function<void()> m_onInProgress;
    std::function<uint32_t(bool)> m_phaseCount;
    std::function<DeviceLoad()> m_phaseDevice;
    DeviceLoad m_device[21][2];   // per row, write then read
    int64_t m_nCpuMicroseconds = 0;   // at the last phase boundary
    bool m_bMachine;
    mutable bool m_bPrinted[21] = {};
    bool m_bDone = false;
    bool m_bExit = false;
    bool m_bFailed = false;
};
