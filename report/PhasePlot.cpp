/*
 * Places a phase's throughput, latency and temperature over time. LayoutPhasePanel splits the
 * panel into title, table and two plots; NiceScale, LatencyScale and TemperatureRange set each
 * axis from the data. RatePoints, LatencyPoints and TemperaturePoints then map intervals and
 * samples to pixels through XOfTime and the Y functions, which clamp every point into its
 * rectangle. Intervals are slices of nIntervalMs, each plotted at its middle.
 */
#include "report/PhasePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr double MB = 1'000'000.0;
constexpr double MIB = 1024.0 * 1024.0;

int Clamp(double d, int nLow, int nHigh)
{
    if (!(d >= nLow))   // NaN too
        return nLow;
    if (d > nHigh)
        return nHigh;
    return static_cast<int>(std::lround(d));
}

// The bottom row and the right column that still belong to the rectangle.
int LastY(const ChartRect& rc)
{
    // For an empty rectangle these fall back to its top and left.
    return std::max(rc.top, rc.bottom - 1);
}
int LastX(const ChartRect& rc)
{
    return std::max(rc.left, rc.right - 1);
}
}

LinearScale NiceScale(double dMax, int nMaxSteps)
{
    nMaxSteps = std::max(1, nMaxSteps);
    // Zero, negative, NaN or infinite maxima give the default scale.
    if (!(dMax > 0) || !std::isfinite(dMax))
        return {};
    const double dRough = dMax / nMaxSteps;
    // With dMax 730 and 5 steps the rough step is 146 and the power 100: 100 is too small, 200
    // fits with ceil(3.65) = 4 steps, so the scale runs to 800.
    double dPower = std::pow(10.0, std::floor(std::log10(dRough)));
    for (;;) {
        for (const double dFactor : {1.0, 2.0, 5.0}) {
            const double dStep = dFactor * dPower;
            // A little slack so that a value equal to a tick is not pushed a step up by rounding.
            const double dSteps = std::ceil(dMax / dStep - 1e-9);
            if (dStep >= dRough * (1 - 1e-9) && dSteps <= nMaxSteps)
                return {dStep, std::max(1, static_cast<int>(dSteps))};
        }
        dPower *= 10;
    }
}

std::string TickText(double dValue, double dStep)
{
    // As many decimals as the step has below the point, at most three.
    int nDecimals = 0;
    // A step of 0.25 gives two decimals (0.25, 2.5, then 25 is whole); a step of 200 none.
    for (double dScaled = dStep; nDecimals < 3 && std::fabs(dScaled - std::round(dScaled)) > 1e-6; dScaled *= 10)
        ++nDecimals;
    char sz[64];
    std::snprintf(sz, sizeof sz, "%.*f", nDecimals, dValue);
    return sz;
}

LogScale LatencyScale(uint64_t nMinNs, uint64_t nMaxNs)
{
    if (nMaxNs == 0)
        return {};
    // A missing minimum, or one above the maximum, is taken as the maximum.
    if (nMinNs == 0 || nMinNs > nMaxNs)
        nMinNs = nMaxNs;
    const int nLow = static_cast<int>(std::floor(std::log10(static_cast<double>(nMinNs))));
    int nHigh = static_cast<int>(std::ceil(std::log10(static_cast<double>(nMaxNs))));
    // At least one decade: 45,000 to 3,200,000 ns spans decades 4 to 7, and a lone 1,000 ns gives
    // 3 to 4.
    if (nHigh <= nLow)
        nHigh = nLow + 1;
    return {nLow, nHigh};
}

int LabelEvery(int nLabelHeight, int nPixels, int nSteps)
{
    if (nSteps <= 0 || nPixels <= 0)
        return 1;
    const int nNeeded = nLabelHeight * 3 / 2;
    // The smallest k with k * nPixels / nSteps >= nNeeded.
    const long long nEvery = (static_cast<long long>(nNeeded) * nSteps + nPixels - 1) / nPixels;
    return static_cast<int>(std::clamp<long long>(nEvery, 1, nSteps));
}

double IntervalRate(const PhaseInterval& interval, uint32_t nIntervalMs, RateUnit unit)
{
    if (nIntervalMs == 0)
        return 0;
    // 50,000,000 bytes in a 250 ms interval are 200 MB/s; 200,000 requests are 800,000 IO/s.
    const double dSeconds = nIntervalMs / 1000.0;
    switch (unit) {
    case UNITS_BINARY:
        return static_cast<double>(interval.nBytes) / MIB / dSeconds;
    case UNITS_IOPS:
        return interval.nCount / dSeconds;
    case UNITS_DECIMAL:
        break;
    }
    return static_cast<double>(interval.nBytes) / MB / dSeconds;
}

uint64_t IntervalMeanNs(const PhaseInterval& interval)
{
    // Integer mean, rounded down; 0 where nothing was timed.
    return interval.nTimed == 0 ? 0 : interval.nLatencySumNs / interval.nTimed;
}

uint64_t PhaseSpanMs(size_t nIntervals, uint32_t nIntervalMs, uint64_t nPlannedMs)
{
    const uint64_t nReached = static_cast<uint64_t>(nIntervals) * nIntervalMs;
    // At least 1 ms, so XOfTime never divides by 0; a phase that outran its plan stretches the
    // axis to what it reached.
    return std::max<uint64_t>({nReached, nPlannedMs, 1});
}

int XOfTime(const ChartRect& rc, double dMs, uint64_t nSpanMs)
{
    const double dFraction = nSpanMs == 0 ? 0 : dMs / static_cast<double>(nSpanMs);
    return Clamp(rc.left + dFraction * (LastX(rc) - rc.left), rc.left, LastX(rc));
}

int YOfValue(const ChartRect& rc, double dValue, double dFullScale)
{
    const double dFraction = dFullScale > 0 ? dValue / dFullScale : 0;
    // The bottom row is zero and the top row the full scale; larger values stay on the top row.
    return Clamp(LastY(rc) - dFraction * (LastY(rc) - rc.top), rc.top, LastY(rc));
}

int YOfLatency(const ChartRect& rc, uint64_t nNs, const LogScale& scale)
{
    if (nNs == 0)
        return LastY(rc);
    const double dDecades = scale.nHigh - scale.nLow;
    // On decades 4 to 7, 100,000 ns lies a third of the way up.
    const double dFraction = (std::log10(static_cast<double>(nNs)) - scale.nLow) / dDecades;
    return Clamp(LastY(rc) - dFraction * (LastY(rc) - rc.top), rc.top, LastY(rc));
}

std::vector<PhaseInterval> WholeIntervals(const std::vector<PhaseInterval>& intervals, bool bEnded)
{
    if (!bEnded || intervals.size() < 2)
        return intervals;
    return std::vector<PhaseInterval>(intervals.begin(), intervals.end() - 1);
}

std::vector<PlotPoint> RatePoints(const ChartRect& rc, const std::vector<PhaseInterval>& intervals,
                                  uint32_t nIntervalMs, uint64_t nSpanMs, RateUnit unit, const LinearScale& scale)
{
    std::vector<PlotPoint> points;
    points.reserve(intervals.size());
    for (size_t i = 0; i < intervals.size(); ++i) {
        // With 250 ms intervals the third point (i = 2) stands at 625 ms.
        const double dMiddleMs = (static_cast<double>(i) + 0.5) * nIntervalMs;
        points.push_back({XOfTime(rc, dMiddleMs, nSpanMs),
                          YOfValue(rc, IntervalRate(intervals[i], nIntervalMs, unit), scale.FullScale())});
    }
    return points;
}

std::vector<PlotPoint> LatencyPoints(const ChartRect& rc, const std::vector<PhaseInterval>& intervals,
                                     uint32_t nIntervalMs, uint64_t nSpanMs, const LogScale& scale, bool bMax)
{
    std::vector<PlotPoint> points;
    for (size_t i = 0; i < intervals.size(); ++i) {
        // Intervals with no timed request get no point, so there can be fewer points than
        // intervals.
        if (intervals[i].nTimed == 0)
            continue;
        const uint64_t nNs = bMax ? intervals[i].nLatencyMaxNs : IntervalMeanNs(intervals[i]);
        const double dMiddleMs = (static_cast<double>(i) + 0.5) * nIntervalMs;
        points.push_back({XOfTime(rc, dMiddleMs, nSpanMs), YOfLatency(rc, nNs, scale)});
    }
    return points;
}

TemperatureAxis TemperatureRange(const std::vector<TemperatureSample>& samples)
{
    if (samples.empty())
        return {};
    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end(),
                                              [](const auto& a, const auto& b) { return a.nMilliC < b.nMilliC; });
    // Whole 5-degree steps around what was seen, at least 10 degrees, so a
    // steady drive draws a flat line rather than noise blown up.
    int nLow = static_cast<int>(std::floor(lo->nMilliC / 5000.0)) * 5;
    // 41.3 to 44.8 degrees gives 40 and 45, widened to 40 to 50.
    int nHigh = static_cast<int>(std::ceil(hi->nMilliC / 5000.0)) * 5;
    if (nHigh - nLow < 10)
        nHigh = nLow + 10;
    return {nLow, nHigh};
}

std::vector<PlotPoint> TemperaturePoints(const ChartRect& rc, const std::vector<TemperatureSample>& samples,
                                         uint64_t nSpanMs, const TemperatureAxis& axis)
{
    std::vector<PlotPoint> points;
    points.reserve(samples.size());
    for (const TemperatureSample& s : samples)
        points.push_back(
            {XOfTime(rc, s.nAtMs, nSpanMs), YOfValue(rc, s.nMilliC / 1000.0 - axis.nLowC, axis.nHighC - axis.nLowC)});
    return points;
}

PhasePanelLayout LayoutPhasePanel(const ChartRect& rcPanel, int nTextHeight, int nLabelWidth, int nTableWidth)
{
    PhasePanelLayout layout;
    // Half a text line, at least 2 pixels: 16-pixel text gives 8.
    const int nGap = std::max(2, nTextHeight / 2);
    layout.title = {rcPanel.left, rcPanel.top, rcPanel.right, rcPanel.top + nTextHeight};
    layout.table = {std::max(rcPanel.left, rcPanel.right - nTableWidth), layout.title.bottom + nGap, rcPanel.right,
                    rcPanel.bottom};
    // The plots: the axis labels on their left and right (throughput,
    // temperature), half a line above for the top label, and the time
    // labels under the latency strip.
    const int nLeft = rcPanel.left + nLabelWidth + nGap;
    // These maxima keep the plots from a negative width or height when the panel is too small.
    const int nRight = std::max(nLeft, layout.table.left - nGap - nLabelWidth);
    const int nTop = layout.title.bottom + nGap;
    const int nBottom = std::max(nTop, rcPanel.bottom - nTextHeight - nGap);
    // Throughput takes three fifths, latency the rest, a line between them.
    const int nPlotHeight = std::max(0, nBottom - nTop - nGap);
    const int nRateHeight = nPlotHeight * 3 / 5;
    layout.rate = {nLeft, nTop, nRight, nTop + nRateHeight};
    // With 16-pixel text and 208 pixels from top to bottom, 120 go to throughput, 8 to the gap and
    // 80 to latency.
    layout.latency = {nLeft, std::min(layout.rate.bottom + nGap, nBottom), nRight, nBottom};
    return layout;
}
