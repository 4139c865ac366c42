#pragma once

#include "document/Rates.h"

#include <array>
#include <cstdint>
#include <string>

class CBenchDoc;

// The table and the chart showing each rate's p99 latency instead of the
// rate: the values they show and the chart's latency axis. Nothing here is
// saved or printed; the rate units stay what files and exports use.

// A rate shows its p99 where it was measured and its phase timed requests.
bool HasP99(const RateEntry& row, BarDirection direction);
uint64_t P99Of(const RateEntry& row, BarDirection direction);
// The largest p99 of the document's measured rows, in nanoseconds; 0 without one.
uint64_t P99MaximumOf(const CBenchDoc& doc);

// The full scale of the latency axis for a largest value: the smallest
// 1, 2 or 5 times a power of ten nanoseconds, from 1 us, that holds it, so
// that each tenth of it is a round number in the caption's unit.
uint64_t LatencyFullScale(uint64_t nMaxNs);
// The ten axis labels for that scale, in the caption's unit.
std::array<std::string, 10> LatencyAxisLabels(uint64_t nFullScaleNs);
// "p99 Latency - us", "- ms" or "- s": the largest unit in which the full
// scale is at least 1. pszMicro as in LatencyText.
std::string LatencyAxisCaption(uint64_t nFullScaleNs, const char* pszMicro = "us");
