#pragma once

#include "document/Rates.h"
#include "history/HistoryRun.h"

#include <cstdint>
#include <string>
#include <vector>

class CBenchDoc;
struct RateEntry;

// What the library's columns hold of a finished run, read from its
// document once, when it is recorded (and when a migration fills a new
// column from a run's kept file).
struct SummarizedRate
{
    const RateEntry* pRow = nullptr;
    BarDirection direction = BAR_WRITE;
    uint32_t nMarks = 0;   // HistoryMark of this rate
};

struct RunSummary
{
    HistoryRun run;   // its columns, all but the id
    std::vector<SummarizedRate> rates;   // by size, write before read
};

RunSummary SummarizeRun(const CBenchDoc& doc, const std::string& strTarget);
