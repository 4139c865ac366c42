#include "engine/LatencyHistogram.h"
#include "engine/PhaseRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint64_t US = 1000;
constexpr uint64_t MS = 1000 * US;
constexpr uint64_t S = 1000 * MS;

// Every value lands in a bucket that holds it and is at most 1/128 of it
// wide, over the whole range a request can take (and exactly below 256 ns).
TEST(LatencyHistogram, EveryValueFallsInABucketNarrowerThanOnePercentOfIt)
{
    std::vector<uint64_t> values = {0, 1, 99, 100, 255, 256, 257, 383, 384, 1000, 4095, 4096, 123457};
    for (uint64_t v = 100; v <= 20 * S; v = v * 3 / 2 + 7)
        values.push_back(v);
    for (uint64_t e = 8; e < 38; ++e) {
        values.push_back((uint64_t{1} << e) - 1);
        values.push_back(uint64_t{1} << e);
    }
    uint32_t nLastBucket = 0;
    uint64_t nLastValue = 0;
    for (uint64_t v : values) {
        SCOPED_TRACE(v);
        const uint32_t nBucket = CLatencyHistogram::BucketOf(v);
        ASSERT_LT(nBucket, CLatencyHistogram::BUCKETS);
        const uint64_t nLow = CLatencyHistogram::LowestOf(nBucket);
        const uint64_t nWidth = CLatencyHistogram::WidthOf(nBucket);
        EXPECT_LE(nLow, v);
        EXPECT_LT(v, nLow + nWidth);
        if (v < 256) {
            EXPECT_EQ(nWidth, 1u);
        } else {
            EXPECT_LE(nWidth * 128, v);
        }
        // Larger values never land in an earlier bucket.
        if (v >= nLastValue) {
            EXPECT_GE(nBucket, nLastBucket);
        }
        nLastBucket = nBucket;
        nLastValue = v;
    }
}

TEST(LatencyHistogram, ValuesBeyondTheRangeCountInTheLastBucketWithTheirExactMaximum)
{
    CLatencyHistogram histogram;
    const uint64_t nHuge = uint64_t{1} << 45;   // ten hours
    histogram.Record(nHuge);
    EXPECT_EQ(histogram.CountIn(CLatencyHistogram::BUCKETS - 1), 1u);
    EXPECT_EQ(histogram.MaxNs(), nHuge);
    EXPECT_EQ(histogram.PercentileNs(0.5), nHuge);
}

// 1..100 000 ns once each: the mean is exact, each percentile within 1 %
// of the true one, the maximum and minimum exact.
TEST(LatencyHistogram, PercentilesOfAKnownDistribution)
{
    CLatencyHistogram histogram;
    for (uint64_t v = 1; v <= 100'000; ++v)
        histogram.Record(v);
    EXPECT_EQ(histogram.Count(), 100'000u);
    EXPECT_EQ(histogram.MeanNs(), 50'000u);   // 5 000 050 000 / 100 000, truncated
    EXPECT_EQ(histogram.MinNs(), 1u);
    EXPECT_EQ(histogram.MaxNs(), 100'000u);
    const struct
    {
        double fShare;
        double fExpected;
    } cases[] = {{0.5, 50'000}, {0.9, 90'000}, {0.99, 99'000}, {0.999, 99'900}, {0.9999, 99'990}, {1.0, 100'000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fShare);
        const double fGot = static_cast<double>(histogram.PercentileNs(c.fShare));
        EXPECT_NEAR(fGot, c.fExpected, c.fExpected * 0.01);
    }
    EXPECT_EQ(histogram.PercentileNs(0.0), 1u);
}

TEST(LatencyHistogram, OneSlowRequestShowsInTheTailAndTheMaximumOnly)
{
    CLatencyHistogram histogram;
    for (int i = 0; i < 9999; ++i)
        histogram.Record(100 * US);
    histogram.Record(2 * S);
    EXPECT_NEAR(static_cast<double>(histogram.PercentileNs(0.99)), 100.0 * US, US);
    EXPECT_NEAR(static_cast<double>(histogram.PercentileNs(0.999)), 100.0 * US, US);
    EXPECT_NEAR(static_cast<double>(histogram.PercentileNs(1.0)), 2.0 * S, 0.01 * S);
    EXPECT_EQ(histogram.MaxNs(), 2 * S);
}

// Two workers' histograms merged are the histogram of all their requests.
TEST(LatencyHistogram, MergedEqualsRecordedTogether)
{
    CLatencyHistogram a, b, all;
    for (uint64_t v = 50; v < 5'000'000; v = v * 5 / 4 + 3) {
        a.Record(v);
        all.Record(v);
        b.Record(v * 7);
        all.Record(v * 7);
    }
    CLatencyHistogram merged = a;
    merged.Merge(b);
    EXPECT_EQ(merged.Count(), all.Count());
    EXPECT_EQ(merged.SumNs(), all.SumNs());
    EXPECT_EQ(merged.MinNs(), all.MinNs());
    EXPECT_EQ(merged.MaxNs(), all.MaxNs());
    for (uint32_t i = 0; i < CLatencyHistogram::BUCKETS; ++i)
        ASSERT_EQ(merged.CountIn(i), all.CountIn(i)) << "bucket " << i;
    CLatencyHistogram empty;
    merged.Merge(empty);
    EXPECT_EQ(merged.MinNs(), all.MinNs());
    EXPECT_EQ(empty.MinNs(), 0u);
    EXPECT_EQ(empty.PercentileNs(0.99), 0u);
    EXPECT_EQ(empty.MeanNs(), 0u);
}

TEST(PhaseRecorder, IntervalsAreTenthsOfASecondAndNeverMoreThanTheLimit)
{
    const struct
    {
        uint32_t nSeconds;
        uint32_t nIntervalMs;
    } cases[] = {{1, 100}, {4, 100}, {300, 100}, {301, 200}, {600, 200}, {601, 300}, {3600, 1200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nSeconds);
        EXPECT_EQ(IntervalMsFor(c.nSeconds), c.nIntervalMs);
        EXPECT_LE(c.nSeconds * 1000 / IntervalMsFor(c.nSeconds), MAX_PHASE_INTERVALS);
    }
}

// Completions land in the interval of their completion time; those after
// the end count in the last; the longest gap counts from the start and to
// the end as well.
TEST(PhaseRecorder, CompletionsLandInTheIntervalOfTheirTime)
{
    CPhaseRecorder recorder;
    const int64_t nStart = 5 * static_cast<int64_t>(S);
    recorder.Start(nStart, 1);
    ASSERT_EQ(recorder.Intervals().size(), 11u);
    const auto at = [&](uint64_t nSince) { return nStart + static_cast<int64_t>(nSince); };
    recorder.Record(at(0), at(50 * MS), 4096);               // interval 0
    recorder.Record(at(60 * MS), at(150 * MS), 4096);        // 1
    recorder.Record(at(100 * MS), at(199 * MS), 8192);       // 1
    recorder.Record(at(200 * MS), at(850 * MS), 4096);       // 8, after a gap of 651 ms
    recorder.Record(at(900 * MS), at(1'300 * MS), 4096);     // after the end: the last
    recorder.Finish(at(1'020 * MS));
    const std::vector<PhaseInterval>& intervals = recorder.Intervals();
    ASSERT_EQ(intervals.size(), 11u);   // up to 1.02 s: eleven tenths
    EXPECT_EQ(intervals[0].nCount, 1u);
    EXPECT_EQ(intervals[1].nCount, 2u);
    EXPECT_EQ(intervals[1].nBytes, 12288u);
    EXPECT_EQ(intervals[1].nTimed, 2u);
    EXPECT_EQ(intervals[1].nLatencySumNs, 90 * MS + 99 * MS);
    EXPECT_EQ(intervals[1].nLatencyMaxNs, 99 * MS);
    for (size_t i = 2; i < 8; ++i)
        EXPECT_EQ(intervals[i].nCount, 0u) << i;
    EXPECT_EQ(intervals[8].nCount, 1u);
    EXPECT_EQ(intervals[10].nCount, 1u);
    EXPECT_EQ(intervals[10].nLatencyMaxNs, 400 * MS);
    EXPECT_EQ(recorder.LongestGapNs(), static_cast<int64_t>(651 * MS));
    EXPECT_EQ(recorder.Histogram().Count(), 5u);
    EXPECT_EQ(recorder.Histogram().MaxNs(), 650 * MS);
    EXPECT_EQ(recorder.IntervalMs(), 100u);

    // A request that was not timed counts where the last timed one did,
    // outside the latencies.
    recorder.Start(nStart, 1);
    recorder.Record(at(0), at(250 * MS), 4096);
    recorder.Record(0, 0, 512);
    recorder.Finish(at(1'000 * MS));
    EXPECT_EQ(recorder.Intervals()[2].nCount, 2u);
    EXPECT_EQ(recorder.Intervals()[2].nTimed, 1u);
    EXPECT_EQ(recorder.Intervals()[2].nBytes, 4608u);
    EXPECT_EQ(recorder.Intervals()[2].nLatencySumNs, 250 * MS);
    EXPECT_EQ(recorder.Histogram().Count(), 1u);

    // A phase whose last completion came early has its quiet end as a gap.
    recorder.Start(nStart, 4);
    recorder.Record(at(0), at(10 * MS), 512);
    recorder.Finish(at(3'000 * MS));
    EXPECT_EQ(recorder.LongestGapNs(), static_cast<int64_t>(2'990 * MS));
    EXPECT_EQ(recorder.Intervals().size(), 30u);
    EXPECT_EQ(recorder.Histogram().Count(), 1u);   // the earlier phase is gone
}

} // namespace
