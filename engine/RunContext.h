#pragma once

#include "document/AccessOrder.h"
#include "document/BenchTables.h"
#include "document/DataCheck.h"
#include "document/PhaseLength.h"
#include "document/Rates.h"
#include "document/WorkerCount.h"
#include "engine/EngineGlobals.h"
#include "engine/PhaseRecorder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CBenchDoc;

// What a run measures, copied from the document on the window's thread at
// Start: the worker reads this and never the live document, which the
// window goes on showing (and writing the results into) meanwhile.
struct RunSettings
{
    uint64_t nFileSize = 0;
    uint16_t nQueueDepth = 1;
    int64_t nPattern = 0;
    bool bDirectIo = false;
    bool bWriteThrough = false;
    bool bVerify = false;
    bool bContinuous = false;   // sweeps repeat while verifying, for nRunMinutes
    long nRunMinutes = 0;
    RowRange rows;              // the rows measured, first to last
    // Whole seconds of the clock each phase lasts (RunPhaseSeconds of the
    // document's setting).
    int64_t nPhaseSeconds = DEFAULT_PHASE_SECONDS;
    // Workers measuring at once, each with its own test file and queue.
    uint32_t nWorkers = DEFAULT_WORKERS;
    // Whether requests are timed (latency, the phase's course); off only
    // where the cost of timing itself is measured.
    bool bTimeRequests = true;
    // The order the phases walk the test file in, and a random order's seed.
    AccessOrder access = AccessOrder::Sequential;
    uint32_t nAccessSeed = DEFAULT_ACCESS_SEED;
    // Per row of the table: the transfer size and its label.
    std::array<uint32_t, NUM_TRANSFER_SIZES> aSizes{};
    std::array<const char*, NUM_TRANSFER_SIZES> aLabels{};
};

// The settings of a run of doc, with the minutes a continuous run lasts as
// typed (read only where the run repeats).
RunSettings RunSettingsOf(const CBenchDoc& doc, const std::string& strMinutes);

// The run's minutes as typed: optional blanks, sign and digits; anything else 0.
long ParseRunMinutes(const std::string& strMinutes);

// The state of one run, shared by its worker, its phases and its test file,
// so that nothing of a run lives in the process beside it.
class CRunContext
{
public:
    RunSettings settings;
    std::string strTestFile;      // where the test file is created
    uint32_t dwTransferSize = 0;  // of the phase under way
    // The last failure text shown (or logged) for the run; empty: none.
    std::string strLastMessage;
    // What the requests of the phase under way did.
    CPhaseRecorder recorder;
    // Where a window follows the phase under way; null: nowhere. Owned by
    // the window, which outlives the run.
    CLiveCourse* pLiveCourse = nullptr;

    // Data-integrity errors found so far, at most MAX_DATA_ERRORS.
    const std::vector<DataErrorRecord>& DataErrors() const { return m_dataErrors; }
    // Beside each record: the byte of the test file at which its word lay.
    const std::vector<uint64_t>& DataErrorOffsets() const { return m_dataErrorOffsets; }
    int32_t DataErrorCount() const { return static_cast<int32_t>(m_dataErrors.size()); }
    bool DataErrorsFull() const { return m_dataErrors.size() >= MAX_DATA_ERRORS; }
    // False, and nothing kept, once the list is full.
    bool RecordDataError(const DataErrorRecord& record, uint64_t nFileOffset = 0);
    // Every differing word of the sweep, kept in the list or not, and the
    // reads that brought them.
    uint64_t DataErrorsCounted() const { return m_nErrorsCounted; }
    uint64_t ReadsWithErrors() const { return m_nReadsWithErrors; }
    // One compared read found nErrors differing words, the first at
    // nFirstOffset: counted for the sweep and the phase under way.
    void CountDataErrors(uint64_t nErrors, uint64_t nFirstOffset);
    // The phase under way starts comparing; what it found so far.
    void StartPhaseCheck() { m_phaseCheck = DataCheck{0, 0}; }
    const DataCheck& PhaseCheck() const { return m_phaseCheck; }
    // What a group of processes found together in the phase.
    void SetPhaseCheck(const DataCheck& check) { m_phaseCheck = check; }
    void ClearDataErrors();
    // Takes over what another worker's state found comparing data (its
    // records as far as the list has room, its counts, its phase's check),
    // which then holds none.
    void Absorb(CRunContext& other);

private:
    std::vector<DataErrorRecord> m_dataErrors;
    std::vector<uint64_t> m_dataErrorOffsets;
    uint64_t m_nErrorsCounted = 0;
    uint64_t m_nReadsWithErrors = 0;
    DataCheck m_phaseCheck;
};
