/*
 * Writes nanoseconds with three significant digits in ns, micro, ms or s; LatencyLine puts a
 * phase's p50, p99 and max in one line through it.
 */
#include "report/LatencyFormat.h"

#include <cstdio>

std::string LatencyText(uint64_t nNs, const char* pszMicro)
{
    if (nNs < 1000)
        return std::to_string(nNs) + " ns";
    const struct
    {
        double fDivisor;
        const char* pszUnit;
    } units[] = {{1e3, pszMicro}, {1e6, "ms"}, {1e9, "s"}};
    double fValue = static_cast<double>(nNs) / 1e3;
    const char* pszUnit = pszMicro;
    // Seconds are the last unit, so 5,000,000,000,000 ns prints "5000 s".
    for (const auto& unit : units) {
        fValue = static_cast<double>(nNs) / unit.fDivisor;
        pszUnit = unit.pszUnit;
        // Rounded as printed: 999.96 us is "1.00 ms", not "1000 us".
        if (fValue < 999.5 || &unit == &units[2])
            break;
    }
    char sz[48];
    // The bounds are where rounding adds a digit: 9.996 prints "10.0", 99.96 prints "100".
    if (fValue < 9.995)
        std::snprintf(sz, sizeof sz, "%.2f %s", fValue, pszUnit);
    else if (fValue < 99.95)
        std::snprintf(sz, sizeof sz, "%.1f %s", fValue, pszUnit);
    else
        std::snprintf(sz, sizeof sz, "%.0f %s", fValue, pszUnit);
    return sz;
}

std::string LatencyLine(const LatencySummary& latency, const char* pszMicro)
{
    if (!latency.IsMeasured())
        return {};
    return "Latency: p50 " + LatencyText(latency.nP50Ns, pszMicro) + ", p99 " + LatencyText(latency.nP99Ns, pszMicro) +
           ", max " + LatencyText(latency.nMaxNs, pszMicro);
}
