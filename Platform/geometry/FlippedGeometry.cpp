/*
 * Converts frames between coordinates counted up from the bottom edge and Qt's, counted down from
 * the top, and places or reads widgets that way. A child is flipped within its parent's height, a
 * window against the primary screen's bottom edge.
 */
#include "FlippedGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRectF FlippedGeometry::flipped(const QRectF &frame, qreal parentHeight)
{
    // In a parent 100 high, y = 10 and height 30 give 100 - 10 - 30 = 60, and flipping 60 gives 10
    // again.
    return { frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height() };
}

QRect FlippedGeometry::flipped(const QRect &frame, int parentHeight)
{
    return { frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height() };
}

QRect FlippedGeometry::flipped(int parentHeight, int x, int y, int width, int height)
{
    return flipped(QRect(x, y, width, height), parentHeight);
}

QRectF FlippedGeometry::flippedOnScreen(const QRectF &frame, qreal desktopTop)
{
    return flipped(frame, desktopTop);
}

qreal FlippedGeometry::primaryDesktopTop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return 0;
    const QRect geometry = screen->geometry();
    // Not QRect::bottom(), which is y + height - 1 and would shift windows by a pixel.
    return geometry.y() + geometry.height();
}

void FlippedGeometry::setFrame(QWidget *widget, const QRect &frame)
{
    if (widget == nullptr)
        return;
    // Asked before the parent, since a window may have one and is still placed on the desktop.
    if (widget->isWindow()) {
        widget->setGeometry(flippedOnScreen(frame, primaryDesktopTop()).toRect());
        return;
    }
    const QWidget *parent = widget->parentWidget();
    widget->setGeometry(flipped(frame, parent != nullptr ? parent->height() : frame.height()));
}

QRect FlippedGeometry::frame(const QWidget *widget)
{
    if (widget == nullptr)
        return {};
    if (widget->isWindow())
        return flippedOnScreen(QRectF(widget->geometry()), primaryDesktopTop()).toRect();
    const QWidget *parent = widget->parentWidget();
    return flipped(widget->geometry(), parent != nullptr ? parent->height() : widget->height());
}
