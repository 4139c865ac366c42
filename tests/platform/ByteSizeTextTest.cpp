/*
 * Sizes below 1024 are shown in whole bytes; from 1024 up, in the largest binary unit reached,
 * with one decimal, so UINT64_MAX shows as 16.0 EiB.
 */
#include "platform/base/ByteSizeText.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(ByteSizeText, BinaryUnitsWithOneDecimal)
{
    const struct
    {
        uint64_t n;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {uint64_t(1) << 20, "1.0 MiB"},
        {uint64_t(412) << 30, "412.0 GiB"},
        {uint64_t(3) << 39, "1.5 TiB"},
        {UINT64_MAX, "16.0 EiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(ByteSizeText(c.n), c.text);
    }
}
