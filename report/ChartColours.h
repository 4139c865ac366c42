#pragma once

#include <cstdint>

// The chart's and the form's colours for the palette in use, without Qt: a
// light palette keeps the colours the form has always had, a dark one gets a
// dark plot, and text that must stand out is checked for contrast.

struct Rgb
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    bool operator==(const Rgb&) const = default;
};

// Relative luminance, 0 (black) to 1 (white), as WCAG defines it.
double Luminance(Rgb colour);
// WCAG contrast ratio of two colours, 1 to 21.
double ContrastRatio(Rgb a, Rgb b);
// a moved towards b by fraction (0 gives a, 1 gives b).
Rgb Mix(Rgb a, Rgb b, double fraction);

// Body text needs 4.5:1 against its background to stay readable.
constexpr double MIN_TEXT_CONTRAST = 4.5;

// preferred, or the nearest colour towards black (on a light background) or
// white (on a dark one) that reaches minRatio against background.
Rgb ReadableOn(Rgb preferred, Rgb background, double minRatio = MIN_TEXT_CONTRAST);

// What the palette gives: the form's background and text, and the ground of
// an edit box, which a dark palette's plot takes.
struct PaletteColours
{
    Rgb window;
    Rgb windowText;
    Rgb base;
};

// A palette is dark when its text is lighter than its background.
bool IsDarkPalette(const PaletteColours& palette);

struct ChartColours
{
    Rgb background;   // inside the frame
    Rgb frame;        // the 1-pixel frame around the plot
    Rgb grid;
    Rgb write;
    Rgb read;
    Rgb reference;     // a compared file's bars, both directions
    Rgb markedText;    // rates the device counters put in doubt, and their sentence
    Rgb bannerFrame;   // the frame around the banner; only a dark palette sets one
    bool bDark = false;
};

ChartColours ChartColoursFor(const PaletteColours& palette);

// A marked bar's ground: its colour two thirds of the way to the plot's.
Rgb MarkedFill(Rgb colour, Rgb background);
