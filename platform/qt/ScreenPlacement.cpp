#include "platform/qt/ScreenPlacement.h"

#include <algorithm>

QRect PlaceFrame(const QSize& client, const QMargins& frame, const QRect& available)
{
    QRect rc(QPoint(0, 0), client.grownBy(frame));
    rc.moveCenter(available.center());
    rc.moveTopLeft(QPoint(std::max(rc.left(), available.left()), std::max(rc.top(), available.top())));
    return rc;
}
