/*
 * Turns a phase's latency, longest gap, CPU share and device request size into marks, and turns
 * the marks into tooltip lines and one closing sentence. The RateEntry form of PhaseMarksOf picks
 * the write or read phase and passes whether EvidenceOf placed its bytes on the device.
 * IsRateMarked and RateToolTip combine these marks with the device-share evidence and, for reads,
 * the data check. PhaseEvidenceSentence ORs the marks of both directions over the measured rows.
 */
#include "document/PhaseEvidence.h"

#include "document/BenchDoc.h"
#include "document/DataCheck.h"
#include "platform/base/ByteSizeText.h"

#include <cstdio>

namespace {

std::string Seconds(int64_t nNs)
{
    char sz[32];
    // Converts nanoseconds to seconds with one decimal: 1,500,000,000 gives "1.5 s".
    std::snprintf(sz, sizeof sz, "%.1f s", static_cast<double>(nNs) / 1e9);
    return sz;
}

} // namespace

uint32_t PhaseMarksOf(const PhaseDetail& detail, uint32_t nTransferSize, const EvidenceContext& context,
                      bool bOnDevice)
{
    uint32_t nMarks = 0;
    const LatencySummary& latency = detail.latency;
    // A 2 s gap with a p99 of 50 ms exceeds 10 × 50 ms and marks a stall. With a p99 of 300 ms the
    // threshold is 3 s and nothing is marked, so a device that is slow throughout is not taken for
    // a pause.
    if (latency.IsMeasured() && detail.nLongestGapNs >= STALL_MIN_NS &&
        static_cast<uint64_t>(detail.nLongestGapNs) > STALL_LATENCY_FACTOR * latency.nP99Ns)
        nMarks |= PHASE_STALLED;
    if (bOnDevice && detail.nCpuPercent >= CPU_BOUND_PERCENT)
        nMarks |= PHASE_CPU_BOUND;
    // The request size counts only where the devices were read (in-flight count not -1): with 4
    // KiB transfers, an average of 48 KiB exceeds 2 × 4 KiB and marks a merge.
    if (context.bDirect && detail.nDeviceInFlightHundredths >= 0 &&
        detail.nDeviceRequestBytes > MERGED_REQUEST_FACTOR * nTransferSize)
        nMarks |= PHASE_MERGED;
    return nMarks;
}

uint32_t PhaseMarksOf(const RateEntry& row, BarDirection direction, const EvidenceContext& context)
{
    // A direction without a rate gets no marks.
    if (!HasRate(row, UNITS_DECIMAL, direction))
        return 0;
    // A phase that EvidenceOf judged served from cache, or had no device below it, can never be
    // marked CPU-bound.
    return PhaseMarksOf(direction == BAR_WRITE ? row.writephase : row.readphase, row.iosize, context,
                        EvidenceOf(row, direction, context) == DeviceEvidence::OnDevice);
}

std::string PhaseMarksToolTip(const PhaseDetail& detail, uint32_t nMarks, uint32_t nTransferSize)
{
    std::string strTip;
    const auto add = [&strTip](const std::string& strLine) { strTip += (strTip.empty() ? "" : "\n") + strLine; };
    if (nMarks & PHASE_STALLED)
        add("Nothing completed for " + Seconds(detail.nLongestGapNs) +
            " during this phase: the program or the system was paused.");
    if (nMarks & PHASE_CPU_BOUND)
        add("The program was busy " + std::to_string(detail.nCpuPercent) +
            " % of this phase: limited by the CPU, not the disk.");
    if (nMarks & PHASE_MERGED)
        add("The kernel merged these " + ByteSizeText(nTransferSize) + " requests into requests of " +
            ByteSizeText(detail.nDeviceRequestBytes) + " on average before the device.");
    return strTip;
}

bool IsRateMarked(const RateEntry& row, BarDirection direction, const EvidenceContext& context)
{
    return IsMarked(EvidenceOf(row, direction, context)) || PhaseMarksOf(row, direction, context) != 0 ||
           (direction == BAR_READ && ReadCheckOf(row).HasErrors());
}

std::string RateToolTip(const RateEntry& row, BarDirection direction, const EvidenceContext& context)
{
    // Either part may be empty; when both are present, the phase lines follow the device-share
    // text after a line break.
    std::string strTip = EvidenceToolTip(direction == BAR_WRITE ? row.writedevice : row.readdevice, direction,
                                         EvidenceOf(row, direction, context));
    const uint32_t nMarks = PhaseMarksOf(row, direction, context);
    if (nMarks != 0) {
        const PhaseDetail& detail = direction == BAR_WRITE ? row.writephase : row.readphase;
        const std::string strPhase = PhaseMarksToolTip(detail, nMarks, row.iosize);
        strTip = strTip.empty() ? strPhase : strTip + "\n" + strPhase;
    }
    // What the data said comes first: it outweighs anything about speed.
    if (direction == BAR_READ)
        if (const std::string strErrors = DataCheckToolTip(ReadCheckOf(row)); !strErrors.empty())
            strTip = strTip.empty() ? strErrors : strErrors + "\n" + strTip;
    return strTip;
}

std::string PhaseEvidenceSentence(const CBenchDoc& doc)
{
    const EvidenceContext context = EvidenceContextOf(doc);
    uint32_t nMarks = 0;
    int64_t nLongestGapNs = 0;
    const RowRange rows = MeasuredRows(doc);
    // The range runs from rows.first to rows.last inclusive, and both directions of each row are
    // checked.
    for (int i = rows.first; i <= rows.last; ++i)
        for (const BarDirection direction : {BAR_WRITE, BAR_READ}) {
            const uint32_t nPhase = PhaseMarksOf(doc.rates[i], direction, context);
            nMarks |= nPhase;
            const PhaseDetail& detail = direction == BAR_WRITE ? doc.rates[i].writephase : doc.rates[i].readphase;
            // Only stalled phases feed the longest gap, so the sentence quotes the worst pause
            // among them; the value starts at 0 and is used only when some phase stalled.
            if ((nPhase & PHASE_STALLED) && detail.nLongestGapNs > nLongestGapNs)
                nLongestGapNs = detail.nLongestGapNs;
        }
    if (nMarks & PHASE_STALLED)
        return "The program was paused for " + Seconds(nLongestGapNs) + " during a phase: run the test again.";
    if (nMarks & PHASE_CPU_BOUND)
        return "Some rates were limited by the CPU, not the disk: use larger transfers or a deeper queue.";
    if (nMarks & PHASE_MERGED)
        return "The kernel merged requests before the device: those rates are of larger transfers.";
    return "";
}
