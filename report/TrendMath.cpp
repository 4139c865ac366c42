/*
 * Positions and labels for the trend chart. The plot frame is the area minus its margins.
 * TrendStep picks a round gridline step, and four steps make the value at the frame's top. ValueY
 * maps rates onto rows and DotX spaces the dots by index. TrendLabelIndices chooses which dots get
 * a date label, and each label takes its x from the dot it names.
 */
#include "report/TrendMath.h"

#include "report/RateFormat.h"

#include <algorithm>
#include <cmath>

namespace {

// Padding between the frame and the first and last dot, so neither sits on
// the frame's line, nor the ring around the chosen run.
constexpr int DOT_INSET = 12;

// The y of a value: 0 on the frame's bottom row, the full scale on its top.
int ValueY(const ChartRect& plot, uint64_t nValue, uint64_t nFullScale)
{
    // The minus one makes the full scale land exactly on plot.top: bottom - 1 - (bottom - top - 1)
    // = top. Values above the full scale are clamped to the top.
    const int nHeight = plot.bottom - plot.top - 1;
    if (nFullScale == 0 || nHeight <= 0)
        return plot.bottom - 1;
    const double dShare = std::min(1.0, static_cast<double>(nValue) / static_cast<double>(nFullScale));
    return plot.bottom - 1 - static_cast<int>(std::lround(dShare * nHeight));
}

int DotX(const ChartRect& plot, size_t nIndex, size_t nCount)
{
    const int nLeft = plot.left + DOT_INSET;
    const int nWidth = std::max(0, plot.right - plot.left - 1 - 2 * DOT_INSET);
    if (nCount <= 1)
        return plot.left + (plot.right - plot.left) / 2;
    // For example, with left 0, right 125 and three dots, the width is 125 - 1 - 24 = 100, so the
    // dots fall at x 12, 62 and 112.
    return nLeft + static_cast<int>(std::lround(static_cast<double>(nWidth) * static_cast<double>(nIndex) /
                                                static_cast<double>(nCount - 1)));
}

}

uint64_t TrendStep(uint64_t nMax, RateUnit unit)
{
    const uint64_t nBase = unit == UNITS_BINARY ? 1024 : 1000;
    uint64_t nPower = 1;
    // nPower becomes the largest power of the base not above nMax, or 1. For example, a decimal
    // nMax of 3,500,000 gives 1,000,000. The steps tried are then 100k, 200k, 250k and 500k, whose
    // four steps fall short, so the first to reach is 1M (4M in all).
    while (nPower <= nMax / nBase)
        nPower *= nBase;
    // Steps as multiples of the power below nMax: quarter steps of a binary
    // power stay whole (256 KiB), tenths of a decimal one (100 KB).
    static const double kDecimal[] = {0.1, 0.2, 0.25, 0.5, 1, 2, 2.5, 5, 10, 20, 25, 50, 100, 200, 250, 500};
    static const double kBinary[] = {0.125, 0.25, 0.5, 1, 2, 2.5, 5, 10, 20, 25, 50, 100, 200, 250, 500};
    const double dMax = static_cast<double>(std::max<uint64_t>(nMax, 1));
    const double* pBegin = unit == UNITS_BINARY ? std::begin(kBinary) : std::begin(kDecimal);
    const double* pEnd = unit == UNITS_BINARY ? std::end(kBinary) : std::end(kDecimal);
    for (const double* p = pBegin; p != pEnd; ++p) {
        const double dStep = *p * static_cast<double>(nPower);
        // Below one a second there is no fraction to show.
        if (dStep < 1 || dStep != std::floor(dStep))
            continue;
        if (dStep * TREND_GRID_STEPS >= dMax)
            return static_cast<uint64_t>(dStep);
    }
    return nPower * 500;
}

std::string TrendValueText(uint64_t nValue, RateUnit unit)
{
    return nValue == 0 ? std::string("0") : FormatRateText(nValue, unit);
}

std::vector<size_t> TrendLabelIndices(size_t nSamples, int nMaxLabels)
{
    std::vector<size_t> indices;
    if (nSamples == 0 || nMaxLabels <= 0)
        return indices;
    const size_t nLabels = std::min(nSamples, static_cast<size_t>(nMaxLabels));
    // A lone label goes on the last sample.
    if (nLabels == 1)
        return {nSamples == 1 ? 0 : nSamples - 1};
    for (size_t i = 0; i < nLabels; ++i) {
        // The indices are spread with rounding. For example, 10 samples with 4 labels give 0, 3, 6
        // and 9.
        const size_t nIndex = (i * (nSamples - 1) + (nLabels - 1) / 2) / (nLabels - 1);
        if (indices.empty() || indices.back() != nIndex)
            indices.push_back(nIndex);
    }
    return indices;
}

TrendLayout LayoutTrend(const std::vector<TrendSample>& samples, RateUnit unit, const ChartRect& rcArea,
                        const TrendMargins& margins, int nMaxXLabels)
{
    TrendLayout layout;
    layout.plot = {rcArea.left + margins.left, rcArea.top + margins.top, rcArea.right - margins.right,
                   rcArea.bottom - margins.bottom};
    // A frame with no room gets no scale, ticks or dots.
    if (layout.plot.IsEmpty())
        return layout;
    uint64_t nMax = 0;
    for (const TrendSample& sample : samples)
        nMax = std::max(nMax, sample.nValue);
    const uint64_t nStep = TrendStep(nMax, unit);
    // An nMax of 0 still gives a step of 1, so the scale is never zero here.
    layout.nFullScale = nStep * TREND_GRID_STEPS;
    for (int i = 0; i <= TREND_GRID_STEPS; ++i) {
        const uint64_t nValue = nStep * static_cast<uint64_t>(i);
        layout.yTicks.push_back({ValueY(layout.plot, nValue, layout.nFullScale), TrendValueText(nValue, unit)});
    }
    for (size_t i = 0; i < samples.size(); ++i)
        layout.dots.push_back({DotX(layout.plot, i, samples.size()),
                               ValueY(layout.plot, samples[i].nValue, layout.nFullScale), samples[i].bMarked});
    for (size_t nIndex : TrendLabelIndices(samples.size(), nMaxXLabels))
        layout.xTicks.push_back({layout.dots[nIndex].x, samples[nIndex].label});
    return layout;
}
