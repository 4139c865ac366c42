#include "report/ChartColours.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const PaletteColours LIGHT{{239, 239, 239}, {0, 0, 0}, {255, 255, 255}};
const PaletteColours DARK{{53, 53, 53}, {255, 255, 255}, {42, 42, 42}};

TEST(ColourContrast, FollowsTheWcagFormula)
{
    EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio({255, 255, 255}, {255, 255, 255}), 1.0, 1e-9);
    EXPECT_NEAR(ContrastRatio({118, 118, 118}, {255, 255, 255}), 4.54, 0.01);
    EXPECT_EQ(ContrastRatio({10, 20, 30}, {200, 100, 50}), ContrastRatio({200, 100, 50}, {10, 20, 30}));
    EXPECT_EQ(Mix({0, 0, 0}, {255, 255, 255}, 0.5), (Rgb{128, 128, 128}));
}

// A colour that already reads is kept; one that does not moves away from the
// background (darker on light, lighter on dark) until it does.
TEST(ColourContrast, ReadableOnKeepsOrDarkensOrLightens)
{
    const struct
    {
        Rgb preferred;
        Rgb background;
    } cases[] = {
        {{0xa3, 0x3b, 0x00}, {239, 239, 239}}, {{0xa3, 0x3b, 0x00}, {53, 53, 53}}, {{255, 200, 0}, {255, 255, 255}},
        {{40, 40, 40}, {30, 30, 30}},          {{128, 128, 128}, {128, 128, 128}},
    };
    for (const auto& c : cases) {
        const Rgb readable = ReadableOn(c.preferred, c.background);
        EXPECT_GE(ContrastRatio(readable, c.background), MIN_TEXT_CONTRAST);
        if (ContrastRatio(c.preferred, c.background) >= MIN_TEXT_CONTRAST) {
            EXPECT_EQ(readable, c.preferred);
        }
    }
}

TEST(ChartColoursTest, LightPaletteKeepsTheFormsColours)
{
    EXPECT_FALSE(IsDarkPalette(LIGHT));
    const ChartColours c = ChartColoursFor(LIGHT);
    EXPECT_FALSE(c.bDark);
    EXPECT_EQ(c.background, (Rgb{255, 255, 255}));
    EXPECT_EQ(c.frame, (Rgb{0, 0, 0}));
    EXPECT_EQ(c.grid, (Rgb{225, 225, 225}));
    EXPECT_EQ(c.write, (Rgb{230, 25, 25}));
    EXPECT_EQ(c.read, (Rgb{128, 128, 128}));
    EXPECT_EQ(c.markedText, (Rgb{0xa3, 0x3b, 0x00}));
    // A marked bar's pale ground, as it has always been on white.
    EXPECT_EQ(MarkedFill(c.write, c.background), (Rgb{247, 179, 179}));
    EXPECT_EQ(MarkedFill(c.read, c.background), (Rgb{213, 213, 213}));
}

// Under a dark palette the plot is dark, its frame and grid show on it, the
// bars and a compared file's bars stand out from the plot and from each
// other, and marked text reads on the form.
TEST(ChartColoursTest, DarkPaletteGivesADarkPlotAndReadableMarks)
{
    for (const PaletteColours& palette : {DARK, PaletteColours{{30, 30, 30}, {220, 220, 220}, {200, 200, 200}},
                                          PaletteColours{{0, 0, 0}, {255, 255, 255}, {0, 0, 0}},
                                          PaletteColours{{64, 64, 64}, {255, 255, 255}, {72, 72, 72}}}) {
        SCOPED_TRACE(std::to_string(palette.window.r));
        EXPECT_TRUE(IsDarkPalette(palette));
        const ChartColours c = ChartColoursFor(palette);
        EXPECT_TRUE(c.bDark);
        EXPECT_LT(Luminance(c.background), 0.05);
        EXPECT_GE(ContrastRatio(c.frame, c.background), 3.0);
        EXPECT_GT(ContrastRatio(c.grid, c.background), 1.2);
        for (const Rgb bar : {c.write, c.read, c.reference})
            EXPECT_GE(ContrastRatio(bar, c.background), 3.0);
        EXPECT_NE(c.reference, c.write);
        EXPECT_NE(c.reference, c.read);
        EXPECT_GE(ContrastRatio(c.markedText, palette.window), MIN_TEXT_CONTRAST);
        // The banner's frame is no longer the text's white.
        EXPECT_NE(c.bannerFrame, palette.windowText);
        EXPECT_LT(Luminance(c.bannerFrame), 0.5);
    }
}

}
