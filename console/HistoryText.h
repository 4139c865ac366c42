#pragma once

#include "document/Rates.h"
#include "history/HistoryRun.h"

#include <cstdint>
#include <string>
#include <vector>

// The history as the command line prints it: plain functions of what the
// library returned, so that their lines are tested without a library.

// A run's date as the report's RunDateText gives it, safe to print.
std::string HistoryDateText(const std::string& started);

// -l: a heading, then one line per run in the order given (the caller
// passes them oldest first): id, date, target, device, sizes, best write,
// best read (as the results table prints rates, in MB/s), marks ("-" for
// none) and the description on one line. The columns are as wide as their
// widest entry; every text from the library is made safe to print.
std::string HistoryListText(const std::vector<HistoryRun>& runs);

// The width of a trend's bars for the largest rate of its block.
constexpr int TREND_BAR_WIDTH = 40;

// -t: one block of a drive's trend for a size and direction: a heading
// naming the drive, the size and the direction, then one line per point in
// the order given (oldest first): date, run, rate, a bar of '#' scaled to
// the block's largest rate, and the marks' words. A block without points
// says so under its heading.
std::string TrendBlockText(const std::string& strDevice, uint32_t nSize, BarDirection direction,
                           const std::vector<TrendPoint>& points);

// The bar of a rate in a block whose largest rate is nLargest: its share
// of TREND_BAR_WIDTH characters, rounded, and at least one for any rate.
int TrendBarLength(uint64_t nBps, uint64_t nLargest);
