#pragma once

#include "console/HistoryOptions.h"

#include <cstdint>
#include <cstdio>
#include <string>

struct FileIdentity;

// The history's commands on the command line (-l, -r, -t), which read the
// library at HistoryPath() whether or not recording is turned off: "off"
// stops only the recording. Each returns the program's status; what was
// asked for goes to pOut, what went wrong to pErr, one sentence naming
// the library.

// The command the command line gives, with the library HistoryPath() names.
int RunHistoryCommand(std::FILE* pOut, std::FILE* pErr);

// -l: every run, oldest first (the newest stay next to the prompt, and the
// numbers rise as in a trend). A missing or empty library is no error:
// "No runs are recorded in the history (PATH)." and status 0.
int ListHistory(const std::string& strPath, std::FILE* pOut, std::FILE* pErr);

// -r ID: the run's results table as an unattended run prints it, after a
// line naming the run and its settings line.
int PrintHistoryRun(const std::string& strPath, int64_t nId, std::FILE* pOut, std::FILE* pErr);

// -r ID -o FILE: .json and .csv as -f FILE -o OUT converts a result file;
// .bmk the result file's text as the library keeps it, byte for byte.
// Written only where the name led as recorded in pExpected, never over
// the library itself, and atomically: the old file survives any failure.
int WriteHistoryRun(const std::string& strPath, int64_t nId, const char* pszOut, const FileIdentity* pExpected,
                    std::FILE* pErr);

// -t: a block per size and direction asked for (every size the run
// measured and both directions when none is given), each over the runs of
// the run's drive, oldest first.
int PrintHistoryTrend(const std::string& strPath, const TrendRequest& request, std::FILE* pOut, std::FILE* pErr);
