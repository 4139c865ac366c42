#pragma once

#include "document/BenchDoc.h"

#include <string>

// A document's results without its settings: what a run replaces. Kept at
// Start, so that a run that measures nothing (its test file could not be
// made, it was cancelled while the file was filled) leaves the results as
// they were.
struct BenchResults
{
    RateEntry rates[NUM_TRANSFER_SIZES];
    uint64_t maxbps = 0;
    uint64_t maxiops = 0;
    int32_t runiosize1 = 0;
    int32_t runiosize2 = 0;
    SystemContext context;
    bool bTargetCompresses = false;
    int32_t partial = 0;
    bool bModified = false;
};

BenchResults ResultsOf(const CBenchDoc& doc);
void RestoreResults(CBenchDoc& doc, const BenchResults& results);

// How many rates the rows of the measured range hold: a write and a read
// per size at most.
int CountMeasuredRates(const CBenchDoc& doc);
// Whether every size of the measured range has both its rates.
bool MeasuredWholeRange(const CBenchDoc& doc);

// The line beside Start for a cancelled run's results; empty for others.
std::string PartialResultsSentence(const CBenchDoc& doc);
