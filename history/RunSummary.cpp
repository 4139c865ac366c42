/*
 * Condenses a document's measured rates into the library's run row and a list of rates.
 * SummarizeRun fills the run's time, target, drive and settings, then passes each measured row to
 * AddRate twice, once for write and once for read. AddRate keeps only directions that have a rate
 * and turns their evidence, phase marks and read-check errors into HistoryMark bits. It also
 * raises the run's best rates and widens its size range and marks.
 */
#include "history/RunSummary.h"

#include "document/BenchDoc.h"
#include "document/Comparison.h"
#include "document/Evidence.h"
#include "document/PhaseEvidence.h"
#include "history/HistoryLibrary.h"
#include "history/HistoryRun.h"
#include "platform/storage/ContextCapture.h"

namespace {
// Three kinds of cache-related evidence all count as cached; any other evidence adds no mark.
uint32_t MarksOfEvidence(DeviceEvidence evidence)
{
    switch (evidence) {
    case DeviceEvidence::FromCache:
    case DeviceEvidence::NotOnDeviceYet:
    case DeviceEvidence::DirectIgnored:
        return HISTORY_MARK_CACHED;
    case DeviceEvidence::Compressed:
        return HISTORY_MARK_COMPRESSED;
    case DeviceEvidence::Amplified:
        return HISTORY_MARK_AMPLIFIED;
    default:
        return 0;
    }
}

uint32_t MarksOfPhase(uint32_t nPhaseMarks)
{
    uint32_t nMarks = 0;
    if (nPhaseMarks & PHASE_STALLED)
        nMarks |= HISTORY_MARK_STALLED;
    if (nPhaseMarks & PHASE_CPU_BOUND)
        nMarks |= HISTORY_MARK_CPU_BOUND;
    if (nPhaseMarks & PHASE_MERGED)
        nMarks |= HISTORY_MARK_MERGED;
    return nMarks;
}

uint32_t RateMarks(const RateEntry& row, BarDirection direction, const EvidenceContext& context)
{
    uint32_t nMarks = MarksOfEvidence(EvidenceOf(row, direction, context)) |
                      MarksOfPhase(PhaseMarksOf(row, direction, context));
    // Data errors come from the read check, so only read rates carry them.
    if (direction == BAR_READ && ReadCheckOf(row).HasErrors())
        nMarks |= HISTORY_MARK_DATA_ERRORS;
    return nMarks;
}

void AddRate(RunSummary& summary, const RateEntry& row, BarDirection direction, const EvidenceContext& context)
{
    const bool bWrite = direction == BAR_WRITE;
    if (!(row.flags & (bWrite ? RATE_WRITEBPS : RATE_READBPS)))
        return;
    const uint32_t nMarks = RateMarks(row, direction, context);
    // The summary points into doc's rates, so it is valid only while doc lives and its rates are
    // unchanged.
    summary.rates.push_back(SummarizedRate{&row, direction, nMarks});
    HistoryRun& run = summary.run;
    run.nMarks |= nMarks;
    uint64_t& nBest = bWrite ? run.nBestWriteBps : run.nBestReadBps;
    nBest = std::max(nBest, bWrite ? row.writebps : row.readbps);
    // Zero means unset: the first row with any rate sets the first size, and every later one
    // overwrites the last size.
    if (run.nFirstSize == 0)
        run.nFirstSize = row.iosize;
    run.nLastSize = row.iosize;
}
}

void HistoryDeviceOf(const CBenchDoc& doc, const std::string& strTarget, std::string& strKey, std::string& strLabel)
{
    // A model names a drive wherever it is mounted; two of one model differ
    // by their serials. Without a model (a virtual disk, a share) the folder
    // is all that stays the same from run to run.
    for (const ContextDevice& device : doc.context.devices)
        if (!device.model.empty()) {
            // Model X with serial Y gives the key "X|Y" and the label "X (Y)".
            strKey = device.model + "|" + device.serial;
            strLabel = device.serial.empty() ? device.model : device.model + " (" + device.serial + ")";
            return;
        }
    // Target /mnt/data gives the key "target:/mnt/data"; the label is the first device's name, or
    // empty when there are no devices.
    strKey = TARGET_KEY_PREFIX + strTarget;
    strLabel = doc.context.devices.empty() ? std::string() : doc.context.devices.front().name;
}

RunSummary SummarizeRun(const CBenchDoc& doc, const std::string& strTarget)
{
    RunSummary summary;
    HistoryRun& run = summary.run;
    // A document with no recorded start time is stamped with the current time.
    run.started = doc.context.startTime.empty() ? IsoTimeNow() : doc.context.startTime;
    run.target = strTarget;
    run.description = doc.description;
    HistoryDeviceOf(doc, strTarget, run.deviceKey, run.deviceLabel);
    run.settings = RunSettingsText(doc);
    const EvidenceContext context = EvidenceContextOf(doc);
    const RowRange rows = MeasuredRows(doc);
    for (int r = rows.first; r <= rows.last; ++r) {
        AddRate(summary, doc.rates[r], BAR_WRITE, context);
        AddRate(summary, doc.rates[r], BAR_READ, context);
    }
    // A cancelled run is marked partial on the run only, not on its rates.
    if (doc.partial)
        run.nMarks |= HISTORY_MARK_PARTIAL;
    return summary;
}
