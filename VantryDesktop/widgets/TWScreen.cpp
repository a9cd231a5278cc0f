/*
 * Finds the limit that window tops must keep to and pushes frames down to it. Coordinates grow
 * upward here, so a frame's upper edge is y + height.
 */
#include "widgets/TWScreen.h"

#include "geometry/FlippedGeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

TWScreen::TopmostBounds TWScreen::calculateTopmostMenuBarBounds(const QList<QRectF> &visibleFrames)
{
    TopmostBounds bounds;
    for (const QRectF &frame : visibleFrames) {
        // The maxima may come from different screens: y 0, height 1000 and y 200, height 800 give
        // a limit of 1200.
        bounds.maxYOrigin = std::max(bounds.maxYOrigin, float(frame.y()));
        bounds.maxHeight = std::max(bounds.maxHeight, float(frame.height()));
    }
    return bounds;
}

TWScreen::TopmostBounds TWScreen::calculateTopmostMenuBarBounds()
{
    QList<QRectF> frames;
    const qreal desktopTop = FlippedGeometry::primaryDesktopTop();
    for (const QScreen *screen : QGuiApplication::screens())
        frames.append(FlippedGeometry::flippedOnScreen(QRectF(screen->availableGeometry()), desktopTop));
    return calculateTopmostMenuBarBounds(frames);
}

QRectF TWScreen::keptBelowTopmostBounds(const QRectF &frame, const TopmostBounds &bounds)
{
    QRectF kept = frame;
    const qreal top = qreal(bounds.maxYOrigin) + qreal(bounds.maxHeight);
    // moveTop sets y, the lower edge here: limit 1200 and height 300 give 900.
    if (kept.y() + kept.height() > top)
        kept.moveTop(qreal(bounds.maxYOrigin) + (qreal(bounds.maxHeight) - kept.height()));
    return kept;
}
