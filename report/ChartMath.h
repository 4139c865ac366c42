#pragma once

#include "document/Rates.h"

#include <array>
#include <cstdint>
#include <string>

// The chart's arithmetic, kept free of Qt so that every number the paint uses
// can be checked on its own. All coordinates are pixels of the form's client
// area.

struct ChartLayout
{
    uint16_t left = 0;   // 0 when the chart's left edge is scrolled out of view
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t barHeight = 0;
    uint16_t clipLeft = 0;   // how far the left edge lies outside the client area
    uint16_t clipTop = 0;
};

// A rectangle by its edges; right and bottom excluded.
struct ChartRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const ChartRect&) const = default;
};

// From the chart area's rectangle and the tops of the first and last table
// labels (1100 and 1120), all in client coordinates.
ChartLayout GetChartLayout(const ChartRect& rcChart, int nFirstLabelTop, int nLastLabelTop);

// The colour box one bar high, centred on a legend label and just right of it.
ChartRect PlaceLegendBox(const ChartRect& rcLabel, uint16_t nBarHeight);

constexpr int NUM_SCALE_STEPS = 12;

// The full-scale ladder of a unit; row 0..11.
uint64_t FullScaleStep(RateUnit unit, int nRow);
// What the ladder adds per row past its last row.
uint64_t FullScaleIncrement(RateUnit unit);

// The first ladder value greater than nValue (automatic scale for a value
// about to be drawn), continued past the last row when needed; saturates at
// the largest 64-bit value instead of wrapping.
uint64_t FullScaleAbove(RateUnit unit, uint64_t nValue);
// The first ladder value at least nValue (scale for results already held).
uint64_t FullScaleAtLeast(RateUnit unit, uint64_t nValue);

// What FitScaleToValue decides: false when the document's maximum is already
// larger than the value (the scale stays); else true with the new full scale.
bool FitScaleDecision(RateUnit unit, uint64_t nValue, uint64_t nDocMax, uint64_t& nFullScale);

// The ten axis labels 1054..1063 for a full scale ("%.1f", final ".0" dropped).
std::array<std::string, 10> AxisLabels(RateUnit unit, uint64_t nFullScale);
// The caption, label 1089.
std::string AxisCaption(RateUnit unit, uint64_t nFullScale);

// The bar's length in pixels for a value against the full scale; never
// divides by zero nor overflows. A value above the full scale gives more than
// the width; BarRect keeps the bar inside the chart.
uint64_t BarLength(uint16_t nWidth, uint64_t nValue, uint64_t nFullScale);

// Which part of a bar's band a bar takes. Alone, a bar fills its band; while
// a file is compared, the current bar keeps the band's upper rows and the
// compared file's bar lies in the rows under it, so neither covers the other.
enum class BarPart
{
    Whole,
    Current,
    Reference,
};

// Rows of a band of nBarHeight that a compared file's bar takes: two fifths,
// rounded; 0 where the band is too thin to split.
int ReferenceBarRows(uint16_t nBarHeight);

// The rectangle of one bar: the write bar at the top of the row, the read
// bar at its bottom; the row's table label gives its top and bottom. Empty when the
// bar has no visible length. The right end is kept inside the chart area.
ChartRect BarRect(const ChartLayout& layout, uint64_t nValue, uint64_t nFullScale, BarDirection direction,
                  int nLabelTop, int nLabelBottom, BarPart part = BarPart::Whole);

// The chart's black frame in the paint's coordinates: where the chart area
// lies, a clipped edge included.
ChartRect ChartFrameRect(const ChartLayout& layout);

// The x positions of the nine gridlines inside that frame.
std::array<int, 9> GridlineXs(const ChartLayout& layout);
