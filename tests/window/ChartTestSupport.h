#pragma once

// Where the form puts a control and where the chart paints a bar, in the
// form's coordinates, for tests that check painted pixels.

#include "window/ControlIds.h"
#include "window/BenchView.h"
#include "report/ChartMath.h"

#include <QColor>
#include <QImage>

#include <cstdint>

inline const QColor WRITE_COLOUR(230, 25, 25);
inline const QColor READ_COLOUR(128, 128, 128);
inline const QColor WHITE_COLOUR(255, 255, 255);
// A compared file's bars on the white plot.
inline const QColor REFERENCE_COLOUR(25, 70, 160);

// A control's rectangle in the form's coordinates, as the chart measures it.
inline ChartRect FormRect(const CBenchView& view, int id)
{
    const QWidget* p = view.GetDlgItem(id);
    const QPoint tl = p->mapTo(&view, QPoint(0, 0));
    return ChartRect{tl.x(), tl.y(), tl.x() + p->width(), tl.y() + p->height()};
}

// The bar the chart paints for slot k, from the chart's own layout and scale.
inline ChartRect SlotBar(const CBenchView& view, uint64_t value, BarDirection direction, int k,
                         BarPart part = BarPart::Whole)
{
    const ChartRect label = FormRect(view, IDC_TABLE_SIZE + k);
    return BarRect(view.Chart().GetChartLayout(), value, view.Chart().FullScale(), direction, label.top, label.bottom,
                   part);
}

inline QColor Pixel(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}
