#pragma once

#include <cstdint>

class CClock;
class CRunContext;
class CTestFile;
class IRunEvents;

// Everything the worker needs, prepared on the window's thread at Start, so
// the worker never reads a control or the live document.
struct BenchRun
{
    CRunContext* pContext = nullptr;   // the settings snapshot and the run's state
    CTestFile* pTestFile = nullptr;    // reset by Start, closed by the window after the run
    IRunEvents* pEvents = nullptr;     // receives every event of the run, in order
    CClock* pClock = nullptr;          // null: the system clock
};

// The run, on the worker thread: opens and fills the test file, times a
// write and a read phase per transfer size of the settings' range and
// reports each result and the run's end as events. 0 after a run, 1 when
// the test file could not be opened.
uint32_t BenchmarkThread(const BenchRun& run);
