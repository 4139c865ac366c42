/*
 * Checks the phase plot's arithmetic apart from any drawing. Linear and decade scales are chosen
 * for a maximum, tick texts and label spacing are derived from them, and each interval's bytes,
 * requests and timed latency are turned into a rate or a mean. Times and values are mapped to
 * pixels clamped into a rectangle, those mappings are strung into rate, latency and temperature
 * lines, and a panel is split into title, two strips and a table. Each test feeds fixed inputs and
 * compares exact results.
 */
#include "report/PhasePlot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The cases fit the smallest 1, 2 or 5 step whose count stays within nMaxSteps. For 7 in 5, step 1
// needs 7 steps, so step 2 with 4 steps (8) is chosen. For 11, step 2 would need 6, so step 5 with
// 3 steps (15) is chosen. Zero or negative maxima give one step of 1, and nMaxSteps 0 behaves as
// 1, so 3 gets a single step of 5.
TEST(PhasePlotScale, StepsAreOneTwoOrFiveTimesAPowerOfTenAndHoldTheMaximum)
{
    const struct
    {
        double dMax;
        int nMaxSteps;
        double dStep;
        int nSteps;
    } cases[] = {
        {0, 5, 1, 1},          // nothing to show
        {-3, 5, 1, 1},         // never a negative axis
        {1, 5, 0.2, 5},        // a value on a tick stays on it
        {7, 5, 2, 4},          //
        {10, 5, 2, 5},         //
        {11, 5, 5, 3},         //
        {480, 5, 100, 5},      //
        {501, 5, 200, 3},      //
        {2345.6, 5, 500, 5},   //
        {0.03, 5, 0.01, 3},    //
        {99, 1, 100, 1},       //
        {3, 0, 5, 1},          // at least one step
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dMax) + " in " + std::to_string(c.nMaxSteps));
        const LinearScale scale = NiceScale(c.dMax, c.nMaxSteps);
        EXPECT_DOUBLE_EQ(scale.dStep, c.dStep);
        EXPECT_EQ(scale.nSteps, c.nSteps);
        EXPECT_GE(scale.FullScale(), c.dMax);
    }
}

// The decimals follow the step, not the value: 1 with a step of 0.2 prints "1.0", a 0.01 step
// gives two decimals, and whole steps give none.
TEST(PhasePlotScale, TickTextsCarryTheDigitsTheStepNeeds)
{
    const struct
    {
        double dValue, dStep;
        const char* pszText;
    } cases[] = {
        {0, 100, "0"}, {1500, 500, "1500"}, {0.4, 0.2, "0.4"}, {1, 0.2, "1.0"}, {0.03, 0.01, "0.03"}, {2.5, 0.5, "2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszText);
        EXPECT_EQ(TickText(c.dValue, c.dStep), c.pszText);
    }
}

// The pair is decade exponents in ns, so {4, 7} spans 10^4 to 10^7 ns. The low end is the
// minimum's decade floor and the high end the maximum's ceiling, at least one above the low end.
// For 1000..1000, both are 3, so the high end becomes 4. When nothing was timed, the axis defaults
// to 3..6. A minimum above the maximum is treated as no minimum.
TEST(PhasePlotScale, LatencyAxisSpansWholeDecadesAroundWhatWasTimed)
{
    const struct
    {
        uint64_t nMin, nMax;
        int nLow, nHigh;
    } cases[] = {
        {0, 0, 3, 6},                   // nothing timed: 1 us to 1 ms
        {45'000, 2'300'000, 4, 7},      // 45 us .. 2.3 ms
        {1000, 1000, 3, 4},             // one value: one decade
        {0, 850, 2, 3},                 // no minimum: the maximum's decade
        {5'000'000, 1'000'000, 6, 7},   // a minimum above the maximum is ignored
        {100, 10'000'000'000, 2, 10},   // 100 ns .. 10 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nMin) + ".." + std::to_string(c.nMax));
        EXPECT_EQ(LatencyScale(c.nMin, c.nMax), (LogScale{c.nLow, c.nHigh}));
    }
}

// The cases fit the smallest label interval whose ticks lie at least one and a half label heights
// apart. At 55 px and 4 steps, a step is 13.75 px, under 21, so every second tick (27.5 px) is
// labelled. When even the whole span is too short, the ends only are labelled. Zero pixels or
// steps give 1.
TEST(PhasePlotScale, LabelsKeepHalfALineBetweenThem)
{
    const struct
    {
        int nLabel, nPixels, nSteps, nEvery;
    } cases[] = {
        {14, 200, 4, 1},   // 50 px a step: every tick
        {14, 55, 4, 2},    // 13 px a step: every second
        {14, 55, 8, 4},    //
        {28, 110, 4, 2},   // twice the scale, the same choice
        {14, 10, 4, 4},    // no room: the ends only
        {14, 0, 4, 1},     // nothing to label
        {14, 100, 0, 1},   //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nPixels) + " px, " + std::to_string(c.nSteps) + " steps");
        EXPECT_EQ(LabelEvery(c.nLabel, c.nPixels, c.nSteps), c.nEvery);
    }
}

// The third and fourth fields are the timed request count and their summed ns. The first two are
// bytes and requests over the 100 ms interval: 104857600 B / 0.1 s is 1048.576 MB/s or 1000 MiB/s,
// and 25 requests give 250 IO/s. A zero interval length gives 0 instead of a division.
TEST(PhasePlotValues, IntervalsGiveTheirRateInEachUnitAndTheirMeanLatency)
{
    // 100 ms with 25 requests of 4 MiB: 1 GiB/s, 250 IO/s.
    const PhaseInterval interval{100 * 1024 * 1024, 25, 20, 20 * 3000, 9000};
    EXPECT_DOUBLE_EQ(IntervalRate(interval, 100, UNITS_DECIMAL), 1048.576);
    EXPECT_DOUBLE_EQ(IntervalRate(interval, 100, UNITS_BINARY), 1000);
    EXPECT_DOUBLE_EQ(IntervalRate(interval, 100, UNITS_IOPS), 250);
    EXPECT_DOUBLE_EQ(IntervalRate(interval, 0, UNITS_IOPS), 0);
    // The mean is the sum over timed requests, 60000 / 20; with nothing timed it is 0.
    EXPECT_EQ(IntervalMeanNs(interval), 3000u);
    EXPECT_EQ(IntervalMeanNs(PhaseInterval{}), 0u);

    // The axis spans the planned phase while it runs, and more once it ran longer.
    EXPECT_EQ(PhaseSpanMs(12, 100, 4000), 4000u);
    // The span is the larger of intervals times interval length and the planned length: 45 × 100 =
    // 4500 exceeds 4000.
    EXPECT_EQ(PhaseSpanMs(45, 100, 4000), 4500u);
    // Never 0, so the time-to-x mapping has a span to divide by.
    EXPECT_EQ(PhaseSpanMs(0, 0, 0), 1u);
}

TEST(PhasePlotPoints, TimesAndValuesLieInsideTheirRectangle)
{
    // Right and bottom are exclusive. XOfTime puts 2000 of 4000 ms halfway, at 10 + 50 = 60, and
    // clamps past-end and negative times to the edges.
    const ChartRect rc{10, 20, 111, 121};   // x 10..110, y 20..120
    const struct
    {
        double dMs;
        int nX;
    } times[] = {{0, 10}, {2000, 60}, {4000, 110}, {9000, 110}, {-5, 10}};
    for (const auto& t : times) {
        SCOPED_TRACE(t.dMs);
        EXPECT_EQ(XOfTime(rc, t.dMs, 4000), t.nX);
    }
    const struct
    {
        double dValue, dFull;
        int nY;
    } values[] = {{0, 100, 120}, {50, 100, 70}, {100, 100, 20}, {400, 100, 20}, {5, 0, 120}, {-1, 100, 120}};
    for (const auto& v : values) {
        SCOPED_TRACE(v.dValue);
        EXPECT_EQ(YOfValue(rc, v.dValue, v.dFull), v.nY);
    }
    // On this two-decade axis, 10^4 ns is halfway, at 70. Values below 10^3 ns, including 0, sit
    // on the bottom, and values above 10^5 ns sit on the top.
    const LogScale decades{3, 5};   // 1 us .. 100 us
    const struct
    {
        uint64_t nNs;
        int nY;
    } latencies[] = {{1000, 120}, {10'000, 70}, {100'000, 20}, {10, 120}, {0, 120}, {1'000'000, 20}};
    for (const auto& l : latencies) {
        SCOPED_TRACE(l.nNs);
        EXPECT_EQ(YOfLatency(rc, l.nNs, decades), l.nY);
    }
}

TEST(PhasePlotPoints, EachIntervalHasItsPointAndUntimedOnesNoLatency)
{
    // Each point sits at its interval's middle: 100 ms intervals over 400 ms on 400 px give x 50,
    // 150 and 250.
    const ChartRect rc{0, 0, 401, 101};   // 400 px for 400 ms, 100 px high
    const std::vector<PhaseInterval> course = {
        {50'000'000, 10, 10, 10 * 1000, 2000},   // 500 MB/s
        {100'000'000, 20, 0, 0, 0},              // 1000 MB/s, nothing timed
        {0, 0, 0, 0, 0},                         // a stall: 0 MB/s
    };
    const LinearScale scale{200, 5};   // 0 .. 1000 MB/s
    EXPECT_EQ(RatePoints(rc, course, 100, 400, UNITS_DECIMAL, scale),
              (std::vector<PlotPoint>{{50, 50}, {150, 0}, {250, 100}}));
    const LogScale decades{3, 4};
    // Intervals with no timed request, both the second and the stall, give no latency point. The
    // first has a mean of 1000 ns, the axis bottom (y 100). With true, the fifth field, 2000 ns,
    // is used instead: log10 2000 ≈ 3.30, 30 % up the decade, gives y 70.
    EXPECT_EQ(LatencyPoints(rc, course, 100, 400, decades, false), (std::vector<PlotPoint>{{50, 100}}));
    EXPECT_EQ(LatencyPoints(rc, course, 100, 400, decades, true), (std::vector<PlotPoint>{{50, 70}}));
}

TEST(PhasePlotPoints, AnEndedPhasesCutShortLastIntervalHasNoRate)
{
    // Once the phase has ended, its last interval is dropped as cut short, but a lone interval is
    // kept. While the phase runs, every interval counts.
    const std::vector<PhaseInterval> course = {{1000, 1, 0, 0, 0}, {1000, 1, 0, 0, 0}, {20, 1, 0, 0, 0}};
    const struct
    {
        size_t nIntervals;
        bool bEnded;
        size_t nWhole;
    } cases[] = {{3, true, 2}, {3, false, 3}, {1, true, 1}, {0, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nIntervals) + (c.bEnded ? " ended" : " under way"));
        const std::vector<PhaseInterval> some(course.begin(), course.begin() + static_cast<long>(c.nIntervals));
        EXPECT_EQ(WholeIntervals(some, c.bEnded).size(), c.nWhole);
    }
}

TEST(PhasePlotPoints, TemperatureLineKeepsANiceSpanAroundWhatWasRecorded)
{
    // Samples are ms and millidegrees. 41.2..52.1 widens to multiples of 5 (40..55), a single 37
    // still gets a 10-degree span (35..45), and no samples give 0..100.
    const std::vector<TemperatureSample> samples = {{0, 41'200}, {1000, 43'900}, {2000, 52'100}};
    const TemperatureAxis axis = TemperatureRange(samples);
    EXPECT_EQ(axis, (TemperatureAxis{40, 55}));
    EXPECT_EQ(TemperatureRange({{0, 37'000}}), (TemperatureAxis{35, 45}));
    EXPECT_EQ(TemperatureRange({}), (TemperatureAxis{0, 100}));
    const ChartRect rc{0, 0, 201, 151};
    // Over 150 px for 15 degrees, 41.2 maps to 150 − 12 = 138, 43.9 to 111 and 52.1 to 29.
    EXPECT_EQ(TemperaturePoints(rc, samples, 2000, axis), (std::vector<PlotPoint>{{0, 138}, {100, 111}, {200, 29}}));
}

// The table takes nTable px at the right. The strips start nLabel + 7 px from the left and 7 px
// under the nText-high title. When nothing fits, each strip collapses to an empty rectangle at its
// corner.
TEST(PhasePlotLayout, StripsShareTheWidthBesideTheTableAndLeaveRoomForLabels)
{
    const struct
    {
        ChartRect panel;
        int nText, nLabel, nTable;
        PhasePanelLayout expected;
    } cases[] = {
        {{0, 0, 600, 300},
         14,
         40,
         150,
         {{0, 0, 600, 14}, {47, 21, 403, 171}, {47, 178, 403, 279}, {450, 21, 600, 300}}},
        // Too small: the rectangles are empty, never inverted.
        {{0, 0, 50, 20}, 14, 40, 150, {{0, 0, 50, 14}, {47, 21, 47, 21}, {47, 21, 47, 21}, {0, 21, 50, 20}}},
    };
    for (const auto& c : cases) {
        const PhasePanelLayout layout = LayoutPhasePanel(c.panel, c.nText, c.nLabel, c.nTable);
        EXPECT_EQ(layout.title, c.expected.title);
        EXPECT_EQ(layout.rate, c.expected.rate);
        EXPECT_EQ(layout.latency, c.expected.latency);
        EXPECT_EQ(layout.table, c.expected.table);
        EXPECT_TRUE(layout.rate.right <= layout.table.left || layout.rate.IsEmpty());
    }
}

}
