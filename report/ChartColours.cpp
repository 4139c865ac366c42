#include "report/ChartColours.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(uint8_t channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

uint8_t Between(uint8_t a, uint8_t b, double fraction)
{
    return static_cast<uint8_t>(std::lround(a + (static_cast<double>(b) - a) * fraction));
}

// The colours a light palette keeps: the chart's white plot, red and grey
// bars, and the dark orange that reads on the form's light grey.
constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb WRITE{230, 25, 25};
constexpr Rgb READ{128, 128, 128};
constexpr Rgb GRID{225, 225, 225};
constexpr Rgb MARKED_ON_LIGHT{0xa3, 0x3b, 0x00};
// A compared file's bars: blue, which neither bar colour nor a marked bar
// uses, dark on a light plot and light on a dark one.
constexpr Rgb REFERENCE_ON_LIGHT{25, 70, 160};
constexpr Rgb REFERENCE_ON_DARK{120, 175, 255};
constexpr Rgb MARKED_ON_DARK{255, 150, 80};
// A dark palette whose edit boxes are not dark still gets a dark plot.
constexpr Rgb DARK_PLOT{32, 32, 32};
// Bars and their reference need 3:1 against the plot to be told apart.
constexpr double MIN_GRAPHIC_CONTRAST = 3.0;

}

double Luminance(Rgb colour)
{
    return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

double ContrastRatio(Rgb a, Rgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb Mix(Rgb a, Rgb b, double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    return Rgb{Between(a.r, b.r, fraction), Between(a.g, b.g, fraction), Between(a.b, b.b, fraction)};
}

Rgb ReadableOn(Rgb preferred, Rgb background, double minRatio)
{
    // Away from the background: darker on a light one, lighter on a dark one.
    const Rgb target = Luminance(background) > 0.18 ? BLACK : WHITE;
    for (int step = 0; step <= 20; ++step) {
        const Rgb colour = Mix(preferred, target, step / 20.0);
        if (ContrastRatio(colour, background) >= minRatio)
            return colour;
    }
    return target;
}

bool IsDarkPalette(const PaletteColours& palette)
{
    return Luminance(palette.windowText) > Luminance(palette.window);
}

ChartColours ChartColoursFor(const PaletteColours& palette)
{
    ChartColours colours;
    colours.write = WRITE;
    colours.read = READ;
    colours.markedText = ReadableOn(MARKED_ON_LIGHT, palette.window);
    if (!IsDarkPalette(palette)) {
        colours.background = WHITE;
        colours.frame = BLACK;
        colours.grid = GRID;
        colours.reference = REFERENCE_ON_LIGHT;
        colours.bannerFrame = BLACK;
        return colours;
    }
    colours.bDark = true;
    // The edit boxes' ground where it is dark, darkened further until both
    // bar colours stand out from it.
    Rgb plot = Luminance(palette.base) < 0.1 ? palette.base : DARK_PLOT;
    for (int step = 1; step <= 10 && (ContrastRatio(WRITE, plot) < MIN_GRAPHIC_CONTRAST ||
                                      ContrastRatio(READ, plot) < MIN_GRAPHIC_CONTRAST);
         ++step)
        plot = Mix(plot, BLACK, 0.1 * step);
    colours.background = plot;
    colours.frame = Mix(colours.background, palette.windowText, 0.45);
    colours.grid = Mix(colours.background, palette.windowText, 0.18);
    colours.reference = ReadableOn(REFERENCE_ON_DARK, colours.background, MIN_GRAPHIC_CONTRAST);
    colours.markedText = ReadableOn(MARKED_ON_DARK, palette.window);
    colours.bannerFrame = Mix(palette.window, palette.windowText, 0.3);
    return colours;
}

Rgb MarkedFill(Rgb colour, Rgb background)
{
    // On integers, as the white plot's pale bars have always been computed.
    const auto third = [](uint8_t c, uint8_t ground) {
        return static_cast<uint8_t>(ground + (static_cast<int>(c) - ground) / 3);
    };
    return Rgb{third(colour.r, background.r), third(colour.g, background.g), third(colour.b, background.b)};
}
