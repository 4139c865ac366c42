#pragma once

#include "document/Rates.h"

#include <cstdint>
#include <string>
#include <string_view>

// The history's options on the command line: -l lists the runs, -r names
// one (printed, or written with -o), -t prints the trend of a run's drive.
// Each is a command of its own: nothing is run with it.

// A run's number in the history: decimal digits only, from 1 up, as -l
// shows it. False for anything else ("", "0", "-3", "12a", " 12", too large).
bool ParseHistoryRunId(std::string_view text, int64_t& nId);

// What -t asks for: RUN, RUN:SIZE, RUN:DIRECTION or RUN:SIZE:DIRECTION.
struct TrendRequest
{
    int64_t nRunId = 0;
    uint32_t nSize = 0;                 // 0: every size the run measured
    bool bBothDirections = true;        // else only direction
    BarDirection direction = BAR_WRITE;
};
// False with the reason, a clause ("4000 is not a transfer size"), when the
// text is no such request.
bool ParseTrendRequest(std::string_view text, TrendRequest& request, std::string& strReason);

// The transfer size of the results table that text names: its label in
// any case, with or without the space ("4 KiB", "4kib"), or its bytes
// ("4096"); 0 for none.
uint32_t TransferSizeNamed(std::string_view text);

// The history command the command line gives: 'l', 'r', 't', or 0.
char HistoryCommandLetter();

// Part of ReadCommandLine, before the -x rule: at most one history command,
// with no option it would ignore (-r takes -o), and its argument readable.
// False after the OptionError that ended the program.
bool CheckHistoryOptions();

// For tarnwick-mpi, after ReadCommandLine: the history is one computer's,
// and a job's ranks run on many, each with its own; -l, -r, -t and -c last
// are refused there (a file named last still compares). False after the
// OptionError that ended the program.
bool RefuseHistoryOnRanks();
