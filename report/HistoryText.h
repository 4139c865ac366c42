#pragma once

#include "document/Rates.h"

#include <cstdint>
#include <string>
#include <vector>

// The texts the history window shows of a run, without Qt: its date, its
// sizes, its rates.

// "2026-12-13 03:10" of a run's start ("2026-12-13T03:10:42+01:00"): the
// time where it ran, to the minute, as the command line shows it; a text
// that is no such time is shown as it is.
std::string RunDateText(const std::string& strStarted);

// What a run of the history is called where a file's name would stand (a
// comparison's reference): "run 12 of the history (2026-12-13 03:10)",
// without the date where the run has none.
std::string HistoryRunName(int64_t nId, const std::string& strStarted);

// A transfer size as the results table labels it ("4 KiB"); a size the table
// does not list in bytes ("3000 B").
std::string TransferSizeText(uint32_t nBytes);

// "4 KiB - 1 MiB", "4 KiB" for one size, empty without any.
std::string SizeRangeText(uint32_t nFirstSize, uint32_t nLastSize);

// A run's best rate of any size in the unit the window shows. A best rate is
// bytes a second of some size, which gives no requests a second without its
// size: for IO/s it is shown in MB/s. Empty for 0 (nothing measured).
std::string HistoryRateText(uint64_t nBytesPerSecond, RateUnit unit);

// What the trend's axis says under each run: its day ("2026-12-13"), or its
// time ("03:10") when every run is of one day.
std::vector<std::string> TrendDateLabels(const std::vector<std::string>& started);
