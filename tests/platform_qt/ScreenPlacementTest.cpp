/*
 * Table tests for two window-placement functions; the rectangles they return include the frame.
 * PlaceFrame grows the client size by the frame margins (left, top, right, bottom) and centres the
 * result in the available area. It then moves the top-left corner back inside the area, so the
 * title bar stays reachable even when the window is too large. PlaceBeside puts a second window
 * next to an owner rectangle: beside it aligned with its top, otherwise below aligned with its
 * left edge. Failing both, it sits over the owner, moved so that it lies inside the area, or if
 * larger than the area, with its top-left corner on the area.
 */
#include "platform/qt/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase
{
    const char* pszWhat;
    QSize client;
    QMargins frame;
    QRect available;
    QRect expected;
};

// Available areas as desktops leave them: a panel at the top, one at the
// left, a second screen to the right of the first.
const PlacementCase PLACEMENT_CASES[] = {
    {"fits: centred", {600, 400}, {}, {0, 0, 1280, 1024}, {340, 312, 600, 400}},
    {"fits with a title bar: the frame is centred",
     {600, 400},
     {4, 24, 4, 4},
     {0, 0, 1280, 1024},
     {336, 298, 608, 428}},
    {"panel at the top", {600, 400}, {4, 24, 4, 4}, {0, 32, 1280, 992}, {336, 314, 608, 428}},
    {"too tall: the title bar stays on the screen",
     {918, 1300},
     {4, 24, 4, 4},
     {0, 32, 1920, 1048},
     {497, 32, 926, 1328}},
    {"too wide and too tall: top-left corner of the area",
     {1400, 1200},
     {1, 20, 1, 1},
     {64, 0, 1216, 1024},
     {64, 0, 1402, 1221}},
    {"second screen", {600, 400}, {}, {1920, 0, 1280, 1024}, {2260, 312, 600, 400}},
    {"too tall on the second screen", {600, 1100}, {}, {1920, 0, 1280, 1024}, {2260, 0, 600, 1100}},
    {"exactly the area", {1280, 1000}, {0, 24, 0, 0}, {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
};

// The frame case is 600x400 grown by 4, 24, 4, 4 to 608x428, which centres at ((1280-608)/2,
// (1024-428)/2) = (336, 298). In the too-tall case, 926x1328 would centre at y = 32 +
// (1048-1328)/2 = -108, which is moved back to the area's top at 32.
TEST(ScreenPlacementTest, FrameIsCentredThenItsTopLeftKeptInsideTheArea)
{
    for (const PlacementCase& c : PLACEMENT_CASES) {
        SCOPED_TRACE(c.pszWhat);
        const QRect placed = PlaceFrame(c.client, c.frame, c.available);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(c.available.contains(placed.topLeft()));
        const bool bFits = c.client.grownBy(c.frame).width() <= c.available.width() &&
                           c.client.grownBy(c.frame).height() <= c.available.height();
        // The whole frame lies inside the area exactly when its framed size fits, and the top-left
        // corner is inside it in every case.
        EXPECT_EQ(c.available.contains(placed), bFits);
    }
}

}

namespace {

struct BesideCase
{
    const char* pszWhat;
    QSize client;
    QRect owner;
    QRect available;
    QRect expected;
};

// A second window beside a 600x400 frame, no margins: where it goes.
const BesideCase BESIDE_CASES[] = {
    {"room on the right", {300, 300}, {100, 100, 600, 400}, {0, 0, 1280, 1024}, {700, 100, 300, 300}},
    {"room only on the left", {300, 300}, {500, 100, 600, 400}, {0, 0, 1280, 1024}, {200, 100, 300, 300}},
    {"room only below", {700, 300}, {300, 100, 600, 400}, {0, 0, 1280, 1024}, {300, 500, 700, 300}},
    {"taller than the room beside: moved up",
     {300, 900},
     {100, 300, 600, 400},
     {0, 0, 1280, 1024},
     {700, 124, 300, 900}},
    {"no room anywhere: over the owner, inside the area",
     {1000, 800},
     {200, 200, 600, 400},
     {0, 0, 1100, 900},
     {100, 100, 1000, 800}},
    {"larger than the area: its top-left corner on the area",
     {2000, 1200},
     {0, 0, 600, 400},
     {0, 32, 1280, 992},
     {0, 32, 2000, 1200}},
};

TEST(ScreenPlacementTest, SecondWindowGoesBesideItsOwnerAndStaysOnTheArea)
{
    for (const BesideCase& c : BESIDE_CASES) {
        SCOPED_TRACE(c.pszWhat);
        // The owner at x 100 with width 600 ends at 700, so the right-hand window starts at 700.
        // When it is taller than the room beside, it is moved up until its bottom meets the area:
        // 1024 - 900 = 124. With no room anywhere, a 1000x800 window over an owner at (200, 200)
        // is shifted to (100, 100) to end at the area's 1100x900 corner.
        EXPECT_EQ(PlaceBeside(c.client, {}, c.owner, c.available), c.expected);
    }
}

}
