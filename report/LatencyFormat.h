#pragma once

#include "document/PhaseDetail.h"

#include <cstdint>
#include <string>

// A latency for people, to three significant digits in the largest unit
// that keeps a whole number before the point: "850 ns", "45.1 us",
// "1.20 ms", "3.50 s". The text forms write "us"; the window may pass the
// micro sign.
std::string LatencyText(uint64_t nNs, const char* pszMicro = "us");

// A phase's latency in one line for a rate's tooltip: "Latency: p50 45.1 us,
// p99 1.20 ms, max 3.50 ms". Empty where the phase's latency was not measured.
std::string LatencyLine(const LatencySummary& latency, const char* pszMicro = "us");
