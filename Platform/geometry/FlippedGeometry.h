#pragma once
// Converts frames between bottom-left coordinates (y grows upwards from the parent's bottom edge) and Qt's
// top-left ones, in a parent and on the desktop.

#include <QRect>
#include <QRectF>

class QWidget;

class FlippedGeometry {
public:
    // A frame at y in a parent parentHeight high lands at Qt y = parentHeight - y - height.
    // The conversion is its own inverse, so the same helpers go either way.
    static QRectF flipped(const QRectF &frame, qreal parentHeight);
    static QRect flipped(const QRect &frame, int parentHeight);
    // A frame given as its four numbers.
    static QRect flipped(int parentHeight, int x, int y, int width, int height);

    // Desktop frames: y counts up from the bottom of the primary screen, so Qt's
    // y = desktopTop - y - height, where desktopTop is the bottom-left y of the primary
    // screen's top edge in Qt terms (its Qt top plus its height).
    static QRectF flippedOnScreen(const QRectF &frame, qreal desktopTop);
    static qreal primaryDesktopTop();

    // Places widget at a bottom-left frame within its parent (or on the desktop when it is
    // a window), and reads its frame back the same way.
    static void setFrame(QWidget *widget, const QRect &frame);
    static QRect frame(const QWidget *widget);
};
