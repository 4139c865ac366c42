#include "engine/OffsetGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint64_t KiB = 1024;
constexpr uint64_t MiB = 1024 * KiB;

// One pass's offsets; no more than one past nMax, so a pass that never
// ends still ends the test.
std::vector<uint64_t> OnePass(COffsetGenerator& offsets, size_t nMax = 1000)
{
    std::vector<uint64_t> result;
    offsets.StartPass();
    uint64_t nOffset = 0;
    while (result.size() <= nMax && offsets.Next(nOffset))
        result.push_back(nOffset);
    return result;
}

}

// Each pass runs from 0 through the file in steps of the request size, the
// last request reaching past the end where the size does not divide the file.
TEST(OffsetGenerator, SequentialPassesCoverTheFileFromItsStart)
{
    struct Case
    {
        const char* what;
        uint64_t nFileSize;
        uint32_t nSize;
        std::vector<uint64_t> expected;
    };
    const Case cases[] = {
        {"sizes that divide the file", 16 * KiB, 4 * KiB, {0, 4 * KiB, 8 * KiB, 12 * KiB}},
        {"the last request reaches past the end", 64 * MiB, 24 * MiB, {0, 24 * MiB, 48 * MiB}},
        {"a request larger than the file", 4 * KiB, 64 * KiB, {0}},
        {"an empty file", 0, 4 * KiB, {}},
        {"requests of no size", 4 * KiB, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COffsetGenerator offsets(c.nFileSize, c.nSize);
        EXPECT_EQ(OnePass(offsets), c.expected);
        // Every pass starts again at 0, also after one left unfinished.
        EXPECT_EQ(OnePass(offsets), c.expected);
        offsets.StartPass();
        uint64_t nOffset = 0;
        if (offsets.Next(nOffset)) {
            EXPECT_EQ(OnePass(offsets), c.expected);
        }
    }
}

// Random: every whole block of the request size within the file once a pass,
// aligned to the request size, in an order that changes from pass to pass
// and that the same seed gives again.
TEST(OffsetGenerator, RandomPassesVisitEveryBlockOnceInAShuffledRepeatableOrder)
{
    struct Case
    {
        const char* what;
        uint64_t nFileSize;
        uint32_t nSize;
        uint64_t nBlocks;
    };
    const Case cases[] = {
        {"one block", 4 * KiB, 4 * KiB, 1},
        {"two blocks", 8 * KiB, 4 * KiB, 2},
        {"three blocks: not a power of two", 12 * KiB, 4 * KiB, 3},
        {"a request larger than the file: one at 0", 4 * KiB, 64 * KiB, 1},
        {"the tail past the last whole block is left out", 64 * MiB + 512, 4 * KiB, 16384},
        {"many blocks, just above a power of two", 64 * MiB + 4 * KiB, 4 * KiB, 16385},
        {"512-byte blocks of 1 MiB", 1 * MiB, 512, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COffsetGenerator offsets(c.nFileSize, c.nSize, AccessOrder::Random, 7);
        std::vector<std::vector<uint64_t>> passes;
        for (int nPass = 0; nPass < 3; ++nPass) {
            std::vector<uint64_t> pass = OnePass(offsets, c.nBlocks);
            ASSERT_EQ(pass.size(), c.nBlocks);
            std::vector<bool> seen(c.nBlocks);
            for (const uint64_t nOffset : pass) {
                ASSERT_EQ(nOffset % c.nSize, 0u);
                ASSERT_LT(nOffset / c.nSize, c.nBlocks);
                EXPECT_FALSE(seen[nOffset / c.nSize]) << "block " << nOffset / c.nSize << " twice";
                seen[nOffset / c.nSize] = true;
            }
            passes.push_back(std::move(pass));
        }
        // The same seed, the same requests: a run can be repeated, and a read
        // phase visits the blocks in the order its write phase wrote them.
        COffsetGenerator again(c.nFileSize, c.nSize, AccessOrder::Random, 7);
        for (const std::vector<uint64_t>& pass : passes)
            EXPECT_EQ(OnePass(again, c.nBlocks), pass);
        if (c.nBlocks >= 1000) {
            EXPECT_NE(passes[0], passes[1]) << "each pass is shuffled afresh";
            COffsetGenerator other(c.nFileSize, c.nSize, AccessOrder::Random, 8);
            const std::vector<uint64_t> otherFirst = OnePass(other, c.nBlocks);
            EXPECT_NE(otherFirst, passes[0]) << "another seed, another order";
            EXPECT_NE(otherFirst, passes[1]) << "no seed's pass is the next seed's first";
        }
    }
    COffsetGenerator empty(0, 4 * KiB, AccessOrder::Random, 1);
    EXPECT_TRUE(OnePass(empty, 1).empty());
    COffsetGenerator none(4 * KiB, 0, AccessOrder::Random, 1);
    EXPECT_TRUE(OnePass(none, 1).empty());
}

// Shuffled, not merely rotated or strided: neighbours in the order are
// rarely neighbours on the disk, and the first half of a pass reaches over
// the whole file about evenly.
TEST(OffsetGenerator, RandomOrderLooksUniform)
{
    constexpr uint64_t nBlocks = 1u << 16;
    COffsetGenerator offsets(nBlocks * 4 * KiB, 4 * KiB, AccessOrder::Random, 1);
    const std::vector<uint64_t> pass = OnePass(offsets, nBlocks);
    ASSERT_EQ(pass.size(), nBlocks);
    size_t nAdjacent = 0;
    for (size_t i = 1; i < pass.size(); ++i)
        if (pass[i] == pass[i - 1] + 4 * KiB)
            ++nAdjacent;
    EXPECT_LT(nAdjacent, 20u);   // about 1 expected
    // The first half, counted in 16 equal stretches of the file: each near 1/16.
    std::vector<size_t> stretches(16);
    for (size_t i = 0; i < pass.size() / 2; ++i)
        ++stretches[pass[i] / (4 * KiB) * 16 / nBlocks];
    for (const size_t n : stretches) {
        EXPECT_GT(n, 2048u * 8 / 10);
        EXPECT_LT(n, 2048u * 12 / 10);
    }
}
