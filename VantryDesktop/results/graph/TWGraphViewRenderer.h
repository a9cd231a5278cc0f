#pragma once
// What draws a graph view and decides which of its bars lies under the mouse: the view keeps the chart's
// state and hands every drawing and every hit test to its renderer.

#include "core/JsonValue.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <optional>

class QPainter;
class TWGraphView;

class TWGraphViewRenderer {
public:
    virtual ~TWGraphViewRenderer() = default;

    // Draws the chart into rect (the view's bounds) with painter, at animation progress perc (0 to 1).
    virtual void graphView(TWGraphView *view, QPainter &painter, const QRectF &rect, double perc) = 0;
    // New counts are about to replace the view's data; the old ones are still held.
    virtual void graphView(TWGraphView *view, const JsonListPtr &newData) = 0;
    // The mouse is at point, in the view's bottom-left coordinates: sets the view's hover index when a bar
    // lies under it.
    virtual void graphView(TWGraphView *view, const QPointF &point) = 0;
    // The chart's background; none means white.
    virtual void graphView(TWGraphView *view, const std::optional<QColor> &backgroundColor) = 0;
};
