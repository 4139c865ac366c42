#pragma once

#include "document/DataCheck.h"
#include "document/PhaseDetail.h"
#include "document/PhaseLength.h"

#include <cstdint>
#include <vector>

class CClock;
class CRunContext;
class CTestFile;
class CWorkerCrew;
class IPhaseGroup;
class IRunEvents;

// How a timed phase ended.
enum class PhaseResult
{
    Measured,   // ran its whole seconds; the rates are valid
    Stopped,    // the stop flag ended it early; nothing to store
    IoError,    // a request failed; the error text has been posted
    NoTime,     // the clock showed no elapsed time; no rate can be computed
};

struct PhaseRates
{
    uint64_t nBytesPerSecond = 0;
    uint64_t nIoPerSecond = 0;
    uint64_t nBytes = 0;   // bytes counted in the phase
    uint32_t nCount = 0;   // requests counted in the phase
    uint64_t nElapsedHundredths = 0;
    // The bytes the devices below the file system transferred in the
    // phase's direction, as a whole percentage of nBytes; -1 where no
    // device could be read (tmpfs, network and FUSE file systems).
    int32_t nDeviceShare = -1;
    // Latency, course, the devices' queue and the worker's CPU.
    PhaseDetail detail;
    // What comparing a verifying read phase's data found (set by the run
    // from its context); not checked otherwise.
    DataCheck check;
};

// How often the clock is read: once per this many requests.
constexpr uint32_t CLOCK_CHECKPOINT = 1000;

// The workers a phase runs on: each its test file and its run state, the
// first being the run's own; the crew runs them at once (null: one worker).
struct PhaseCrew
{
    std::vector<CTestFile*> files;
    std::vector<CRunContext*> contexts;
    CWorkerCrew* pCrew = nullptr;
    // The other processes the phase is measured with (null: none): the
    // phase starts at their barrier and its rates are the whole group's.
    IPhaseGroup* pGroup = nullptr;
};

// The phase on every worker of crew at once, from one start: the rate is
// all their bytes over the time from that start to the last worker's end,
// the latency that of all their requests, and each worker's own rate is
// kept beside it. With more than one worker the clock must be safe to read
// from several threads.
PhaseResult RunPhase(const PhaseCrew& crew, IRunEvents& events, CClock& clock, bool bRead, PhaseRates& rates);

// One write phase (bRead false) or read phase of the context's transfer
// size per request over the file size of its settings: passes from offset 0
// until the run's phase length in whole seconds of the clock has gone, a stop, or an I/O error,
// which is reported as a notice.
PhaseResult RunPhase(CTestFile& file, CRunContext& context, IRunEvents& events, CClock& clock, bool bRead,
                     PhaseRates& rates);
