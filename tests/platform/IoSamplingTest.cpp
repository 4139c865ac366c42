#include "platform/io/IoSampling.h"

#include <gtest/gtest.h>

namespace {

// How many of nRequests the sampling times while each takes nNs.
uint32_t TimedOf(CIoSampling& sampling, uint32_t nRequests, uint64_t nNs)
{
    uint32_t nTimed = 0;
    for (uint32_t i = 0; i < nRequests; ++i)
        if (sampling.TimeNext()) {
            ++nTimed;
            sampling.Took(nNs);
        }
    return nTimed;
}

TEST(IoSampling, SlowRequestsAreAllTimedFastOnesAKnownShare)
{
    const struct
    {
        uint64_t nNs;
        uint32_t nEvery;
    } cases[] = {{100'000, 1}, {8'000, 1}, {4'000, 2}, {2'000, 4}, {1'000, 8}, {210, 64}, {40, 128}, {0, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nNs);
        CIoSampling sampling;
        TimedOf(sampling, 1000, c.nNs);   // settles
        ASSERT_EQ(sampling.Every(), c.nEvery);
        const uint32_t nTimed = TimedOf(sampling, 640'000, c.nNs);
        // One in nEvery on average, drawn at random: within 5 %.
        EXPECT_NEAR(nTimed, 640'000.0 / c.nEvery, 640'000.0 / c.nEvery * 0.05);
    }
}

// A slow request among fast ones makes every request timed at once, so a
// slow spell is seen whole; it takes a while of fast ones to sample again.
TEST(IoSampling, ASlowRequestTimesEveryOneFromThenOn)
{
    CIoSampling sampling;
    TimedOf(sampling, 10'000, 200);
    ASSERT_GT(sampling.Every(), 1u);
    while (!sampling.TimeNext()) {
    }
    sampling.Took(5'000'000);
    EXPECT_EQ(sampling.Every(), 1u);
    EXPECT_TRUE(sampling.TimeNext());
    EXPECT_EQ(TimedOf(sampling, 8, 200), 8u);   // the estimate still remembers the slow one
}

} // namespace
