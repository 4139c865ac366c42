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
    settings.bContinuous = doc.verifydata && doc.continuousio;
    if (settings.bContinuous)
        settings.nRunMinutes = ParseRunMinutes(strMinutes);
    settings.rows = MeasuredRows(doc);
    settings.nPhaseSeconds = RunPhaseSeconds(doc.phaseseconds);
    settings.access = doc.access;
    settings.nAccessSeed = doc.accessseed;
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

bool CRunContext::RecordDataError(const DataErrorRecord& record)
{
    if (DataErrorsFull())
        return false;
    m_dataErrors.push_back(record);
    return true;
}
