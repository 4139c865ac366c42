#pragma once

#include "document/Rates.h"
#include "report/ChartMath.h"

#include <cstdint>
#include <string>
#include <vector>

// The trend plot's arithmetic: one drive's rate of one size and direction
// over its runs, oldest on the left. Qt-free, so every position and label the
// paint uses is checked on its own. Coordinates are the plot widget's pixels.

// One run's point, its rate already in the unit shown (bytes or requests a
// second).
struct TrendSample
{
    uint64_t nValue = 0;
    bool bMarked = false;   // something made this rate doubtful
    std::string label;      // what the x axis says under it (its date)
};

// A gridline or axis label: where it lies along its axis, and its text.
struct TrendTick
{
    int nPos = 0;
    std::string text;
    bool operator==(const TrendTick&) const = default;
};

struct TrendDot
{
    int x = 0;
    int y = 0;
    bool bMarked = false;
    bool operator==(const TrendDot&) const = default;
};

// Room around the plot's frame for the labels, in pixels.
struct TrendMargins
{
    int left = 0;     // the rate labels
    int top = 0;
    int right = 0;
    int bottom = 0;   // the date labels
};

// The frame's height is split into this many steps by the gridlines.
constexpr int TREND_GRID_STEPS = 4;

// A round step of the unit's family (1, 2, 2.5 or 5 of its powers of 1000, or
// of 1024 for MiB/s) whose TREND_GRID_STEPS steps reach at least nMax.
uint64_t TrendStep(uint64_t nMax, RateUnit unit);

struct TrendLayout
{
    ChartRect plot;                  // the frame; the dots lie inside it
    uint64_t nFullScale = 0;         // the value at the frame's top
    std::vector<TrendTick> yTicks;   // gridlines from 0 at the bottom up, with rate texts
    std::vector<TrendTick> xTicks;   // under the dots they name, at most nMaxXLabels
    std::vector<TrendDot> dots;      // one per sample, in order
};

// Where everything goes in rcArea. The dots are evenly spaced by run order,
// a lone one in the middle, the first and last a few pixels inside the frame.
TrendLayout LayoutTrend(const std::vector<TrendSample>& samples, RateUnit unit, const ChartRect& rcArea,
                        const TrendMargins& margins, int nMaxXLabels);

// Which samples carry an x label: all when there are few, else nMaxLabels
// spread evenly with the first and last among them.
std::vector<size_t> TrendLabelIndices(size_t nSamples, int nMaxLabels);

// The text of a gridline's value: "0" at the bottom, else the rate's text.
std::string TrendValueText(uint64_t nValue, RateUnit unit);
