// The history as the command line prints it: the list's columns, a trend's
// blocks and bars, and texts from the library made safe to print.
#include "console/HistoryText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fills a HistoryRun for the list tests. The device key is TARGET_KEY_PREFIX followed by the
// target, and an empty device text is passed as "".
HistoryRun ListedRun(int64_t nId, const char* pszStarted, const char* pszTarget, const char* pszDevice,
               uint32_t nFirst, uint32_t nLast, uint64_t nWrite, uint64_t nRead, uint32_t nMarks,
               const char* pszDescription)
{
    HistoryRun run;
    run.nId = nId;
    run.started = pszStarted;
    run.target = pszTarget;
    run.deviceKey = std::string(TARGET_KEY_PREFIX) + pszTarget;
    run.deviceLabel = pszDevice;
    run.nFirstSize = nFirst;
    run.nLastSize = nLast;
    run.nBestWriteBps = nWrite;
    run.nBestReadBps = nRead;
    run.nMarks = nMarks;
    run.description = pszDescription;
    return run;
}

// Each column is padded to its widest entry plus two spaces. An empty device, zero marks and a
// zero rate print "-". Equal first and last sizes print once ("1 MiB"). Rates keep two decimals
// only when they have a fraction: 512300000 gives "512.30 MB/s", while 41000000 gives "41 MB/s".
TEST(HistoryText, ListHasAColumnPerFieldAsWideAsItsWidestEntry)
{
    const std::vector<HistoryRun> runs = {
        ListedRun(3, "2026-12-01T10:00:00+01:00", "/srv/data", "Fixture SSD 1TB", 4096, 32768, 512300000, 1800000000, 0,
            "nightly"),
        ListedRun(12, "2026-12-13T03:10:42+01:00", "/mnt/usb", "", 1048576, 1048576, 41000000, 0,
            HISTORY_MARK_CACHED | HISTORY_MARK_STALLED, "after firmware 2.1"),
    };
    // The rates are right-aligned under their headings, the texts left-aligned.
    EXPECT_EQ(HistoryListText(runs),
              "ID  Date              Target     Device           Sizes            Best write  Best read  Marks"
              "            Description\n"
              " 3  2026-12-01 10:00  /srv/data  Fixture SSD 1TB  4 KiB - 32 KiB  512.30 MB/s  1.80 GB/s  -"
              "                nightly\n"
              "12  2026-12-13 03:10  /mnt/usb   -                1 MiB               41 MB/s          -  cached, stalled"
              "  after firmware 2.1\n");
}

TEST(HistoryText, TextsFromTheLibraryStayOnTheirLineAndCannotSteerTheTerminal)
{
    // The target holds a tab, the device an escape sequence, and the description a newline.
    const std::vector<HistoryRun> runs = {
        ListedRun(1, "2026-12-01T10:00:00Z", "/srv/a\tb", "Evil\x1b[2J", 4096, 4096, 1000000, 1000000, 0, "two\nlines"),
    };
    const std::string text = HistoryListText(runs);
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\t'), std::string::npos) << text;
    // The heading and the one run: two lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    // A newline from the library is written as the visible escape \x0a, which keeps the run on one
    // line.
    EXPECT_NE(text.find("two\\x0alines"), std::string::npos) << text;
}

TEST(HistoryText, DatesAreShownToTheMinuteAndOtherTextsAsTheyAre)
{
    // Only text that looks like a timestamp is cut to the minute, whether it has an offset or Z.
    // Any other text, and the empty string, comes back unchanged.
    EXPECT_EQ(HistoryDateText("2026-12-13T03:10:42+01:00"), "2026-12-13 03:10");
    EXPECT_EQ(HistoryDateText("2026-12-13T03:10:42Z"), "2026-12-13 03:10");
    EXPECT_EQ(HistoryDateText("yesterday"), "yesterday");
    EXPECT_EQ(HistoryDateText(""), "");
}

// The lengths follow rounding rate × width / largest to the nearest whole bar, with a width of 40:
// 99 of 100 gives 39.6, so 40, and 98 gives 39.2, so 39. A rate above zero always gets at least
// one bar (1 of 1000000). A largest of 0 gives 0 rather than a division.
TEST(HistoryText, BarsAreScaledToTheLargestRateOfTheBlock)
{
    const struct
    {
        uint64_t nBps, nLargest;
        int nLength;
    } cases[] = {
        {100, 100, TREND_BAR_WIDTH}, {50, 100, 20},  {1, 1000000, 1}, {0, 100, 0},
        {0, 0, 0},                   {99, 100, 40}, {98, 100, 39},   {70, 100, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nBps) + " of " + std::to_string(c.nLargest));
        EXPECT_EQ(TrendBarLength(c.nBps, c.nLargest), c.nLength);
    }
}

TEST(HistoryText, TrendBlockNamesTheDriveSizeAndDirectionAndMarksEachRun)
{
    const std::vector<TrendPoint> points = {
        {3, "2026-12-01T10:00:00+01:00", 500000000, 0},
        {9, "2026-12-05T10:00:00+01:00", 250000000, HISTORY_MARK_CACHED},
        {12, "2026-12-13T03:10:42+01:00", 1000000000, HISTORY_MARK_STALLED | HISTORY_MARK_PARTIAL},
    };
    // The largest rate in the block, 1 GB/s, gets the full 40 bars and 500 MB/s gets 20. Bars are
    // padded to full width before the marks, and the id and rate columns are right-aligned.
    EXPECT_EQ(TrendBlockText("Fixture SSD 1TB", 4096, BAR_READ, points),
              "Fixture SSD 1TB, 4 KiB, read:\n"
              "  2026-12-01 10:00   3  500 MB/s  ####################\n"
              "  2026-12-05 10:00   9  250 MB/s  ##########                                cached\n"
              "  2026-12-13 03:10  12    1 GB/s  ########################################  stalled, partial\n");
    // With no points, the block keeps its heading and says that no run measured this drive.
    EXPECT_EQ(TrendBlockText("/srv/data", 1048576, BAR_WRITE, {}),
              "/srv/data, 1 MiB, write:\n"
              "  No run of this drive measured it.\n");
}

}   // namespace
