// The time left and the run's progress as the progress bar and a terminal read them.
#include "report/ProgressText.h"

#include <gtest/gtest.h>

TEST(ProgressText, TimeLeftIsRoundedMoreCoarselyAsItGrows)
{
    const struct
    {
        int64_t nMs;
        const char* pszText;
    } cases[] = {
        {-20, "less than a second left"},   // a phase that is late
        {0, "less than a second left"},
        {499, "less than a second left"},
        {500, "about 1 s left"},
        {5'000, "about 5 s left"},
        {59'400, "about 59 s left"},
        {59'600, "about 1 min left"},
        {80'000, "about 1 min 20 s left"},
        {82'400, "about 1 min 20 s left"},   // to 5 s under ten minutes
        {83'000, "about 1 min 25 s left"},
        {599'000, "about 10 min left"},
        {749'000, "about 12 min left"},   // to the minute under an hour
        {3'599'000, "about 1 h left"},
        {3'900'000, "about 1 h 5 min left"},   // to 5 min under a day
        {7'349'000, "about 2 h left"},
        {2 * 86'400'000 + 5 * 3'600'000 + 1'000, "about 2 d 5 h left"},   // to the hour beyond
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nMs);
        EXPECT_EQ(TimeLeftText(c.nMs), c.pszText);
    }
}

TEST(ProgressText, RunProgressNamesTheStageTheSizeAndThePass)
{
    const struct
    {
        RunProgress progress;
        const char* pszText;
    } cases[] = {
        {{RunStage::Filling, "", 0, 21, 0, false, 0}, "Filling the test file"},
        {{RunStage::Filling, "", 0, 21, 0, true, 125'000}, "Filling the test file, about 2 min 5 s left"},
        {{RunStage::Writing, "64 KiB", 7, 21, 0, true, 80'000}, "Writing 64 KiB (7 of 21), about 1 min 20 s left"},
        {{RunStage::Reading, "64 KiB", 7, 21, 0, true, 75'000}, "Reading 64 KiB (7 of 21), about 1 min 15 s left"},
        {{RunStage::Reading, "8 MiB", 15, 15, 2, true, 720'000}, "Reading 8 MiB (15 of 15), pass 2, about 12 min left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszText);
        EXPECT_EQ(RunProgressText(c.progress), c.pszText);
    }
}
