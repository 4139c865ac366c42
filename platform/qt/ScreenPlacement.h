#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where a window of a given size goes on a screen, without asking the screen.

// The frame (client plus the window manager's margins) centred on the
// available area, then moved right and down as far as needed to bring its
// top-left corner, title bar included, inside that area: a frame larger than
// the area keeps its title bar and left edge on the screen. Returns the
// frame's rectangle.
QRect PlaceFrame(const QSize& client, const QMargins& frame, const QRect& available);

// A second window of the program beside its owner's frame: to its right
// where the area has room, else to its left, else below it, else in the area's
// bottom-right corner over part of it (its settings at the top left stay in
// sight);
// then moved inside the area, its top-left corner first. Returns the frame's
// rectangle (client plus margins).
QRect PlaceBeside(const QSize& client, const QMargins& frame, const QRect& owner, const QRect& available);
