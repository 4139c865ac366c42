/*
 * Classifies, for each row and direction, what the measured device share says about where the I/O
 * went, and turns that class into words, tooltips and one summary sentence. EvidenceContextOf
 * gathers the run settings the classification needs. SpeedEvidenceSentence runs EvidenceOf over
 * every measured row in both directions and reports the highest-ranked cause it saw, and
 * EvidenceSentence puts any data-error sentence ahead of that.
 */
#include "document/Evidence.h"

#include "document/BenchDoc.h"
#include "document/DataCheck.h"
#include "document/PhaseEvidence.h"

#include <cinttypes>
#include <cstdio>

EvidenceContext EvidenceContextOf(const CBenchDoc& doc)
{
    return EvidenceContext{.bDirect = doc.directio != 0,
                           .bWriteThrough = doc.bypasswritecache != 0,
                           .bCompressingTarget = doc.m_bTargetCompresses,
                           .bCompressiblePattern = WritesCompressibleData(doc),
                           .nQueueDepth = doc.queuedepth};
}

bool WritesCompressibleData(const CBenchDoc& doc)
{
    // The data counts as compressible whenever verification is off, or the pattern is not
    // RANDOM_PATTERN.
    return doc.verifydata == 0 || doc.pattern != RANDOM_PATTERN;
}

DeviceEvidence EvidenceOf(int64_t nShare, BarDirection direction, const EvidenceContext& context)
{
    // The order of the tests matters. Amplified is decided before anything else, and the
    // compression test comes before the LOW_DEVICE_SHARE test, so a write share that meets both is
    // reported as Compressed.
    if (!IsDeviceShare(nShare))
        return DeviceEvidence::NotMeasured;
    if (nShare > HIGH_DEVICE_SHARE)
        return DeviceEvidence::Amplified;
    // Writes that should have reached the device in the phase and fell short
    // on a file system that compresses the data were shrunk by it; buffered
    // writes fall short anyway, compression or not.
    const bool bWritesReachDevice = context.bDirect || context.bWriteThrough;
    if (direction == BAR_WRITE && bWritesReachDevice && nShare < COMPRESSED_WRITE_SHARE && context.bCompressingTarget &&
        context.bCompressiblePattern)
        return DeviceEvidence::Compressed;
    if (nShare >= LOW_DEVICE_SHARE)
        return DeviceEvidence::OnDevice;
    // Below the low share, a direct run is reported as DirectIgnored in either direction; a
    // buffered run reports reads as FromCache and writes as NotOnDeviceYet.
    if (context.bDirect)
        return DeviceEvidence::DirectIgnored;
    return direction == BAR_READ ? DeviceEvidence::FromCache : DeviceEvidence::NotOnDeviceYet;
}

DeviceEvidence EvidenceOf(const RateEntry& row, BarDirection direction, const EvidenceContext& context)
{
    // A share belongs to a measured rate; one left without its rate says nothing.
    if (!HasRate(row, UNITS_DECIMAL, direction))
        return DeviceEvidence::NotMeasured;
    // The share is taken from the field of the direction asked for.
    return EvidenceOf(direction == BAR_WRITE ? row.writedevice : row.readdevice, direction, context);
}

const char* EvidenceWords(DeviceEvidence evidence)
{
    switch (evidence) {
    case DeviceEvidence::NotMeasured:
        return "not measured";
    case DeviceEvidence::OnDevice:
        return "the rate is the device's";
    case DeviceEvidence::FromCache:
        return "served from cache";
    case DeviceEvidence::NotOnDeviceYet:
        return "not on the device yet (buffered writes still in memory)";
    case DeviceEvidence::Compressed:
        return "compressed by the file system";
    case DeviceEvidence::DirectIgnored:
        return "direct I/O not honoured by this file system";
    case DeviceEvidence::Amplified:
        return "the device moved more than was asked (copy-on-write, parity, mirrors, or other programs "
               "using the device)";
    }
    // Reached only for a value outside the named cases.
    return "";
}

std::string EvidenceToolTip(int64_t nShare, BarDirection direction, DeviceEvidence evidence)
{
    const char* pszDirection = direction == BAR_WRITE ? "Write" : "Read";
    char szText[320];
    // A class of NotMeasured, or a share outside the valid range, gets the fixed sentence whatever
    // the share holds.
    if (evidence == DeviceEvidence::NotMeasured || !IsDeviceShare(nShare)) {
        std::snprintf(szText, sizeof szText,
                      "%s: what reached the device was not measured (no block device below this file system).",
                      pszDirection);
        return szText;
    }
    // The counters are the whole device's: other programs add to them, and a
    // share that reached the top of the scale is kept there.
    const char* pszClamp =
        nShare >= MAX_DEVICE_SHARE ? " or more (other programs using the device count too; the value is capped)" : "";
    // "%%%s" prints the percent sign and then the capping note, when there is one. A write share
    // of 80 gives "Write: 80 % of the requested bytes reached the device during the phase: "
    // followed by the words for its class.
    std::snprintf(szText, sizeof szText,
                  "%s: %" PRId64 " %%%s of the requested bytes reached the device during the phase: %s.", pszDirection,
                  nShare, pszClamp, EvidenceWords(evidence));
    return szText;
}

std::string EvidenceSentence(const CBenchDoc& doc)
{
    // Data that came back wrong outweighs anything said about the speed.
    if (std::string strErrors = DataErrorSentence(doc); !strErrors.empty())
        return strErrors;
    return SpeedEvidenceSentence(doc);
}

std::string SpeedEvidenceSentence(const CBenchDoc& doc)
{
    const EvidenceContext context = EvidenceContextOf(doc);
    // One flag for each of the seven classes EvidenceWords names, indexed by the class's integer
    // value.
    bool bSeen[7] = {};
    const RowRange rows = MeasuredRows(doc);
    for (int i = rows.first; i <= rows.last; ++i) {
        bSeen[static_cast<int>(EvidenceOf(doc.rates[i], BAR_WRITE, context))] = true;
        bSeen[static_cast<int>(EvidenceOf(doc.rates[i], BAR_READ, context))] = true;
    }
    const auto seen = [&bSeen](DeviceEvidence e) { return bSeen[static_cast<int>(e)]; };

    // One sentence, short enough for the place beside Start: the cause that
    // distorts the rates most comes first.
    if (seen(DeviceEvidence::Compressed))
        return "The file system compressed the test data: turn on Verify Data with the \"Random\" pattern.";
    if (seen(DeviceEvidence::DirectIgnored))
        return "This file system ignored Direct I/O: choose a file larger than memory or another target.";
    // The combined case is tested before either one alone, so a run with both gets one sentence
    // naming both.
    if (seen(DeviceEvidence::FromCache) && seen(DeviceEvidence::NotOnDeviceYet))
        return "Reads came from the page cache and writes stayed in memory: turn on Direct I/O.";
    if (seen(DeviceEvidence::FromCache))
        return "Reads came from the page cache: turn on Direct I/O or choose a file larger than memory.";
    if (seen(DeviceEvidence::NotOnDeviceYet))
        return "Writes stayed in memory, not on the device: turn on Direct I/O or Bypass Write Cache.";
    if (seen(DeviceEvidence::Amplified))
        return "The device moved far more than asked: copy-on-write, parity or other programs using it.";
    // Below what the device share says, what the phases say.
    return PhaseEvidenceSentence(doc);
}

std::string CompressionWarning(const std::string& strWhat)
{
    // The file system's description goes in parentheses only when one is given.
    const std::string strHow = strWhat.empty() ? std::string() : " (" + strWhat + ")";
    return "This target's file system compresses what is written" + strHow +
           ", and the test data compresses well, so the write rates will be inflated. To measure the device, turn "
           "on Verify Data with the \"Random\" pattern.";
}

bool HasDeviceShares(const CBenchDoc& doc)
{
    // All rows of the table are scanned, not only the measured range.
    for (const RateEntry& row : doc.rates)
        if (IsDeviceShare(row.writedevice) || IsDeviceShare(row.readdevice))
            return true;
    return false;
}

std::string ShareText(int64_t nShare)
{
    // A share outside the valid range is shown as "-".
    if (!IsDeviceShare(nShare))
        return "-";
    char sz[16];
    std::snprintf(sz, sizeof sz, "%" PRId64 " %%", nShare);
    return sz;
}
