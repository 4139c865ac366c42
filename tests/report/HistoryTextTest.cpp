// What the history window's table says of a run: its date, its sizes, its
// best rates.
#include "report/HistoryText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// RunDateText keeps the date and the hour and minute as they are written, with seconds, fraction
// and offset dropped and no shift to another zone. Any text of another shape, including an empty
// one, comes back unchanged.
TEST(HistoryDate, IsTheTimeWhereTheRunRanToTheMinute)
{
    const struct
    {
        const char* pszStarted;
        const char* pszShown;
    } cases[] = {
        {"2026-12-13T03:10:42+01:00", "2026-12-13 03:10"},
        {"2026-12-13T03:10:42Z", "2026-12-13 03:10"},
        {"2026-12-13T03:10:42.250-05:30", "2026-12-13 03:10"},
        {"yesterday", "yesterday"},
        {"2026/12/13 03:10:42", "2026/12/13 03:10:42"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszStarted);
        EXPECT_EQ(RunDateText(c.pszStarted), c.pszShown);
    }
}

// Times are shown only when every run has the same written date, compared before any offset;
// otherwise each run gets its date. In the third case, 23:10Z and 00:30+01:00 are the same
// instant's day, yet they give dates. A single text that does not parse turns every label into a
// date and stays as it is; one run gives its time.
TEST(HistoryTrendDates, GiveTheDayOrTheTimeWhenEveryRunIsOfOneDay)
{
    const struct
    {
        std::vector<std::string> started;
        std::vector<std::string> labels;
    } cases[] = {
        {{"2026-12-01T10:00:00Z", "2026-12-09T23:30:00+01:00"}, {"2026-12-01", "2026-12-09"}},
        {{"2026-12-13T03:10:42Z", "2026-12-13T04:20:00+01:00"}, {"03:10", "04:20"}},
        {{"2026-12-13T23:10:42Z", "2026-12-14T00:30:00+01:00"}, {"2026-12-13", "2026-12-14"}},
        {{"2026-12-13T03:10:42Z", "later"}, {"2026-12-13", "later"}},
        {{"2026-12-13T03:10:42Z"}, {"03:10"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.started.empty() ? std::string("none") : c.started.front());
        EXPECT_EQ(TrendDateLabels(c.started), c.labels);
    }
}

// A range with equal ends prints one size, a zero first end prints only the second, and two zeros
// print nothing. Without a date, the run name has no parentheses.
TEST(HistorySizes, ReadAsTheResultsTableLabelsThem)
{
    EXPECT_EQ(SizeRangeText(4096, 1048576), "4 KiB - 1 MiB");
    EXPECT_EQ(SizeRangeText(512, 512), "512 B");
    EXPECT_EQ(SizeRangeText(0, 0), "");
    EXPECT_EQ(SizeRangeText(0, 65536), "64 KiB");
    EXPECT_EQ(TransferSizeText(3000), "3000 B");
    EXPECT_EQ(HistoryRunName(12, "2026-12-13T03:10:42+01:00"), "run 12 of the history (2026-12-13 03:10)");
    EXPECT_EQ(HistoryRunName(12, ""), "run 12 of the history");
}

// The IO/s unit falls back to decimal bytes, and a zero rate gives an empty text instead of "0 B".
TEST(HistoryRates, FollowTheUnitShownAndGiveBytesForRequests)
{
    EXPECT_EQ(HistoryRateText(512'340'000, UNITS_DECIMAL), "512.34 MB/s");
    EXPECT_EQ(HistoryRateText(512 * (uint64_t(1) << 20), UNITS_BINARY), "512 MiB/s");
    // A best rate has no size to count requests by.
    EXPECT_EQ(HistoryRateText(512'340'000, UNITS_IOPS), "512.34 MB/s");
    EXPECT_EQ(HistoryRateText(0, UNITS_DECIMAL), "");
}

}
