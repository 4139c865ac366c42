#include "app/FrameFit.h"

#include "platform/qt/ScreenPlacement.h"
#include "window/BenchView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

QMargins KnownMargins(const QWidget* pFrame)
{
    const QRect outer = pFrame->frameGeometry();
    const QRect inner = pFrame->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// The window manager's frame around pFrame's client area: as the window
// system reports it once the frame is decorated, before that a guess of a
// title bar and thin borders.
QMargins FrameMarginsOf(const QWidget* pFrame)
{
    const QMargins known = KnownMargins(pFrame);
    if (!known.isNull())
        return known;
    // Window managers draw their title bars a little higher than a line of
    // text; a guess that is wrong is put right once the frame is decorated.
    const int nTitle = std::max(pFrame->style()->pixelMetric(QStyle::PM_TitleBarHeight),
                                QFontMetrics(QApplication::font()).height() * 2);
    const int nBorder = 4;
    return QMargins(nBorder, nTitle + nBorder, nBorder, nBorder);
}

}

namespace {
// The menu bar in the form's font: a shrunk form under a bar in the full
// font looks like two programs, and the bar's height is room the form needs.
void FitMenuBar(QWidget* pFrame, const CBenchView& view)
{
    if (auto* pWindow = qobject_cast<QMainWindow*>(pFrame))
        if (QMenuBar* pBar = pWindow->menuBar(); pBar && pBar->font() != view.font())
            pBar->setFont(view.FormScale() < 1.0 ? view.font() : QFont());
}
}

void FitFrameToScreen(QWidget* pFrame, CBenchView& view)
{
    pFrame->adjustSize();
    QScreen* pScreen = pFrame->screen();
    if (!pScreen)
        return;
    const QRect available = pScreen->availableGeometry();
    const QMargins margins = FrameMarginsOf(pFrame);
    // What the frame adds to the form inside it: the menu bar, in the font
    // the form had; the form is fitted to the room that leaves, and the bar
    // then takes the form's font, so the room only grows.
    const QSize chrome = pFrame->size() - view.size();
    view.FitFormInto(available.size().shrunkBy(margins) - chrome);
    FitMenuBar(pFrame, view);
    pFrame->adjustSize();
    // Once shown, the window stays where it is (where the user put it, or
    // where the first fit placed it with the margins it guessed, which a
    // later fit knows): it moves only to come back inside the area.
    if (pFrame->isVisible() &&
        available.contains(QRect(pFrame->frameGeometry().topLeft(), pFrame->size().grownBy(margins))))
        return;
    pFrame->move(PlaceFrame(pFrame->size(), margins, available).topLeft());
}

bool RefitDecoratedFrame(QWidget* pFrame, CBenchView& view)
{
    if (KnownMargins(pFrame).isNull())
        return false;
    // A shrunk form was fitted to a guessed title bar: it takes the room
    // the real one leaves, larger or smaller.
    const QScreen* pScreen = pFrame->screen();
    if (pScreen && (!pScreen->availableGeometry().contains(pFrame->frameGeometry()) || view.FormScale() < 1.0))
        FitFrameToScreen(pFrame, view);
    return true;
}

void FollowFormSize(QWidget* pFrame, CBenchView& view)
{
    pFrame->adjustSize();
    const QScreen* pScreen = pFrame->screen();
    if (pScreen && pFrame->isVisible() && !pScreen->availableGeometry().contains(pFrame->frameGeometry()))
        FitFrameToScreen(pFrame, view);
}
