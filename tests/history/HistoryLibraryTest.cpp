// The results library: what a run leaves in it, how it is listed, found,
// filtered, reopened, followed over time and removed.
#include "history/HistoryLibrary.h"

#include "document/BenchFileForms.h"
#include "document/Comparison.h"
#include "history/HistoryRun.h"
#include "tests/history/HistoryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT needs a void function. A failed record
// returns 0, so the caller's next Find fails visibly.
int64_t Record(CHistoryLibrary& library, const FixtureRun& run, const std::string& strTarget)
{
    CBenchDoc doc;
    FillFixtureRun(doc, run, strTarget);
    std::string bytes;
    EXPECT_TRUE(BuildSavedBytes(doc, bytes));
    const int64_t nId = library.Record(doc, bytes, strTarget);
    EXPECT_NE(nId, 0) << library.LastError();
    return nId;
}

}

TEST(HistoryLibrary, ARunIsKeptWithItsDriveRatesEvidenceAndFileText)
{
    CTempDir dir;
    // The "lib" folder does not exist yet; Open with true must make it.
    const std::string path = dir.File("lib/history.sqlite");
    CHistoryLibrary library;
    ASSERT_TRUE(library.Open(path, true)) << library.LastError();

    CBenchDoc doc;
    FillFixtureRun(doc, FixtureRun{}, "/srv/disk");
    std::string bytes;
    ASSERT_TRUE(BuildSavedBytes(doc, bytes));
    const int64_t nId = library.Record(doc, bytes, "/srv/disk");
    ASSERT_NE(nId, 0) << library.LastError();
    EXPECT_EQ(library.Count(), 1);

    HistoryRun run;
    ASSERT_TRUE(library.Find(nId, run));
    EXPECT_EQ(run.started, "2026-12-01T10:00:00+00:00");
    EXPECT_EQ(run.target, "/srv/disk");
    // The key joins model and serial with "|", while the label puts the serial in parentheses.
    EXPECT_EQ(run.deviceKey, "Fixture SSD 1TB|FX123");
    EXPECT_EQ(run.deviceLabel, "Fixture SSD 1TB (FX123)");
    EXPECT_EQ(run.description, "nightly");
    EXPECT_EQ(run.settings, RunSettingsText(doc));
    // Fixture index 3 is 4 KiB and index 11 is 1 MiB.
    EXPECT_EQ(run.nFirstSize, 4096u);
    EXPECT_EQ(run.nLastSize, 1048576u);
    // The best rates are the 1 MiB row, which the fixture doubles: 400,000,000 × 2 written and
    // 500,000,000 × 2 read.
    EXPECT_EQ(run.nBestWriteBps, 800'000'000u);
    EXPECT_EQ(run.nBestReadBps, 1'000'000'000u);
    EXPECT_EQ(run.nMarks, 0u);

    std::vector<HistoryRate> rates;
    ASSERT_TRUE(library.Rates(nId, rates));
    // Ordered by size, then write before read: [0] is the 4 KiB write, [1] the 4 KiB read, [3] the
    // 1 MiB read.
    ASSERT_EQ(rates.size(), 4u);
    EXPECT_EQ(rates[0].nSize, 4096u);
    EXPECT_EQ(rates[0].direction, BAR_WRITE);
    EXPECT_EQ(rates[1].direction, BAR_READ);
    EXPECT_EQ(rates[1].nBps, 500'000'000u);
    // The fixture derives IOPS by integer division: 500,000,000 / 4096 = 122070.
    EXPECT_EQ(rates[1].nIops, 500'000'000u / 4096);
    EXPECT_EQ(rates[1].nDeviceShare, 100);
    // These values come straight from the fixture's read latency summary.
    EXPECT_EQ(rates[1].nLatencyP50Ns, 40'000u);
    EXPECT_EQ(rates[1].nLatencyP99Ns, 100'000u);
    EXPECT_EQ(rates[1].nLatencyMaxNs, 350'000u);
    EXPECT_EQ(rates[3].nSize, 1048576u);

    // The devices with what tells them apart, and the context's place.
    EXPECT_EQ(QueryText(path, "SELECT model || '/' || serial || '/' || firmware FROM devices"),
              "Fixture SSD 1TB/FX123/1B2QEXM7");
    EXPECT_EQ(QueryText(path, "SELECT mount_point || ' ' || fs_type || ' ' || program FROM runs"),
              "/srv/disk ext4 5.0.2");
    // The library file is left in write-ahead-log journal mode.
    EXPECT_EQ(QueryText(path, "PRAGMA journal_mode"), "wal");

    // The file's text byte for byte, and it opens as the run's results.
    std::string kept;
    ASSERT_TRUE(library.LoadText(nId, kept));
    EXPECT_EQ(kept, bytes);
    CBenchDoc reopened;
    std::string strReason;
    // A round trip: the run loaded from the library must save back to exactly the recorded bytes.
    ASSERT_TRUE(LoadHistoryRun(library, nId, reopened, strReason)) << strReason;
    std::string again;
    ASSERT_TRUE(BuildSavedBytes(reopened, again));
    EXPECT_EQ(again, bytes);
    EXPECT_FALSE(reopened.IsModified());
    EXPECT_EQ(reopened.GetPathName(), "") << "a run from the library has no file of its own";
}

TEST(HistoryLibrary, MarksComeFromTheEvidenceOfEachRate)
{
    CTempDir dir;
    CHistoryLibrary library;
    ASSERT_TRUE(library.Open(dir.File("h.sqlite"), true));
    FixtureRun cached;
    // Buffered reads with a 0% device share are what earns the cached mark.
    cached.bDirect = false;
    cached.nReadShare = 0;
    FixtureRun partial;
    partial.nPartial = 1;
    const struct
    {
        FixtureRun run;
        uint32_t nMarks;
        const char* pszWords;
    } cases[] = {
        {FixtureRun{}, 0, ""},
        {cached, HISTORY_MARK_CACHED, "cached"},
        {partial, HISTORY_MARK_PARTIAL, "partial"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWords);
        HistoryRun run;
        ASSERT_TRUE(library.Find(Record(library, c.run, "/t"), run));
        EXPECT_EQ(run.nMarks, c.nMarks);
        EXPECT_EQ(HistoryMarksText(run.nMarks), c.pszWords);
    }
    // Several marks join with ", " in a fixed order.
    EXPECT_EQ(HistoryMarksText(HISTORY_MARK_CACHED | HISTORY_MARK_STALLED | HISTORY_MARK_DATA_ERRORS),
              "cached, stalled, data errors");
}

TEST(HistoryLibrary, TheListIsNewestFirstAndNarrowsByDriveFolderAndWords)
{
    CTempDir dir;
    CHistoryLibrary library;
    ASSERT_TRUE(library.Open(dir.File("h.sqlite"), true));
    FixtureRun other;
    other.model = "Spinning Disk 4TB";
    other.serial = "WD-1";
    other.description = "array 100% full";
    // With no model, the device key falls back to "target:" plus the folder.
    FixtureRun unknown;   // a share: no model, known by its folder
    unknown.model.clear();
    const int64_t nFirst = Record(library, FixtureRun{}, "/srv/a");
    const int64_t nOther = Record(library, other, "/srv/b");
    const int64_t nShare = Record(library, unknown, "/mnt/share");
    const int64_t nLast = Record(library, FixtureRun{}, "/srv/a");

    auto ids = [&](const HistoryFilter& filter) {
        std::vector<HistoryRun> runs;
        EXPECT_TRUE(library.List(filter, runs)) << library.LastError();
        std::vector<int64_t> result;
        for (const HistoryRun& run : runs)
            result.push_back(run.nId);
        return result;
    };
    using Ids = std::vector<int64_t>;
    // All four runs share one start time, so "newest first" here follows recording order.
    EXPECT_EQ(ids({}), (Ids{nLast, nShare, nOther, nFirst}));
    // The filter's fields, in order, are a device key, a target folder, search words and a count
    // limit.
    EXPECT_EQ(ids({"Fixture SSD 1TB|FX123", "", "", 0}), (Ids{nLast, nFirst}));
    EXPECT_EQ(ids({"target:/mnt/share", "", "", 0}), (Ids{nShare}));
    EXPECT_EQ(ids({"", "/srv/b", "", 0}), (Ids{nOther}));
    EXPECT_EQ(ids({"", "", "SPINNING wd-1", 0}), (Ids{nOther})) << "every word, in any case";
    EXPECT_EQ(ids({"", "", "100%", 0}), (Ids{nOther})) << "a % is itself, not a wildcard";
    // An underscore is not a one-character wildcard either, so nothing matches.
    EXPECT_EQ(ids({"", "", "10_%", 0}), (Ids{}));
    EXPECT_EQ(ids({"", "", "spinning nightly", 0}), (Ids{})) << "each word must match";
    // A limit of 2 keeps the two newest runs.
    EXPECT_EQ(ids({"", "", "", 2}), (Ids{nLast, nShare}));

    std::vector<HistoryDevice> devices;
    ASSERT_TRUE(library.Devices(devices));
    // Three devices: two runs share the fixture drive's key, and the share is known only by its
    // folder.
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].deviceKey, "Fixture SSD 1TB|FX123");
    EXPECT_EQ(devices[0].nRuns, 2);
    EXPECT_EQ(devices[2].deviceKey, "target:/mnt/share");
    EXPECT_EQ(devices[2].deviceLabel, "/mnt/share");

    EXPECT_EQ(library.LastRunOf("/srv/a"), nLast);
    // The second argument excludes runs from that id on, giving the newest earlier run on the
    // target; 0 when there is none.
    EXPECT_EQ(library.LastRunOf("/srv/a", nLast), nFirst);
    EXPECT_EQ(library.LastRunOf("/srv/a", nFirst), 0);
    EXPECT_EQ(library.LastRunOf("/nowhere"), 0);

    // An unknown id such as 999 does not make the delete fail.
    ASSERT_TRUE(library.Delete({nOther, nShare, 999}));
    EXPECT_EQ(ids({}), (Ids{nLast, nFirst}));
    std::vector<HistoryRate> rates;
    // Asking for a deleted run's rates succeeds, but returns nothing.
    ASSERT_TRUE(library.Rates(nOther, rates));
    EXPECT_TRUE(rates.empty()) << "a deleted run's rates go with it";
    HistoryRun gone;
    EXPECT_FALSE(library.Find(nOther, gone));
    EXPECT_EQ(library.LastError(), "there is no run " + std::to_string(nOther));
}

TEST(HistoryLibrary, ATrendFollowsOneDriveSizeAndDirectionWithEachRunsMarks)
{
    CTempDir dir;
    CHistoryLibrary library;
    ASSERT_TRUE(library.Open(dir.File("h.sqlite"), true));
    // A drive that slows down month by month, one of its runs read from the
    // cache; another drive's runs in between must not appear.
    std::vector<int64_t> ids;
    // The third value is high only because that run is read from the cache.
    const uint64_t aReads[] = {500'000'000, 480'000'000, 900'000'000, 350'000'000};
    for (int i = 0; i < 4; ++i) {
        FixtureRun run;
        run.nReadBps = aReads[i];
        // Start times rise one month per run, so the trend's order can be checked.
        run.startTime = "2026-0" + std::to_string(i + 1) + "-01T10:00:00+00:00";
        if (i == 2) {
            run.bDirect = false;
            run.nReadShare = 0;
        }
        ids.push_back(Record(library, run, "/srv/a"));
        FixtureRun other;
        // Same model, different serial, so a different device key that the trend must leave out.
        other.serial = "FX999";   // the same model, another drive
        Record(library, other, "/srv/a");
    }
    std::vector<TrendPoint> points;
    // At 4 KiB the fixture leaves the read rate unscaled, so each point equals aReads.
    ASSERT_TRUE(library.Trend("Fixture SSD 1TB|FX123", 4096, BAR_READ, points));
    ASSERT_EQ(points.size(), 4u);
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i].nRunId, ids[i]);
        EXPECT_EQ(points[i].nBps, aReads[i]);
        EXPECT_EQ(points[i].started, "2026-0" + std::to_string(i + 1) + "-01T10:00:00+00:00");
        EXPECT_EQ(points[i].nMarks, i == 2 ? HISTORY_MARK_CACHED : 0u);
    }
    ASSERT_TRUE(library.Trend("Fixture SSD 1TB|FX123", 1048576, BAR_WRITE, points));
    ASSERT_EQ(points.size(), 4u);
    // Only the reads varied, so every 1 MiB write point is 400,000,000 × 2.
    EXPECT_EQ(points[0].nBps, 800'000'000u);
    // An unmeasured size is not an error: the call succeeds with no points.
    ASSERT_TRUE(library.Trend("Fixture SSD 1TB|FX123", 8192, BAR_READ, points));
    EXPECT_TRUE(points.empty()) << "a size the runs did not measure";
}
