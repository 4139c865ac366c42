#pragma once

#include "document/BenchTables.h"

#include <cstdint>

class CBenchDoc;
struct RateEntry;

// The words every layer uses for a document's rates: the unit they are shown
// in, the direction of a bar, a row's rate and whether it was measured, the
// document's maximum and the rows a run measures.

// Display units: the positions of the Units list.
enum RateUnit : int32_t
{
    UNITS_DECIMAL = 0,   // "MB/s"
    UNITS_BINARY = 1,    // "MiB/s"
    UNITS_IOPS = 2,      // "IO/s"
};
constexpr int NUM_RATE_UNITS = 3;

// A unit from a list position or a number read from elsewhere; anything
// unknown is the default, MB/s.
constexpr RateUnit RateUnitAt(int nPosition)
{
    return nPosition == UNITS_BINARY ? UNITS_BINARY : nPosition == UNITS_IOPS ? UNITS_IOPS : UNITS_DECIMAL;
}

// The two bars of a table row, with the values the worker posts.
enum BarDirection : int32_t
{
    BAR_WRITE = 1,   // the upper bar
    BAR_READ = 2,    // the lower bar
};

// The share of a phase's requested bytes that the storage below the file
// system transferred, in whole percent: 100 when every byte reached the
// device, near 0 when the page cache served the phase. Larger values
// (copy-on-write, parity) are kept up to MAX_DEVICE_SHARE.
constexpr int16_t SHARE_NOT_MEASURED = -1;   // no block device behind the target
constexpr int16_t MAX_DEVICE_SHARE = 999;
constexpr bool IsDeviceShare(int64_t nShare)
{
    return nShare >= 0 && nShare <= MAX_DEVICE_SHARE;
}

// The most a rate read from a file may be. No device comes near a petabyte a
// second (the fastest move tens of gigabytes), and no request is smaller than
// 512 bytes, which bounds the requests a second too. A larger value is no
// measurement: a damaged file, or a negative number read without its sign.
constexpr uint64_t MAX_BYTES_PER_SECOND = 1'000'000'000'000'000;   // 1 PB/s
constexpr uint64_t MAX_IO_PER_SECOND = MAX_BYTES_PER_SECOND / 512;

// The rate of a row in a unit and direction: bytes per second for MB/s and
// MiB/s, requests per second for IO/s.
uint64_t RateOf(const RateEntry& row, RateUnit unit, BarDirection direction);
// Whether that rate was measured (its flag is set).
bool HasRate(const RateEntry& row, RateUnit unit, BarDirection direction);
// Whether any rate of the row was measured.
bool HasAnyRate(const RateEntry& row);
// The document's maximum for the unit: maxiops for IO/s, else maxbps.
uint64_t MaximumOf(const CBenchDoc& doc, RateUnit unit);

// The rows of the results table from first to last, both included; empty
// when first > last.
struct RowRange
{
    int first = 0;
    int last = -1;

    bool IsEmpty() const { return first > last; }
    bool Contains(int nRow) const { return nRow >= first && nRow <= last; }
};
// The rows a run measures: iosize1 .. iosize2 kept inside the table, since a
// range read from a damaged file is not checked there.
RowRange MeasuredRows(const CBenchDoc& doc);
