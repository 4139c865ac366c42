/*
 * Builds the texts of the results table's slots from a document: each shown rate as text or as its
 * p99 latency, with a tooltip that joins the device counters' verdict, the latency line, the
 * workers' spread and, with a reference, the reference's rate and change. BuildFilledTable maps
 * slot k to row iosize1 + k, while BuildPaintedTable starts from FirstShownRow. Both leave a slot
 * empty when its row lies outside MeasuredRows.
 */
#include "window/ResultsTable.h"

#include "document/Comparison.h"
#include "document/PhaseEvidence.h"
#include "report/LatencyFormat.h"
#include "report/LatencyView.h"
#include "report/RateFormat.h"

namespace {

// What the device counters say about a rate, then how long its phase's
// requests took, where that was measured, then how far its workers' own
// rates lay apart, in the unit shown.
std::string RateTip(const RateEntry& row, BarDirection direction, const EvidenceContext& context, RateUnit unit)
{
    std::string strTip = RateToolTip(row, direction, context);
    const PhaseDetail& phase = direction == BAR_WRITE ? row.writephase : row.readphase;
    // Joins each non-empty line with a newline, so a missing latency or spread line leaves no
    // blank line in the tooltip.
    const auto add = [&strTip](const std::string& strLine) {
        if (!strLine.empty())
            strTip = strTip.empty() ? strLine : strTip + "\n" + strLine;
    };
    add(LatencyLine(phase.latency, "\u00b5s"));
    add(WorkerSpreadText(phase, row.iosize, unit));
    return strTip;
}

// A rate's place in the table: the rate in the unit, or its p99 latency.
std::string RateText(const RateEntry& row, RateUnit unit, BarDirection direction, bool bLatency)
{
    if (!bLatency)
        return FormatRateText(RateOf(row, unit, direction), unit);
    // A phase that timed no request has no p99, so its place shows "-" instead of a latency.
    return HasP99(row, direction) ? LatencyText(P99Of(row, direction), "\u00b5s") : "-";
}

// Both rates of a row, each where it was measured, with what the device
// counters say about it.
void SetRateTexts(TableSlotTexts& texts, const RateEntry& row, RateUnit unit, const EvidenceContext& context,
                  bool bLatency)
{
    // A direction without a rate keeps its empty text and tip and stays unmarked, so the slot
    // shows nothing there.
    if (HasRate(row, unit, BAR_WRITE)) {
        texts.write = RateText(row, unit, BAR_WRITE, bLatency);
        texts.writeTip = RateTip(row, BAR_WRITE, context, unit);
        texts.bWriteMarked = IsRateMarked(row, BAR_WRITE, context);
    }
    if (HasRate(row, unit, BAR_READ)) {
        texts.read = RateText(row, unit, BAR_READ, bLatency);
        texts.readTip = RateTip(row, BAR_READ, context, unit);
        texts.bReadMarked = IsRateMarked(row, BAR_READ, context);
    }
}

// The reference's line goes below what the device counters say.
void AddReferenceTips(TableSlotTexts& texts, const RateEntry& row, RateUnit unit, const CBenchDoc* pReference)
{
    if (!pReference)
        return;
    for (const BarDirection direction : {BAR_WRITE, BAR_READ}) {
        std::string& strTip = direction == BAR_WRITE ? texts.writeTip : texts.readTip;
        const std::string strLine = ReferenceToolTip(row, HasRate(row, unit, direction), *pReference, unit, direction);
        // No emptiness check is needed: ReferenceToolTip returns at least "Reference: -", so a
        // reference always adds one line per direction.
        strTip = strTip.empty() ? strLine : strTip + "\n" + strLine;
    }
}

}

std::string ReferenceToolTip(const RateEntry& row, bool bMeasured, const CBenchDoc& reference, RateUnit unit,
                             BarDirection direction)
{
    // Null when the reference has no measured row of this transfer size and direction.
    const RateEntry* pRef = MeasuredRowOf(reference, row.iosize, unit, direction);
    if (!pRef)
        return "Reference: -";
    const uint64_t nReference = RateOf(*pRef, unit, direction);
    std::string strTip = "Reference: " + FormatRateText(nReference, unit);
    // The change needs both rates, so an unmeasured current rate shows only the reference's rate.
    if (bMeasured)
        if (const std::string strChange = ChangeText(RateOf(row, unit, direction), nReference); !strChange.empty())
            strTip += " (" + strChange + ")";
    return strTip;
}

TableTexts BuildFilledTable(const CBenchDoc& doc, RateUnit unit, const CBenchDoc* pReference, bool bLatency)
{
    TableTexts texts;
    const RowRange rows = MeasuredRows(doc);
    for (int k = 0; k < NUM_TABLE_SLOTS; ++k) {
        // With iosize1 = 3, slot 0 shows row 3 even if that row was never measured; its slot then
        // stays empty.
        const int r = doc.iosize1 + k;
        if (!rows.Contains(r))
            continue;
        const RateEntry& row = doc.rates[r];
        SetRateTexts(texts[k], row, unit, EvidenceContextOf(doc), bLatency);
        AddReferenceTips(texts[k], row, unit, pReference);
        // Only a row with a write rate names its slot here; the painted table also accepts a read
        // rate.
        if (HasRate(row, unit, BAR_WRITE))
            texts[k].size = row.label;
    }
    return texts;
}

int FirstShownRow(const CBenchDoc& doc)
{
    const RowRange rows = MeasuredRows(doc);
    for (int r = rows.first; r <= rows.last; ++r)
        if (HasAnyRate(doc.rates[r]))
            return r;
    // When no row of the range has any rate, the row just past iosize2 is returned.
    return doc.iosize2 + 1;
}

TableTexts BuildPaintedTable(const CBenchDoc& doc, RateUnit unit, const CBenchDoc* pReference, bool bLatency)
{
    TableTexts texts;
    const RowRange rows = MeasuredRows(doc);
    const int s = FirstShownRow(doc);
    for (int k = 0; k < NUM_TABLE_SLOTS; ++k) {
        // With a range of 3 to 5 where row 3 has no rate, s is 4, so slot 0 shows row 4 and slot 1
        // shows row 5.
        const int r = s + k;
        if (!rows.Contains(r))
            continue;
        const RateEntry& row = doc.rates[r];
        SetRateTexts(texts[k], row, unit, EvidenceContextOf(doc), bLatency);
        AddReferenceTips(texts[k], row, unit, pReference);
        if (HasRate(row, unit, BAR_WRITE) || HasRate(row, unit, BAR_READ))
            texts[k].size = row.label;
    }
    return texts;
}
