/*
 * Builds a run's settings from the document and keeps the run's data-integrity findings: a bounded
 * list of differing words beside their file offsets, counts for the whole sweep, and the check of
 * the phase under way. RecordDataError fills the list, CountDataErrors adds one compared read's
 * total, and Absorb folds another worker's findings into this one and then empties that worker.
 */
#include "engine/RunContext.h"

#include "document/BenchDoc.h"

#include <cstdlib>

RunSettings RunSettingsOf(const CBenchDoc& doc, const std::string& strMinutes)
{
    RunSettings settings;
    settings.nFileSize = doc.filesize;
    settings.nQueueDepth = doc.queuedepth;
    settings.nPattern = doc.pattern;
    settings.bDirectIo = doc.directio != 0;
    settings.bWriteThrough = doc.bypasswritecache != 0;
    settings.bVerify = doc.verifydata != 0;
    // Continuous needs verifying too; otherwise the minutes typed are never parsed and nRunMinutes
    // stays 0.
    settings.bContinuous = doc.verifydata && doc.continuousio;
    if (settings.bContinuous)
        settings.nRunMinutes = ParseRunMinutes(strMinutes);
    settings.rows = MeasuredRows(doc);
    settings.nPhaseSeconds = RunPhaseSeconds(doc.phaseseconds);
    settings.access = doc.access;
    settings.nAccessSeed = doc.accessseed;
    settings.nWorkers = doc.workers;
    for (int i = 0; i < NUM_TRANSFER_SIZES; ++i) {
        settings.aSizes[static_cast<size_t>(i)] = doc.rates[i].iosize;
        settings.aLabels[static_cast<size_t>(i)] = doc.rates[i].label;
    }
    return settings;
}

long ParseRunMinutes(const std::string& strMinutes)
{
    // strtol rather than atol: the same reading, but an out-of-range number
    // clamps instead of being undefined.
    return std::strtol(strMinutes.c_str(), nullptr, 10);
}

bool CRunContext::RecordDataError(const DataErrorRecord& record, uint64_t nFileOffset)
{
    if (DataErrorsFull())
        return false;
    // Both vectors grow together, so offset i belongs to record i; Absorb relies on that pairing.
    m_dataErrors.push_back(record);
    m_dataErrorOffsets.push_back(nFileOffset);
    return true;
}

void CRunContext::CountDataErrors(uint64_t nErrors, uint64_t nFirstOffset)
{
    if (nErrors == 0)
        return;
    m_nErrorsCounted += nErrors;
    ++m_nReadsWithErrors;
    if (!m_phaseCheck.IsChecked())
        return;   // a comparison outside a timed phase (tests) belongs to none
    // Only the first read with errors in the phase sets the offset: reads finding 3 and then 2
    // words give nErrors 5, with the first read's offset.
    if (m_phaseCheck.nErrors == 0)
        m_phaseCheck.nFirstOffset = nFirstOffset;
    m_phaseCheck.nErrors += static_cast<int64_t>(nErrors);
}

void CRunContext::ClearDataErrors()
{
    m_dataErrors.clear();
    m_dataErrorOffsets.clear();
    m_nErrorsCounted = 0;
    m_nReadsWithErrors = 0;
}

void CRunContext::Absorb(CRunContext& other)
{
    // Copying stops at a full list, yet the counts below are still added whole.
    for (size_t i = 0; i < other.m_dataErrors.size() && !DataErrorsFull(); ++i)
        RecordDataError(other.m_dataErrors[i], other.m_dataErrorOffsets[i]);
    m_nErrorsCounted += other.m_nErrorsCounted;
    m_nReadsWithErrors += other.m_nReadsWithErrors;
    if (other.m_phaseCheck.IsChecked() && other.m_phaseCheck.nErrors != 0) {
        if (m_phaseCheck.nErrors == 0)
            m_phaseCheck.nFirstOffset = other.m_phaseCheck.nFirstOffset;
        m_phaseCheck.nErrors += other.m_phaseCheck.nErrors;
    }
    // Emptied, so absorbing the same worker again adds nothing twice.
    other.ClearDataErrors();
    other.m_phaseCheck = DataCheck{};
}
