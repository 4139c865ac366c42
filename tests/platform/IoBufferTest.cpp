#include "platform/io/IoBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t MIB = size_t(1) << 20;

// Small buffers, one huge page exactly, and sizes that are not a multiple of
// it (the part past the last huge page stays in small pages).
class IoBufferSizes : public testing::TestWithParam<size_t> {};

TEST_P(IoBufferSizes, AlignedZeroFilledWritableAndCountedUntilFreed)
{
    const size_t nBytes = GetParam();
    const size_t nBefore = BufferBytesInUse();
    auto* p = static_cast<uint8_t*>(AllocBuffer(nBytes));
    ASSERT_NE(p, nullptr);
    const auto nAddress = reinterpret_cast<uintptr_t>(p);
    EXPECT_EQ(nAddress % static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)), 0u);
    if (nBytes >= 2 * MIB) {
        EXPECT_EQ(nAddress % (2 * MIB), 0u) << "large buffers start on a huge page";
    }
    EXPECT_EQ(BufferBytesInUse(), nBefore + nBytes);

    for (size_t n = 0; n < nBytes; n += 4096)
        ASSERT_EQ(p[n], 0) << "byte " << n;
    EXPECT_EQ(p[nBytes - 1], 0);
    // Every byte up to the last is the buffer's own.
    std::memset(p, 0xA5, nBytes);
    EXPECT_EQ(p[nBytes - 1], 0xA5);

    FreeBuffer(p, nBytes);
    EXPECT_EQ(BufferBytesInUse(), nBefore);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IoBufferSizes,
                         testing::Values(size_t(4096), 2 * MIB - 4096, 2 * MIB, 3 * MIB + 4096, 64 * MIB));

TEST(IoBuffer, NothingIsAllocatedForZeroBytesAndNullIsFreedHarmlessly)
{
    const size_t nBefore = BufferBytesInUse();
    EXPECT_EQ(AllocBuffer(0), nullptr);
    FreeBuffer(nullptr, 4096);
    EXPECT_EQ(BufferBytesInUse(), nBefore);
}

} // namespace
