#include "engine/OffsetGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint64_t KiB = 1024;
constexpr uint64_t MiB = 1024 * KiB;

std::vector<uint64_t> OnePass(COffsetGenerator& offsets)
{
    std::vector<uint64_t> result;
    offsets.StartPass();
    uint64_t nOffset = 0;
    while (offsets.Next(nOffset) && result.size() < 1000)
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
