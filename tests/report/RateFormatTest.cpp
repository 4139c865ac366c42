/*
 * Checks the text of transfer rates in decimal bytes, binary bytes and IO/s, that an unknown unit
 * writes nothing, and how latencies and a phase's latency line read.
 */
#include "report/LatencyFormat.h"
#include "report/RateFormat.h"

#include <gtest/gtest.h>

// Values under one KB (or KiB) print as bare bytes without "/s". Whole values drop decimals,
// others keep two. 999999999 rounds to "1000 MB/s" rather than moving to GB. IO/s stops at T, so
// UINT64_MAX / 10^12 prints as 18446744.07T.
TEST(RateText, ExamplesInEachUnitFamily)
{
    struct Case
    {
        uint64_t value;
        RateUnit unit;
        const char* text;
    };
    const Case cases[] = {
        {123456789, UNITS_DECIMAL, "123.46 MB/s"},
        {100000000, UNITS_DECIMAL, "100 MB/s"},
        {999999999, UNITS_DECIMAL, "1000 MB/s"},
        {999, UNITS_DECIMAL, "999 B"},
        {0, UNITS_DECIMAL, "0 B"},
        {1000, UNITS_DECIMAL, "1 KB/s"},
        {12500000, UNITS_DECIMAL, "12.50 MB/s"},
        {1536, UNITS_BINARY, "1.50 KiB/s"},
        {100ull << 20, UNITS_BINARY, "100 MiB/s"},
        {1023, UNITS_BINARY, "1023 B"},
        {1024, UNITS_BINARY, "1 KiB/s"},
        {1500, UNITS_IOPS, "1.50K IO/s"},
        {10000000, UNITS_IOPS, "10M IO/s"},
        {2500000000000000ull, UNITS_IOPS, "2500T IO/s"},
        {0, UNITS_IOPS, "0 IO/s"},
        {UINT64_MAX, UNITS_IOPS, "18446744.07T IO/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatRateText(c.value, c.unit), c.text);
    }
}

TEST(RateText, UnknownUnitLeavesBufferAlone)
{
    char sz[RATE_TEXT_SIZE] = "keep";
    // Unit 3 lies outside the three families, and the buffer keeps its earlier text.
    FormatRate(sz, 1000, static_cast<RateUnit>(3));
    EXPECT_STREQ(sz, "keep");
}

// 99'949 ns is 99.9 us, while 99'950 rounds to 100 and loses its decimal. 999'600 rounds to 1000
// us and moves up to 1.00 ms. Seconds is the largest unit, so 4e12 ns stays 4000 s.
TEST(LatencyText, ThreeSignificantDigitsInTheLargestWholeUnit)
{
    const struct
    {
        uint64_t nNs;
        const char* pszText;
    } cases[] = {
        {0, "0 ns"},           {850, "850 ns"},         {999, "999 ns"},         {1000, "1.00 us"},
        {45'100, "45.1 us"},   {99'949, "99.9 us"},     {99'950, "100 us"},      {999'400, "999 us"},
        {999'600, "1.00 ms"},  {1'204'000, "1.20 ms"},  {3'500'000'000, "3.50 s"}, {4'000'000'000'000, "4000 s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LatencyText(c.nNs), c.pszText) << c.nNs;
    EXPECT_EQ(LatencyText(45'100, "\u00b5s"), "45.1 \u00b5s");
}

TEST(LatencyLine, PercentilesAndMaximumOfAMeasuredPhaseOnly)
{
    // A summary with no count gives an empty line. The mean is never printed, and the unit text
    // given replaces only "us", leaving the ms values unchanged.
    LatencySummary latency;
    EXPECT_EQ(LatencyLine(latency), "");
    latency.nCount = 1000;
    latency.nMeanNs = 60'000;
    latency.nP50Ns = 45'100;
    latency.nP99Ns = 1'204'000;
    latency.nMaxNs = 3'500'000;
    EXPECT_EQ(LatencyLine(latency), "Latency: p50 45.1 us, p99 1.20 ms, max 3.50 ms");
    EXPECT_EQ(LatencyLine(latency, "\u00b5s"), "Latency: p50 45.1 \u00b5s, p99 1.20 ms, max 3.50 ms");
}
