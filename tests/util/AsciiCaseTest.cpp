/*
 * Checks the ASCII-only case helpers. Only A to Z are lowered. Caseless equality, prefix and
 * suffix compare byte for byte over the whole length, with NULs included.
 */
#include "util/AsciiCase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AsciiCase, OnlyTheAsciiCapitalsAreLowered)
{
    EXPECT_EQ(ToLowerAscii('A'), 'a');
    EXPECT_EQ(ToLowerAscii('Z'), 'z');
    EXPECT_EQ(ToLowerAscii('a'), 'a');
    // '@' and '[' sit just before 'A' and just after 'Z', so these two check both edges of the
    // lowered range.
    EXPECT_EQ(ToLowerAscii('@'), '@');
    EXPECT_EQ(ToLowerAscii('['), '[');
    // A byte of a UTF-8 or Latin-1 capital stays what it is.
    EXPECT_EQ(ToLowerAscii('\xC4'), '\xC4');
}

TEST(AsciiCase, EqualityNeedsTheSameLength)
{
    EXPECT_TRUE(EqualsNoCase("TRUE", "true"));
    EXPECT_TRUE(EqualsNoCase("", ""));
    EXPECT_FALSE(EqualsNoCase("truer", "true"));
    EXPECT_FALSE(EqualsNoCase("tru", "true"));
    // These two bytes differ only by the bit that separates ASCII cases, yet they are not folded
    // because they lie outside ASCII.
    EXPECT_FALSE(EqualsNoCase("\xC4", "\xE4"));
}

TEST(AsciiCase, BeginningAndEnding)
{
    EXPECT_TRUE(StartsWithNoCase("test", "TE"));
    EXPECT_TRUE(StartsWithNoCase("test", ""));
    EXPECT_FALSE(StartsWithNoCase("te", "test"));
    EXPECT_TRUE(EndsWithNoCase("/home/me/RUN1.BMK", "bmk"));
    EXPECT_TRUE(EndsWithNoCase("runbmk", "bmk"));
    EXPECT_FALSE(EndsWithNoCase("mk", "bmk"));
    // The trailing blank is part of the text, so the ending no longer matches.
    EXPECT_FALSE(EndsWithNoCase("run.bmk ", "bmk"));
}

TEST(AsciiCase, TextWithANulIsComparedWhole)
{
    const std::string withNul("tr\0e", 4);
    EXPECT_FALSE(EqualsNoCase(withNul, "true"));
    EXPECT_TRUE(EqualsNoCase(withNul, std::string("TR\0E", 4)));
}

}
