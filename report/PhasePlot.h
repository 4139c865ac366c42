#pragma once

#include "document/PhaseDetail.h"
#include "document/Rates.h"
#include "report/ChartMath.h"

#include <cstdint>
#include <string>
#include <vector>

// The phase view's arithmetic, free of Qt like the bar chart's: the scales,
// ticks and points of a phase's course, in pixels of the view.

struct PlotPoint
{
    int x = 0;
    int y = 0;

    bool operator==(const PlotPoint&) const = default;
};

// A linear axis from 0: full scale a whole number of steps, each step
// 1, 2 or 5 times a power of ten, so the tick labels stay short.
struct LinearScale
{
    double dStep = 1;
    int nSteps = 1;

    double FullScale() const { return dStep * nSteps; }
    bool operator==(const LinearScale&) const = default;
};
// The smallest such axis that holds dMax with at most nMaxSteps steps; an
// axis of one step of 1 for nothing to show.
LinearScale NiceScale(double dMax, int nMaxSteps = 5);

// A tick's text: no more digits than the step needs ("0.5", "2", "1500").
std::string TickText(double dValue, double dStep);

// A logarithmic latency axis in whole decades of nanoseconds: 10^nLow ns at
// the bottom, 10^nHigh ns at the top.
struct LogScale
{
    int nLow = 3;
    int nHigh = 6;

    bool operator==(const LogScale&) const = default;
};
// The decades that hold every latency from nMinNs to nMaxNs (at least one
// decade; 1 us to 1 ms when nothing was timed).
LogScale LatencyScale(uint64_t nMinNs, uint64_t nMaxNs);

// Every how many ticks of an axis nPixels long with nSteps steps a label
// goes, so that labels nLabelHeight high keep half a line between them.
int LabelEvery(int nLabelHeight, int nPixels, int nSteps);

// An interval's throughput in the unit: MB/s and MiB/s as values of those
// units, IO/s as requests a second.
double IntervalRate(const PhaseInterval& interval, uint32_t nIntervalMs, RateUnit unit);
// The mean latency of an interval's timed requests; 0 where none was timed.
uint64_t IntervalMeanNs(const PhaseInterval& interval);

// How much time the time axis spans: the phase's planned length, or as far
// as its intervals reach when it ran longer.
uint64_t PhaseSpanMs(size_t nIntervals, uint32_t nIntervalMs, uint64_t nPlannedMs);

// Where a time and a value lie in a plot rectangle (right and bottom
// excluded); values beyond the axis are kept on its edge.
int XOfTime(const ChartRect& rc, double dMs, uint64_t nSpanMs);
int YOfValue(const ChartRect& rc, double dValue, double dFullScale);
int YOfLatency(const ChartRect& rc, uint64_t nNs, const LogScale& scale);

// The intervals whose throughput is a whole interval's: an ended phase's
// last interval was cut short by the phase's end, and its rate would read
// low, so it is left out (the phase's rate counts it in its own time).
std::vector<PhaseInterval> WholeIntervals(const std::vector<PhaseInterval>& intervals, bool bEnded);

// The throughput line: one point at the middle of each interval.
std::vector<PlotPoint> RatePoints(const ChartRect& rc, const std::vector<PhaseInterval>& intervals,
                                  uint32_t nIntervalMs, uint64_t nSpanMs, RateUnit unit, const LinearScale& scale);
// The latency lines, mean or maximum per interval; intervals without a timed
// request have no point.
std::vector<PlotPoint> LatencyPoints(const ChartRect& rc, const std::vector<PhaseInterval>& intervals,
                                     uint32_t nIntervalMs, uint64_t nSpanMs, const LogScale& scale, bool bMax);

// The temperature axis in whole degrees, a nice span around what was recorded.
struct TemperatureAxis
{
    int nLowC = 0;
    int nHighC = 100;

    bool operator==(const TemperatureAxis&) const = default;
};
TemperatureAxis TemperatureRange(const std::vector<TemperatureSample>& samples);
std::vector<PlotPoint> TemperaturePoints(const ChartRect& rc, const std::vector<TemperatureSample>& samples,
                                         uint64_t nSpanMs, const TemperatureAxis& axis);

// Where one phase is drawn within its panel: its title line on top, the
// throughput strip, the latency strip under it, and the table of
// percentiles at the right. Room for the axis labels is left beside and
// under the strips.
struct PhasePanelLayout
{
    ChartRect title;
    ChartRect rate;
    ChartRect latency;
    ChartRect table;
};
// nTextHeight: one line of the view's font; nLabelWidth: the widest axis
// label; nTableWidth: the percentile table's width.
PhasePanelLayout LayoutPhasePanel(const ChartRect& rcPanel, int nTextHeight, int nLabelWidth, int nTableWidth);
