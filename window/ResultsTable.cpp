#include "window/ResultsTable.h"

#include "window/RateFormat.h"

namespace {

// Both rates of a row in the unit, each where it was measured, with what
// the device counters say about it.
void SetRateTexts(TableSlotTexts& texts, const RateEntry& row, RateUnit unit, const EvidenceContext& context)
{
    if (HasRate(row, unit, BAR_WRITE)) {
        texts.write = FormatRateText(RateOf(row, unit, BAR_WRITE), unit);
        const DeviceEvidence evidence = EvidenceOf(row, BAR_WRITE, context);
        texts.writeTip = EvidenceToolTip(row.writedevice, BAR_WRITE, evidence);
        texts.bWriteMarked = IsMarked(evidence);
    }
    if (HasRate(row, unit, BAR_READ)) {
        texts.read = FormatRateText(RateOf(row, unit, BAR_READ), unit);
        const DeviceEvidence evidence = EvidenceOf(row, BAR_READ, context);
        texts.readTip = EvidenceToolTip(row.readdevice, BAR_READ, evidence);
        texts.bReadMarked = IsMarked(evidence);
    }
}

}

TableTexts BuildFilledTable(const CBenchDoc& doc, RateUnit unit)
{
    TableTexts texts;
    const RowRange rows = MeasuredRows(doc);
    for (int k = 0; k < NUM_TABLE_SLOTS; ++k) {
        const int r = doc.iosize1 + k;
        if (!rows.Contains(r))
            continue;
        const RateEntry& row = doc.rates[r];
        SetRateTexts(texts[k], row, unit, EvidenceContextOf(doc));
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
    return doc.iosize2 + 1;
}

TableTexts BuildPaintedTable(const CBenchDoc& doc, RateUnit unit)
{
    TableTexts texts;
    const RowRange rows = MeasuredRows(doc);
    const int s = FirstShownRow(doc);
    for (int k = 0; k < NUM_TABLE_SLOTS; ++k) {
        const int r = s + k;
        if (!rows.Contains(r))
            continue;
        const RateEntry& row = doc.rates[r];
        SetRateTexts(texts[k], row, unit, EvidenceContextOf(doc));
        if (HasRate(row, unit, BAR_WRITE) || HasRate(row, unit, BAR_READ))
            texts[k].size = row.label;
    }
    return texts;
}
