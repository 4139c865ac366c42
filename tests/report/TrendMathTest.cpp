// The trend plot's geometry: round steps in each unit's family, dots in run
// order and at their values, marks kept, labels that fit.
#include "report/TrendMath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Binary cases are given in mebibytes, so their expected steps stay round in that family.
constexpr uint64_t MIB = uint64_t(1) << 20;

// Each expected step is one of the unit family's round values that reaches the largest rate over
// the grid's four steps: 950,000,000 gets 250,000,000 because four steps of 200,000,000 stop at
// 800,000,000, and 0 still gets a step of 1.
TEST(TrendStep, IsARoundStepOfTheUnitsFamilyWhoseStepsReachTheLargestRate)
{
    const struct
    {
        uint64_t nMax;
        RateUnit unit;
        uint64_t nStep;
    } cases[] = {
        {480'000'000, UNITS_DECIMAL, 200'000'000},   // 4 x 100 MB/s is short of it
        {400'000'000, UNITS_DECIMAL, 100'000'000},
        {950'000'000, UNITS_DECIMAL, 250'000'000},
        {1'500'000'000, UNITS_DECIMAL, 500'000'000},
        {3'100'000, UNITS_DECIMAL, 1'000'000},
        {35'000, UNITS_IOPS, 10'000},
        {7, UNITS_IOPS, 2},
        {300 * MIB, UNITS_BINARY, 100 * MIB},
        {900 * MIB, UNITS_BINARY, 250 * MIB},
        {0, UNITS_DECIMAL, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nMax) + " unit " + std::to_string(c.unit));
        const uint64_t nStep = TrendStep(c.nMax, c.unit);
        EXPECT_EQ(nStep, c.nStep);
        // This check holds whatever the expected step is: the grid's top is never below the
        // largest rate.
        EXPECT_GE(nStep * TREND_GRID_STEPS, c.nMax);
    }
}

TEST(TrendLayout, PutsTheRunsInOrderAtTheirRatesWithTheirMarks)
{
    // A drive that slows down, its third run served by the cache.
    const std::vector<TrendSample> samples = {{400'000'000, false, "12-01"},
                                              {380'000'000, false, "12-05"},
                                              {900'000'000, true, "12-09"},
                                              {300'000'000, false, "12-13"}};
    const ChartRect area{0, 0, 400, 200};
    // Margins are left, top, right, bottom, so the plot spans x 60 to 400 − 10 = 390 and y 10 to
    // 200 − 20 = 180.
    const TrendLayout layout = LayoutTrend(samples, UNITS_DECIMAL, area, {60, 10, 10, 20}, 8);

    EXPECT_EQ(layout.plot, (ChartRect{60, 10, 390, 180}));
    // Four steps of 250,000,000 are the first to clear the cached run's 900,000,000.
    EXPECT_EQ(layout.nFullScale, 1'000'000'000u);
    ASSERT_EQ(layout.dots.size(), samples.size());
    for (size_t i = 1; i < layout.dots.size(); ++i)
        EXPECT_GT(layout.dots[i].x, layout.dots[i - 1].x) << "dot " << i;
    EXPECT_EQ(layout.dots.front().x, 72);
    EXPECT_EQ(layout.dots.back().x, 377);
    // Faster is higher; the full scale is the frame's top row, 0 its bottom.
    EXPECT_LT(layout.dots[0].y, layout.dots[1].y);
    // A marked run is still placed at its own rate, which is the highest here.
    EXPECT_LT(layout.dots[2].y, layout.dots[0].y);
    EXPECT_GT(layout.dots[3].y, layout.dots[0].y);
    EXPECT_EQ(layout.dots[0].y, 179 - 68);   // 0.4 of 169 rows
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(layout.dots[i].bMarked, samples[i].bMarked) << "dot " << i;

    // Each tick sits its share of 169 rows above row 179, rounded: 250 MB/s is 179 − 42 = 137, and
    // 500 MB/s is 179 − 85 = 94.
    const std::vector<TrendTick> yTicks = {{179, "0"},
                                           {137, "250 MB/s"},
                                           {94, "500 MB/s"},
                                           {52, "750 MB/s"},
                                           {10, "1 GB/s"}};
    EXPECT_EQ(layout.yTicks, yTicks);
    ASSERT_EQ(layout.xTicks.size(), 4u);
    EXPECT_EQ(layout.xTicks[2], (TrendTick{layout.dots[2].x, "12-09"}));
}

TEST(TrendLayout, ShowsRequestsASecondAndALoneRunInTheMiddle)
{
    // 35,000 requests take the IOPS step of 10,000, so the top tick is four steps, 40K.
    const TrendLayout layout = LayoutTrend({{35'000, false, "today"}}, UNITS_IOPS, {0, 0, 300, 100}, {50, 0, 0, 20}, 5);
    ASSERT_EQ(layout.dots.size(), 1u);
    // The plot runs from x 50 to 300, and a lone dot takes its middle.
    EXPECT_EQ(layout.dots[0].x, 175);
    EXPECT_EQ(layout.yTicks.back().text, "40K IO/s");
    EXPECT_EQ(layout.xTicks, (std::vector<TrendTick>{{175, "today"}}));
}

TEST(TrendLayout, HasNothingToPlaceInAnAreaTooSmallForTheFrame)
{
    // A 40-pixel area cannot hold a 50-pixel left margin.
    const TrendLayout layout = LayoutTrend({{1, false, ""}}, UNITS_DECIMAL, {0, 0, 40, 40}, {50, 0, 0, 20}, 5);
    EXPECT_TRUE(layout.plot.IsEmpty());
    EXPECT_TRUE(layout.dots.empty());
    EXPECT_TRUE(layout.yTicks.empty());
}

TEST(TrendLabels, SpreadEvenlyWithTheFirstAndLastRun)
{
    const struct
    {
        size_t nSamples;
        int nMax;
        std::vector<size_t> indices;
    } cases[] = {
        {0, 5, {}},
        {3, 5, {0, 1, 2}},
        {10, 4, {0, 3, 6, 9}},
        {100, 5, {0, 25, 50, 74, 99}},
        {7, 1, {6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nSamples) + " runs, " + std::to_string(c.nMax) + " labels");
        EXPECT_EQ(TrendLabelIndices(c.nSamples, c.nMax), c.indices);
    }
}

}
