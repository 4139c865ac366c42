// What the history window's table says of a run: its date in the viewer's
// time zone, its sizes, its best rates.
#include "report/HistoryText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The process's time zone for one test, put back after it.
class TimeZone
{
public:
    explicit TimeZone(const char* pszZone)
    {
        if (const char* pszOld = std::getenv("TZ"))
            m_strOld = pszOld, m_bHadOld = true;
        setenv("TZ", pszZone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (m_bHadOld)
            setenv("TZ", m_strOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::string m_strOld;
    bool m_bHadOld = false;
};

TEST(HistoryDate, IsShownInTheViewersTimeZoneToTheMinute)
{
    const struct
    {
        const char* pszZone;
        const char* pszStarted;
        const char* pszShown;
    } cases[] = {
        {"UTC0", "2026-12-13T03:10:42+01:00", "2026-12-13 02:10"},
        {"UTC0", "2026-12-13T03:10:42Z", "2026-12-13 03:10"},
        {"UTC0", "2026-12-13T03:10:42.250-05:30", "2026-12-13 08:40"},
        {"CET-1", "2026-12-31T23:30:00Z", "2027-01-01 00:30"},
        {"CET-1", "yesterday", "yesterday"},
        {"CET-1", "2026-13-01T00:00:00Z", "2026-13-01T00:00:00Z"},
        {"CET-1", "2026-12-13T03:10:42+01", "2026-12-13T03:10:42+01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pszZone) + " " + c.pszStarted);
        TimeZone zone(c.pszZone);
        EXPECT_EQ(HistoryDateText(c.pszStarted), c.pszShown);
    }
}

TEST(HistoryTrendDates, GiveTheDayOrTheTimeWhenEveryRunIsOfOneDay)
{
    TimeZone zone("UTC0");
    const struct
    {
        std::vector<std::string> started;
        std::vector<std::string> labels;
    } cases[] = {
        {{"2026-12-01T10:00:00Z", "2026-12-09T23:30:00+01:00"}, {"2026-12-01", "2026-12-09"}},
        {{"2026-12-13T03:10:42Z", "2026-12-13T04:20:00Z"}, {"03:10", "04:20"}},
        {{"2026-12-13T23:10:42Z", "2026-12-14T00:30:00+01:00"}, {"23:10", "23:30"}},
        {{"2026-12-13T03:10:42Z"}, {"03:10"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.started.empty() ? std::string("none") : c.started.front());
        EXPECT_EQ(TrendDateLabels(c.started), c.labels);
    }
}

TEST(HistorySizes, ReadAsTheResultsTableLabelsThem)
{
    EXPECT_EQ(SizeRangeText(4096, 1048576), "4 KiB - 1 MiB");
    EXPECT_EQ(SizeRangeText(512, 512), "512 B");
    EXPECT_EQ(SizeRangeText(0, 0), "");
    EXPECT_EQ(SizeRangeText(0, 65536), "64 KiB");
    EXPECT_EQ(TransferSizeText(3000), "3000 B");
}

TEST(HistoryRates, FollowTheUnitShownAndGiveBytesForRequests)
{
    EXPECT_EQ(HistoryRateText(512'340'000, UNITS_DECIMAL), "512.34 MB/s");
    EXPECT_EQ(HistoryRateText(512 * (uint64_t(1) << 20), UNITS_BINARY), "512 MiB/s");
    // A best rate has no size to count requests by.
    EXPECT_EQ(HistoryRateText(512'340'000, UNITS_IOPS), "512.34 MB/s");
    EXPECT_EQ(HistoryRateText(0, UNITS_DECIMAL), "");
}

}
