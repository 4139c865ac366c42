#pragma once

#include "document/Rates.h"
#include "engine/RunEvents.h"

#include <cstdint>
#include <string>
#include <vector>

class CBenchDoc;
struct RateEntry;

// The columns of the results table a run writes.
enum class TableColumn
{
    Size,
    Write,
    Read,
};

// What a run's events become in a window: its table, chart, progress bar,
// boxes, run log and end. The window implements it over its widgets; tests
// record it.
// One phase's rates into the row of its size, in its direction, with the
// flags that say they were measured: what every shell keeps of a phase.
void StorePhaseRates(RateEntry& row, BarDirection direction, const PhaseRates& rates);

class IRunShell
{
public:
    virtual void StepProgress() = 0;
    virtual void SetProgress(int32_t nPosition) = 0;
    // The measuring stage begins: the test file is ready.
    virtual void ShowInProgress() = 0;
    // An empty chart, repainted, that then draws what DrawBar gives it.
    virtual void RedrawChart() = 0;
    virtual void SetTableText(TableColumn column, int32_t nSlot, const std::string& strText) = 0;
    // The scale fitted to nValue against the document's maximum nDocMax as
    // it stood before nValue was stored.
    virtual void FitScale(uint64_t nValue, uint64_t nDocMax) = 0;
    // One bar and its table text; row is the document's row it came from.
    virtual void DrawBar(BarDirection direction, int32_t nSlot, uint64_t nValue, const RateEntry& row) = 0;
    virtual void ShowBox(const std::string& strText, NoticeSeverity severity) = 0;
    virtual void LogLine(const std::string& strText) = 0;
    virtual void LogErrors(const DataErrors& errors) = 0;
    // "Data Integrity Errors", with the run's errors.
    virtual void ShowErrors(const DataErrors& errors) = 0;
    // A run in the window is over (bMeasured: it got to its phases).
    virtual void RunOver(bool bMeasured) = 0;
    // An unattended run is over: the program saves what it measured when
    // bSave, and ends.
    virtual void UnattendedRunOver(bool bSave) = 0;

protected:
    ~IRunShell() = default;
};

// Turns a run's events into what the window shows, on the window's thread,
// in the order they came: the rates go into the document here (the worker
// never writes it), the values in the unit shown go to the chart and table,
// notices become boxes or, in an unattended run, log lines, and the run's
// outcome its closing lines and its end.
class CRunPresenter
{
public:
    explicit CRunPresenter(IRunShell& shell) : m_shell(shell) {}

    // Taken at Start: the document shown (it gets the results), the unit
    // shown, whether the run is unattended, and the minutes typed for a
    // continuous run (kept in the document). Events before the first Begin
    // are dropped.
    void Begin(CBenchDoc& doc, RateUnit unit, bool bUnattended, std::string strMinutes);
    void Present(const RunEvent& event);

private:
    void OnSweepStarted();
    void OnPhaseMeasured(const PhaseMeasured& phase);
    void OnDataErrors(const DataErrors& errors);
    void OnNotice(const Notice& notice);
    void OnRunEnded(const RunEnded& ended);
    // The closing lines of an unattended run that measured.
    void LogVerdict(RunOutcome outcome);

    CBenchDoc* m_pDoc = nullptr;
    IRunShell& m_shell;
    RateUnit m_unit = UNITS_DECIMAL;
    bool m_bUnattended = false;
    std::string m_strMinutes;
};
