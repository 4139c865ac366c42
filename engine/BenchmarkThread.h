#pragma once

#include <cstdint>

class CClock;
class CRunContext;
class CTestFile;
class CWorkerFiles;
class IPhaseGroup;
class IRunEvents;

// Everything the worker needs, prepared on the window's thread at Start, so
// the worker never reads a control or the live document.
struct BenchRun
{
    CRunContext* pContext = nullptr;   // the settings snapshot and the run's state
    CTestFile* pTestFile = nullptr;    // reset by Start, closed by the window after the run
    IRunEvents* pEvents = nullptr;     // receives every event of the run, in order
    CClock* pClock = nullptr;          // null: the system clock
    // The further workers of a run with more than one (the settings say how
    // many), made by the run; the caller cancels them with the first
    // worker's file. Null: the run makes its own, which only the stop flag
    // stops.
    CWorkerFiles* pWorkerFiles = nullptr;
    // The other processes the run is measured with, as one run (the ranks
    // of an MPI job); null: this process alone.
    IPhaseGroup* pGroup = nullptr;
};

// The run, on the worker thread: opens and fills the test file (one per
// worker), times a write and a read phase per transfer size of the
// settings' range and reports each result and the run's end as events. 0
// after a run, 1 when a test file could not be opened.
uint32_t BenchmarkThread(const BenchRun& run);
