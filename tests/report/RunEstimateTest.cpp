// The time a run has left, on a clock the test sets: the fill's rate, the
// phases aligned to the second, phases that take longer, and continuous runs.
#include "report/RunEstimate.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t T = 1'000'000;   // a change of second

// 4 KiB, 8 KiB and 16 KiB on a file of four buffers.
RunPlan ThreeSizes(int64_t nMinutes = 0)
{
    return RunPlan{.nFirstRow = 3, .nSizes = 3, .nFillSteps = 4, .nRunMinutes = nMinutes};
}

std::string TextAt(const CRunEstimate& estimate, int64_t nNowMs)
{
    return RunProgressText(estimate.At(nNowMs));
}

}

// The fill tells its time once a buffer has been written; then each phase
// starts at the next change of second and lasts four seconds.
TEST(RunEstimate, FillRateThenPhasesAlignedToTheSecond)
{
    CRunEstimate estimate;
    estimate.Begin(ThreeSizes(), T);
    EXPECT_EQ(TextAt(estimate, T), "Filling the test file");
    estimate.OnFillStep(T + 100);
    EXPECT_EQ(TextAt(estimate, T + 1'000), "Filling the test file");
    // One buffer took 2 s: three more (the one under way included) end the
    // fill at T + 8.1 s; six phases from T + 9 s, 5 s apart, end at T + 38 s.
    estimate.OnFillStep(T + 2'100);
    EXPECT_EQ(estimate.At(T + 2'100).nLeftMs, 35'900);
    EXPECT_EQ(TextAt(estimate, T + 2'100), "Filling the test file, about 36 s left");

    estimate.OnMeasuring(T + 8'200);
    estimate.OnPass(T + 8'300);
    EXPECT_EQ(estimate.At(T + 8'300).nLeftMs, 38'000 - 8'300);
    EXPECT_EQ(TextAt(estimate, T + 8'300), "Writing 4 KiB (1 of 3), about 30 s left");
    EXPECT_EQ(TextAt(estimate, T + 12'000), "Writing 4 KiB (1 of 3), about 26 s left");
    estimate.OnPhaseEnd(T + 13'050);
    EXPECT_EQ(TextAt(estimate, T + 13'050), "Reading 4 KiB (1 of 3), about 25 s left");
    estimate.OnPhaseEnd(T + 18'020);
    EXPECT_EQ(TextAt(estimate, T + 18'020), "Writing 8 KiB (2 of 3), about 20 s left");
    estimate.OnPhaseEnd(T + 23'010);
    estimate.OnPhaseEnd(T + 28'010);
    estimate.OnPhaseEnd(T + 33'010);
    EXPECT_EQ(TextAt(estimate, T + 33'010), "Reading 16 KiB (3 of 3), about 5 s left");
    EXPECT_EQ(TextAt(estimate, T + 38'200), "Reading 16 KiB (3 of 3), less than a second left");
    estimate.OnPhaseEnd(T + 38'010);
    EXPECT_EQ(estimate.At(T + 38'010).nLeftMs, 0);
}

// A phase that measured longer than four seconds (large requests, a slow
// device) is expected to take as long again in its direction; a phase that
// is late ends "now", and those after it follow from there.
TEST(RunEstimate, LongerPhasesAndLatePhasesMoveTheEnd)
{
    const struct
    {
        const char* pszCase;
        int64_t nReadTookMs;   // the first read phase, from its start
        int64_t nLateMs;       // how long after its begin the second write is looked at
        int64_t nLeftMs;
    } cases[] = {
        // The 8 KiB write begins at T + 9.02 s and starts at T + 10 s; four
        // phases 5 s apart, each measured at 4.02 s, end at T + 29.02 s.
        {"four seconds each", 4'020, 0, 20'000},
        // Reads of 6.5 s: the starts at T + 12, 17, 24 and 29 s; the last
        // read ends at T + 35.5 s, 24 s after the write began.
        {"long reads", 6'500, 0, 24'000},
        // The write is still under way 8 s after it began (T + 17.02 s):
        // it ends now, the next three start at T + 18, 23 and 28 s.
        {"late write", 4'020, 8'000, 15'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        CRunEstimate estimate;
        estimate.Begin(ThreeSizes(), T - 500);
        estimate.OnMeasuring(T - 400);
        estimate.OnPass(T - 300);         // the first write starts at T
        estimate.OnPhaseEnd(T + 4'020);   // the read starts at T + 5 s
        const int64_t nBegin = T + 5'000 + c.nReadTookMs;
        estimate.OnPhaseEnd(nBegin);
        const RunProgress progress = estimate.At(nBegin + c.nLateMs);
        EXPECT_EQ(progress.stage, RunStage::Writing);
        EXPECT_STREQ(progress.pszSize, "8 KiB");
        EXPECT_EQ(progress.nLeftMs, c.nLeftMs);
    }
}

// A continuous run goes on with whole passes while its minutes have not
// passed when a pass ends: the time left runs to the end of the pass that
// ends past them, and the pass under way is named.
TEST(RunEstimate, ContinuousRunsCountWholePassesPastTheirMinutes)
{
    const struct
    {
        int64_t nMeasureStart;     // from T
        int64_t nCalendarOffset;   // the calendar's milliseconds less the clock's
        int64_t nLeftMs;
    } cases[] = {
        // One size: a pass is two phases, 10 s from start to start. The first
        // ends at T + 10 s; passes end every 10 s until T + 60 s, when the
        // minute has passed.
        {0, 0, 60'000},
        // Started 0.3 s into a calendar second: at T + 60 s sixty whole
        // seconds of the calendar have turned, and the run ends there too.
        {300, 0, 60'000 - 300},
        // The calendar 0.7 s ahead of the clock: measuring began at T + 0.3 s
        // just as a calendar second turned, so the pass that ends at T + 60 s
        // is only 59 whole calendar seconds on, and one more runs.
        {300, 700, 70'000 - 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nCalendarOffset);
        SCOPED_TRACE(c.nMeasureStart);
        CRunEstimate estimate;
        estimate.Begin(RunPlan{.nFirstRow = 7, .nSizes = 1, .nFillSteps = 1, .nRunMinutes = 1}, T - 1'000,
                       c.nCalendarOffset);
        estimate.OnMeasuring(T + c.nMeasureStart);
        EXPECT_EQ(estimate.At(T + c.nMeasureStart).nLeftMs, c.nLeftMs);
        estimate.OnPass(T + c.nMeasureStart);
        EXPECT_EQ(TextAt(estimate, T + c.nMeasureStart).rfind("Writing 64 KiB (1 of 1), pass 1, about ", 0), 0u);
    }

    CRunEstimate estimate;
    estimate.Begin(RunPlan{.nFirstRow = 7, .nSizes = 1, .nFillSteps = 1, .nRunMinutes = 1}, T - 1'000);
    estimate.OnMeasuring(T);
    estimate.OnPass(T);
    estimate.OnPhaseEnd(T + 5'010);
    estimate.OnPhaseEnd(T + 10'010);
    estimate.OnPass(T + 10'020);
    EXPECT_EQ(TextAt(estimate, T + 10'020), "Writing 64 KiB (1 of 1), pass 2, about 50 s left");
}

// A range that the sector size emptied measures nothing: no time to tell.
TEST(RunEstimate, EmptyRangeTellsNoTime)
{
    CRunEstimate estimate;
    estimate.Begin(RunPlan{.nFirstRow = 20, .nSizes = 0, .nFillSteps = 3, .nRunMinutes = 0}, T);
    estimate.OnFillStep(T);
    estimate.OnFillStep(T + 10);
    EXPECT_FALSE(estimate.At(T + 10).bTimeKnown);
    estimate.OnMeasuring(T + 20);
    EXPECT_FALSE(estimate.At(T + 20).bTimeKnown);
}

// The plan's phase length is what each phase is expected to last at least:
// one size at 1 s and at 10 s a phase, both phases ahead from T + 0.5 s;
// each starts at the next change of second.
TEST(RunEstimate, PhasesLastThePlansLength)
{
    const struct
    {
        int64_t nPhaseSeconds;
        int64_t nLeftMs;
    } cases[] = {
        {1, 500 + 1'000 + 1'000 + 1'000},      // T + 1 s .. 2 s, T + 3 s .. 4 s
        {4, 500 + 4'000 + 1'000 + 4'000},      // the default
        {10, 500 + 10'000 + 1'000 + 10'000},   // T + 1 s .. 11 s, T + 12 s .. 22 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nPhaseSeconds);
        CRunEstimate estimate;
        estimate.Begin(RunPlan{.nFirstRow = 3, .nSizes = 1, .nFillSteps = 1, .nPhaseSeconds = c.nPhaseSeconds}, T);
        estimate.OnMeasuring(T + 500);
        EXPECT_EQ(estimate.At(T + 500).nLeftMs, c.nLeftMs);
        // A phase that took less than the length on another clock still
        // counts as the length.
        estimate.OnPhaseEnd(T + 1'200);
        EXPECT_EQ(estimate.At(T + 1'200).nLeftMs, 800 + c.nPhaseSeconds * 1'000);
    }
}

// A run measured on a loop device held to 200 MiB/s (ext4, Direct I/O, depth
// 4): 1 MiB to 8 MiB on a 256 MiB file. A pass took 1.28 s, so every phase
// read the clock past its four seconds only at the end of its fourth pass,
// 5.12 s in, and the next began at the change of second after: 6 s a phase,
// where four seconds and the next second make 5. The fill wrote its four
// 64 MiB buffers 0.3 s apart, a little faster than the phases.
TEST(RunEstimate, PhasesRunToTheEndOfThePassThatCrossesTheirSeconds)
{
    constexpr uint64_t MIB = 1024 * 1024;
    constexpr uint64_t RATE = 200 * MIB;   // bytes per second, both directions
    CRunEstimate estimate;
    estimate.Begin(RunPlan{.nFirstRow = 11, .nSizes = 4, .nFillSteps = 4, .nFileBytes = 256 * MIB,
                           .nFillStepBytes = 64 * MIB},
                   T - 1'400);
    for (int64_t nStepMs : {-1'340, -1'020, -720, -420})
        estimate.OnFillStep(T + nStepMs);
    estimate.OnMeasuring(T - 120);
    estimate.OnPass(T - 110);
    // Each phase is posted 5.135 s after its start, the next starts at the
    // second after that: the run ends 7 x 6 s + 5.135 s after the first start.
    const int64_t nRunEnd = T + 7 * 6'000 + 5'135;
    for (int q = 0; q < 8; ++q) {
        const int64_t nEnd = T + q * 6'000 + 5'135;
        estimate.OnPhaseEnd(nEnd, RATE);
        SCOPED_TRACE(q);
        const int64_t nRealLeft = nRunEnd - nEnd;
        const int64_t nSaid = estimate.At(nEnd).nLeftMs;
        EXPECT_LE(std::abs(nSaid - nRealLeft), nRealLeft / 20 + 1) << nSaid << " for " << nRealLeft;
    }
    EXPECT_EQ(estimate.At(nRunEnd).nLeftMs, 0);
}

// Small requests read the clock every thousand of them, long before a pass
// ends: a phase lasts its four seconds, whatever the pass takes.
TEST(RunEstimate, TimedLengthFromTheRateOfItsDirection)
{
    const struct
    {
        int nFirstRow;
        uint64_t nFileBytes;
        uint64_t nBytesPerSecond;
        int64_t nLeftMs;   // after the first write: the read, 1 s apart
    } cases[] = {
        // 4 KiB at 40 MB/s: a thousand requests take 0.1 s, the pass 6.7 s.
        {3, 268'435'456, 40'000'000, 1'000 + 4'096},
        // 8 MiB at 100 MB/s on 256 MiB: passes of 2.68 s, the phase 5.37 s.
        {14, 268'435'456, 100'000'000, 1'000 + 5'369},
        // 1 MiB on a 4 MiB file at 1 GB/s: passes of 4.2 ms, the phase 4.0 s.
        {11, 4'194'304, 1'000'000'000, 1'000 + 4'001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nFirstRow);
        CRunEstimate estimate;
        estimate.Begin(RunPlan{.nFirstRow = c.nFirstRow, .nSizes = 1, .nFillSteps = 1, .nFileBytes = c.nFileBytes},
                       T - 500);
        estimate.OnMeasuring(T - 400);
        // The write measured at the rate, posted 4.02 s after its start.
        estimate.OnPhaseEnd(T + 4'020, c.nBytesPerSecond);
        // The read is expected to take what the write's rate gives it.
        EXPECT_NEAR(static_cast<double>(estimate.At(T + 4'020).nLeftMs), static_cast<double>(c.nLeftMs - 20), 25.0);
    }
}
