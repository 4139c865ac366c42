#pragma once

#include "document/Rates.h"
#include "engine/BenchPhase.h"
#include "engine/EngineGlobals.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// What the worker reports of a run, in the order it happens. It says what
// was measured and what went wrong, never how to show it: the shells (the
// window, the console runner) turn events into controls, units, boxes, log
// lines and commands.

// One buffer of the fill written: the test file is being prepared.
struct FillProgress
{
};

// The test file is ready: measuring begins.
struct RunPrepared
{
};

// A sweep over the sizes begins: nothing of it is measured yet.
struct SweepStarted
{
};

// A phase ran its time: its rates, for table row nRow (the nSlot-th row of
// the sweep).
struct PhaseMeasured
{
    int32_t nRow = 0;
    int32_t nSlot = 0;
    BarDirection direction = BAR_WRITE;
    PhaseRates rates;
};

// A phase ended without time to measure: nothing to store, the run goes on.
struct PhaseUnmeasured
{
    int32_t nRow = 0;
    int32_t nSlot = 0;
    BarDirection direction = BAR_WRITE;
};

// A verifying run's verdict on its data, once its sweeps are over and no
// request failed: the errors found (none: the data came back as written).
struct DataErrors
{
    std::vector<DataErrorRecord> records;
    // Beside each record, the byte of the test file at which its word lay.
    std::vector<uint64_t> offsets;
    // Every differing word, including those past the list's end, and the
    // reads that brought them.
    uint64_t nCounted = 0;
    uint64_t nReads = 0;
};

enum class NoticeSeverity
{
    Information,
    Error,
};

// Something the user must learn: a failure of the test file or of a request.
struct Notice
{
    NoticeSeverity severity = NoticeSeverity::Error;
    std::string text;
};

enum class RunOutcome
{
    OpenFailed,          // the test file could not be prepared (a notice said why); nothing ran
    StoppedPreparing,    // stopped while the file was filled; nothing was measured
    Completed,           // every phase ran, no request failed, no data error
    StoppedByUser,       // stopped during the sweeps
    StoppedOnDataErrors, // a continuous verifying run found data errors
    EndedWithErrors,     // a request failed, or a single sweep found data errors
};

// The run is over: the last event of a run.
struct RunEnded
{
    RunOutcome outcome = RunOutcome::Completed;
};

using RunEvent =
    std::variant<FillProgress, RunPrepared, SweepStarted, PhaseMeasured, PhaseUnmeasured, DataErrors, Notice, RunEnded>;

// Where the worker's events go. Emit is called on the worker's thread and
// must not wait for another thread: the window posts, tests record, the
// console runner prints.
class IRunEvents
{
public:
    virtual ~IRunEvents() = default;
    virtual void Emit(RunEvent event) = 0;
};

// Whether a run with this outcome measured anything, so that its results
// replace the document's.
constexpr bool MeasuredAnything(RunOutcome outcome)
{
    return outcome != RunOutcome::OpenFailed && outcome != RunOutcome::StoppedPreparing;
}
