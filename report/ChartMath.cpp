/*
 * Works out the chart's pixels and scales without Qt. GetChartLayout turns the chart area and the
 * table labels into a ChartLayout, which BarRect, ChartFrameRect and GridlineXs then read to place
 * each bar, the frame and the gridlines. Full scales come from a twelve-row ladder per unit,
 * continued past its end in steps equal to its last row. AxisLabels and AxisCaption word a full
 * scale, and BarLength measures a value against it.
 */
#include "report/ChartMath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr uint64_t MIB = uint64_t(1) << 20;
constexpr uint64_t GIB = uint64_t(1) << 30;
constexpr uint64_t MAX_U64 = std::numeric_limits<uint64_t>::max();

// GCC's and clang's 128-bit integer, named once so that -Wpedantic accepts it.
__extension__ typedef unsigned __int128 Uint128;

// One column per unit, picked by RateUnitAt; each column rises row by row, and its last row is
// also the increment that continues the ladder.
constexpr uint64_t g_FullScaleSteps[NUM_SCALE_STEPS][3] = {
    {100000000, 100 * MIB, 50},     {200000000, 200 * MIB, 100},      {400000000, 400 * MIB, 500},
    {600000000, 600 * MIB, 1000},   {800000000, 800 * MIB, 5000},     {1000000000, GIB, 10000},
    {2000000000, 2 * GIB, 50000},   {4000000000, 4 * GIB, 100000},    {6000000000, 6 * GIB, 500000},
    {8000000000, 8 * GIB, 1000000}, {10000000000, 10 * GIB, 5000000}, {20000000000, 20 * GIB, 10000000},
};

uint16_t ToU16(int n)
{
    return static_cast<uint16_t>(std::clamp(n, 0, 0xFFFF));
}

// Row 11 plus as many increments as make it at least nValue, saturating.
uint64_t Continued(RateUnit unit, uint64_t nValue)
{
    const uint64_t nLast = FullScaleStep(unit, NUM_SCALE_STEPS - 1);
    const uint64_t nStep = FullScaleIncrement(unit);
    if (nValue <= nLast)
        return nLast;
    // Rounded up to whole increments: in the first column, 45,000,000,000 is 25,000,000,000 past
    // the last row, so it takes 2 steps of 20,000,000,000 and gives 60,000,000,000.
    const uint64_t nSteps = (nValue - nLast + nStep - 1) / nStep;
    // Checked before multiplying, so a value near the 64-bit limit saturates instead of wrapping.
    if (nSteps > (MAX_U64 - nLast) / nStep)
        return MAX_U64;
    return nLast + nSteps * nStep;
}

std::string OneDecimal(double d)
{
    char sz[64];
    std::snprintf(sz, sizeof sz, "%.1f", d);
    const size_t n = std::strlen(sz);
    if (n >= 2 && std::strcmp(sz + n - 2, ".0") == 0)
        sz[n - 2] = '\0';
    return sz;
}

}

ChartLayout GetChartLayout(const ChartRect& rcChart, int nFirstLabelTop, int nLastLabelTop)
{
    ChartLayout layout;
    // A chart scrolled past the client area's left edge keeps that overhang in clipLeft and starts
    // at 0, so ChartFrameRect can put the frame's edge back outside the paint area.
    if (rcChart.left < 0) {
        layout.clipLeft = ToU16(-rcChart.left);
        layout.left = 0;
    } else {
        layout.left = ToU16(rcChart.left);
    }
    if (rcChart.top < 0) {
        layout.clipTop = ToU16(-rcChart.top);
        layout.top = 0;
    } else {
        layout.top = ToU16(rcChart.top);
    }
    layout.width = ToU16(rcChart.right - rcChart.left);
    layout.height = ToU16(rcChart.bottom - rcChart.top);
    const int nSpan = std::max(0, nLastLabelTop - nFirstLabelTop);
    // Divided before multiplying: a label span of 400 pixels gives (20 * 3) / 8 = 7 rows, and a
    // span under 20 gives 0.
    layout.barHeight = ToU16(((nSpan / 20) * 3) / 8);
    return layout;
}

ChartRect PlaceLegendBox(const ChartRect& rcLabel, uint16_t nBarHeight)
{
    ChartRect rc;
    // Four pixels right of the label; right minus left comes to the label's own width minus 4.
    rc.left = rcLabel.right + 4;
    rc.right = 2 * rcLabel.right - rcLabel.left;
    // The spare height is halved with the odd pixel above: a label from 10 to 30 with a 7-row bar
    // gives (30 - 7 - 10 + 1) / 2 = 7, so rows 17 to 23.
    rc.top = rcLabel.top + ((rcLabel.bottom - nBarHeight) - rcLabel.top + 1) / 2;
    rc.bottom = rc.top + nBarHeight;
    return rc;
}

uint64_t FullScaleStep(RateUnit unit, int nRow)
{
    return g_FullScaleSteps[std::clamp(nRow, 0, NUM_SCALE_STEPS - 1)][RateUnitAt(unit)];
}

uint64_t FullScaleIncrement(RateUnit unit)
{
    return FullScaleStep(unit, NUM_SCALE_STEPS - 1);
}

// Strictly greater: a value on a row, such as the first column's 100,000,000, moves up to
// 200,000,000.
uint64_t FullScaleAbove(RateUnit unit, uint64_t nValue)
{
    for (int i = 0; i < NUM_SCALE_STEPS; ++i)
        if (FullScaleStep(unit, i) > nValue)
            return FullScaleStep(unit, i);
    // "At least" past the ladder: a value on a continued step keeps that step.
    return Continued(unit, nValue);
}

uint64_t FullScaleAtLeast(RateUnit unit, uint64_t nValue)
{
    for (int i = 0; i < NUM_SCALE_STEPS; ++i)
        if (FullScaleStep(unit, i) >= nValue)
            return FullScaleStep(unit, i);
    return Continued(unit, nValue);
}

bool FitScaleDecision(RateUnit unit, uint64_t nValue, uint64_t nDocMax, uint64_t& nFullScale)
{
    // Only a document maximum strictly above the value keeps the scale; an equal one still refits.
    if (nDocMax > nValue)
        return false;
    nFullScale = FullScaleAbove(unit, nValue);
    return true;
}

std::array<std::string, 10> AxisLabels(RateUnit unit, uint64_t nFullScale)
{
    // Cut by 1024 or 1000 until below it, leaving the number in the caption's unit: 400 MiB in
    // binary units becomes 400, labelled 40, 80 ... 400, and an IO/s scale of 50 stays 50,
    // labelled 5 ... 50.
    uint64_t v = nFullScale;
    if (unit == UNITS_BINARY) {
        while (v >= 1024)
            v >>= 10;
    } else {
        while (v >= 1000)
            v /= 1000;
    }
    const double dStep = static_cast<double>(v) / 10;
    double dSum = 0;
    std::array<std::string, 10> labels;
    for (int i = 0; i < 10; ++i) {
        dSum += dStep;
        labels[i] = OneDecimal(dSum);
    }
    return labels;
}

// Each threshold is where AxisLabels makes one more division, so caption and labels name one unit:
// 200,000,000 is cut twice to 200 and captioned MB/s.
std::string AxisCaption(RateUnit unit, uint64_t F)
{
    if (unit == UNITS_BINARY) {
        if (F < GIB)
            return "Transfer Rate - MiB/s";
        return F < (uint64_t(1) << 40) ? "Transfer Rate - GiB/s" : "Transfer Rate - TiB/s";
    }
    if (unit == UNITS_IOPS) {
        std::string s = "Transfer Rate - IO/s";
        if (F < 1000)
            return s;
        if (F < 1000000)
            return s + " (Thousands)";
        if (F < 1000000000)
            return s + " (Millions)";
        if (F < 1000000000000)
            return s + " (Billions)";
        return s + " (Trillions)";
    }
    if (F < 1000000000)
        return "Transfer Rate - MB/s";
    return F < 1000000000000 ? "Transfer Rate - GB/s" : "Transfer Rate - TB/s";
}

uint64_t BarLength(uint16_t nWidth, uint64_t nValue, uint64_t nFullScale)
{
    uint64_t v = nValue;
    uint64_t F = nFullScale;
    // Value and scale are cut by 1000 together, keeping their ratio: width 500, value 150,000,000
    // and scale 200,000,000 become 150,000 and 200,000, giving 375 pixels. A scale under 1000
    // becomes 0 here.
    if (v >= (uint64_t(1) << 32) || v > 2000000) {
        v /= 1000;
        F /= 1000;
    }
    if (F == 0)
        return v == 0 ? 0 : nWidth;   // no scale to measure against: a set value fills the chart
    // Only a value far beyond the scale makes width x value leave 64 bits;
    // the wide product keeps the result exact, saturated at 64 bits.
    const Uint128 nLength = static_cast<Uint128>(nWidth) * v / F;
    return nLength > MAX_U64 ? MAX_U64 : static_cast<uint64_t>(nLength);
}

int ReferenceBarRows(uint16_t nBarHeight)
{
    // A 7-row band gives 16 / 5 = 3 rows, a 2-row band 1.
    return nBarHeight < 2 ? 0 : std::max(1, (2 * nBarHeight + 2) / 5);
}

ChartRect BarRect(const ChartLayout& layout, uint64_t nValue, uint64_t nFullScale, BarDirection direction,
                  int nLabelTop, int nLabelBottom, BarPart part)
{
    const uint64_t nLength = std::min<uint64_t>(BarLength(layout.width, nValue, nFullScale), layout.width);
    const int nEnd = layout.left + static_cast<int>(nLength);
    // A bar ending inside the scrolled-away part gives the empty rectangle.
    const int nRight = nEnd > layout.clipLeft ? nEnd - layout.clipLeft : 0;
    ChartRect rc;
    if (nRight == 0)
        return rc;
    // One pixel right of a visible frame's left line; from 0 when that edge is scrolled away.
    rc.left = layout.left == 0 ? 0 : layout.left + 1;
    rc.right = nRight;
    rc.top = direction == BAR_WRITE ? nLabelTop + 1 : nLabelBottom - layout.barHeight - 2;
    rc.bottom = rc.top + layout.barHeight;
    const int nReferenceRows = ReferenceBarRows(layout.barHeight);
    // With 3 reference rows of 7, the current bar keeps the upper 4 rows and the reference the
    // lower 3; where the band cannot split, the reference bar is empty and the current bar fills
    // the band.
    if (part == BarPart::Current && nReferenceRows > 0)
        rc.bottom -= nReferenceRows;
    else if (part == BarPart::Reference)
        rc.top = nReferenceRows > 0 ? rc.bottom - nReferenceRows : rc.bottom;
    return rc;
}

ChartRect ChartFrameRect(const ChartLayout& layout)
{
    // Negative when clipped, so the hidden edge falls outside the paint area instead of being
    // drawn at 0.
    const int nLeft = layout.left - layout.clipLeft;
    const int nTop = layout.top - layout.clipTop;
    return ChartRect{nLeft, nTop, nLeft + layout.width, nTop + layout.height};
}

std::array<int, 9> GridlineXs(const ChartLayout& layout)
{
    const int nLeft = ChartFrameRect(layout).left;
    std::array<int, 9> xs{};
    for (int i = 1; i <= 9; ++i)
        xs[i - 1] = nLeft + (i * layout.width) / 10;
    return xs;
}
