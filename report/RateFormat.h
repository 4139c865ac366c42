#pragma once

#include "document/PhaseDetail.h"
#include "document/Rates.h"

#include <cstdint>
#include <string>

// The text form of a rate, shared by the results table, the chart's bars and
// the Scale Factor list. No state: the worker and the window thread may both
// call these at once.

// The longest text (the largest 64-bit value as IO/s) has 17 characters.
constexpr int RATE_TEXT_SIZE = 20;

// Writes the text of nValue in the family of the unit into pszBuffer (at least
// RATE_TEXT_SIZE characters); any other unit leaves the buffer untouched.
void FormatRate(char* pszBuffer, uint64_t nValue, RateUnit unit);
void FormatDecimalRate(char* pszBuffer, uint64_t nValue);
void FormatBinaryRate(char* pszBuffer, uint64_t nValue);
void FormatIoRate(char* pszBuffer, uint64_t nValue);

// The same as a string; empty for an unknown unit.
std::string FormatRateText(uint64_t nValue, RateUnit unit);

// A worker's rate of nBytesPerSecond in the unit: requests of nTransferSize
// bytes a second for IO/s, the bytes themselves for MB/s and MiB/s.
uint64_t WorkerRateIn(uint64_t nBytesPerSecond, uint32_t nTransferSize, RateUnit unit);

// The spread of a phase run by several workers, in the unit shown, for
// example "4 workers: slowest 180.20 MB/s, fastest 220.90 MB/s"; empty for
// a phase of one worker.
std::string WorkerSpreadText(const PhaseDetail& detail, uint32_t nTransferSize, RateUnit unit);
