#pragma once

// The report layer's colours and rectangles as Qt paints them.

#include "report/ChartColours.h"
#include "report/ChartMath.h"

#include <QColor>
#include <QRect>

inline QColor ToQColor(Rgb colour)
{
    return QColor(colour.r, colour.g, colour.b);
}

inline Rgb ToRgb(const QColor& colour)
{
    return Rgb{static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
               static_cast<uint8_t>(colour.blue())};
}

// right and bottom lie just outside the rectangle, as in the chart's geometry.
inline QRect ToQRect(const ChartRect& rc)
{
    return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}
