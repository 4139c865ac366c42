#pragma once

#include "document/BenchDoc.h"
#include "document/Evidence.h"
#include "document/Rates.h"
#include "window/ControlIds.h"

#include <array>
#include <string>

// The 21 slots of the results table beside the chart: transfer size, write
// rate and read rate (IDC_TABLE_SIZE, IDC_TABLE_WRITE, IDC_TABLE_READ, each
// + slot). Plain functions over the document so the rules are tested without
// widgets.
constexpr int NUM_TABLE_SLOTS = NUM_TRANSFER_SIZES;

struct TableSlotTexts
{
    std::string size;
    std::string write;
    std::string read;
    // What the device counters say about each shown rate: its tooltip, and
    // whether it is marked as doubtful. Empty where no rate is shown.
    std::string writeTip;
    std::string readTip;
    bool bWriteMarked = false;
    bool bReadMarked = false;
};
using TableTexts = std::array<TableSlotTexts, NUM_TABLE_SLOTS>;

// Slot k shows row iosize1 + k, as the table is filled at an update. With a
// reference each rate's tooltip also gives the reference's rate of the same
// transfer size and the change, or "-" where the reference has none.
// bLatency: each rate's place shows its p99 latency instead ("-" for a rate
// whose phase timed no request); unit still tells the reference's rates.
TableTexts BuildFilledTable(const CBenchDoc& doc, RateUnit unit, const CBenchDoc* pReference = nullptr,
                            bool bLatency = false);

// The first row of the range with any result; iosize2 + 1 when none has one.
// The paint shows this row in slot 0, so a range whose first rows were never
// measured starts at the first measured row.
int FirstShownRow(const CBenchDoc& doc);

// The table as the chart's paint leaves it: slot k shows row FirstShownRow + k.
TableTexts BuildPaintedTable(const CBenchDoc& doc, RateUnit unit, const CBenchDoc* pReference = nullptr,
                             bool bLatency = false);

// A rate's tooltip line for the reference: "Reference: 812 MB/s (-12 %)",
// without the change where the current rate is missing, "Reference: -" where
// the reference did not measure that size and direction.
std::string ReferenceToolTip(const RateEntry& row, bool bMeasured, const CBenchDoc& reference, RateUnit unit,
                             BarDirection direction);
