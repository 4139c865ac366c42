/*
 * Small accessors that pick a row's rate, its measured flag, the document maximum and the clamped
 * row range, so callers select by unit and direction instead of naming fields.
 */
#include "document/Rates.h"

#include "document/BenchDoc.h"

#include <algorithm>

uint64_t RateOf(const RateEntry& row, RateUnit unit, BarDirection direction)
{
    // MB/s and MiB/s both read the byte fields; only IO/s reads the request fields.
    const bool bWrite = direction == BAR_WRITE;
    if (unit == UNITS_IOPS)
        return bWrite ? row.writeiops : row.readiops;
    return bWrite ? row.writebps : row.readbps;
}

bool HasRate(const RateEntry& row, RateUnit unit, BarDirection direction)
{
    const bool bWrite = direction == BAR_WRITE;
    const uint8_t flag =
        unit == UNITS_IOPS ? (bWrite ? RATE_WRITEIOPS : RATE_READIOPS) : (bWrite ? RATE_WRITEBPS : RATE_READBPS);
    return (row.flags & flag) != 0;
}

bool HasAnyRate(const RateEntry& row)
{
    return row.flags != 0;
}

uint64_t MaximumOf(const CBenchDoc& doc, RateUnit unit)
{
    return unit == UNITS_IOPS ? doc.maxiops : doc.maxbps;
}

RowRange MeasuredRows(const CBenchDoc& doc)
{
    // Only the ends are clamped; a first still past the last gives an empty range.
    return RowRange{std::max(doc.iosize1, 0), std::min(doc.iosize2, NUM_TRANSFER_SIZES - 1)};
}
