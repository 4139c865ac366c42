/*
 * Supplies the p99 view's numbers: a row's p99 for each direction, their largest across the
 * measured rows, a 1-2-5 full scale above it, and that scale's labels and caption. AxisDivisor
 * picks one unit for both labels and caption, so they agree.
 */
#include "report/LatencyView.h"

#include "document/BenchDoc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint64_t NS_PER_US = 1000;
constexpr uint64_t NS_PER_MS = 1000 * NS_PER_US;
constexpr uint64_t NS_PER_S = 1000 * NS_PER_MS;

const LatencySummary& LatencyOf(const RateEntry& row, BarDirection direction)
{
    return (direction == BAR_WRITE ? row.writephase : row.readphase).latency;
}

// The unit the axis of a full scale is told in.
uint64_t AxisDivisor(uint64_t nFullScaleNs)
{
    // A full scale of exactly 1,000,000 ns is told in ms, one just under it in us.
    return nFullScaleNs >= NS_PER_S ? NS_PER_S : nFullScaleNs >= NS_PER_MS ? NS_PER_MS : NS_PER_US;
}

}

bool HasP99(const RateEntry& row, BarDirection direction)
{
    return HasRate(row, UNITS_DECIMAL, direction) && LatencyOf(row, direction).IsMeasured();
}

uint64_t P99Of(const RateEntry& row, BarDirection direction)
{
    return LatencyOf(row, direction).nP99Ns;
}

uint64_t P99MaximumOf(const CBenchDoc& doc)
{
    uint64_t nMax = 0;
    const RowRange rows = MeasuredRows(doc);
    // MeasuredRows gives an inclusive range; a direction without a measured p99 is passed over.
    for (int r = rows.first; r <= rows.last; ++r)
        for (const BarDirection direction : {BAR_WRITE, BAR_READ})
            if (HasP99(doc.rates[r], direction))
                nMax = std::max(nMax, P99Of(doc.rates[r], direction));
    return nMax;
}

uint64_t LatencyFullScale(uint64_t nMaxNs)
{
    // 1000 s is beyond any request a phase waits for; the ladder stops there.
    for (uint64_t nPower = NS_PER_US; nPower < 1000 * NS_PER_S; nPower *= 10)
        for (const uint64_t nStep : {1, 2, 5})
            if (nStep * nPower >= nMaxNs)
                return nStep * nPower;
    return 1000 * NS_PER_S;
}

std::array<std::string, 10> LatencyAxisLabels(uint64_t nFullScaleNs)
{
    const double dUnit = static_cast<double>(AxisDivisor(nFullScaleNs));
    std::array<std::string, 10> labels;
    for (int i = 0; i < 10; ++i) {
        char sz[64];
        // A 5 ms scale is told in ms and labelled 0.5, 1, 1.5 ... 5.
        std::snprintf(sz, sizeof sz, "%.1f", static_cast<double>(nFullScaleNs) * (i + 1) / 10 / dUnit);
        // "0.4" and "40", not "40.0".
        const size_t n = std::strlen(sz);
        if (n >= 2 && std::strcmp(sz + n - 2, ".0") == 0)
            sz[n - 2] = '\0';
        labels[i] = sz;
    }
    return labels;
}

std::string LatencyAxisCaption(uint64_t nFullScaleNs, const char* pszMicro)
{
    const uint64_t nDivisor = AxisDivisor(nFullScaleNs);
    const char* pszUnit = nDivisor == NS_PER_S ? "s" : nDivisor == NS_PER_MS ? "ms" : pszMicro;
    return std::string("p99 Latency - ") + pszUnit;
}
