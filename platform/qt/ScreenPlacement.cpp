#include "platform/qt/ScreenPlacement.h"

#include <algorithm>

QRect PlaceFrame(const QSize& client, const QMargins& frame, const QRect& available)
{
    QRect rc(QPoint(0, 0), client.grownBy(frame));
    rc.moveCenter(available.center());
    rc.moveTopLeft(QPoint(std::max(rc.left(), available.left()), std::max(rc.top(), available.top())));
    return rc;
}

QRect PlaceBeside(const QSize& client, const QMargins& frame, const QRect& owner, const QRect& available)
{
    QRect rc(QPoint(0, 0), client.grownBy(frame));
    if (owner.right() + rc.width() <= available.right())
        rc.moveTopLeft(QPoint(owner.right() + 1, owner.top()));
    else if (owner.left() - rc.width() >= available.left())
        rc.moveTopLeft(QPoint(owner.left() - rc.width(), owner.top()));
    else if (owner.bottom() + rc.height() <= available.bottom())
        rc.moveTopLeft(QPoint(owner.left(), owner.bottom() + 1));
    else
        rc.moveBottomRight(available.bottomRight());
    // Inside the area: first its right and bottom edges, then (winning where
    // the window is larger than the area) its title bar and left edge.
    rc.moveRight(std::min(rc.right(), available.right()));
    rc.moveBottom(std::min(rc.bottom(), available.bottom()));
    rc.moveLeft(std::max(rc.left(), available.left()));
    rc.moveTop(std::max(rc.top(), available.top()));
    return rc;
}
