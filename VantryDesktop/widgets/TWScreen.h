#pragma once
// The topmost usable screen edge, which windows dragged by the user must stay under.

#include <QList>
#include <QRectF>

class TWScreen {
public:
    struct TopmostBounds {
        float maxYOrigin = 0;
        float maxHeight = 0;
        bool operator==(const TopmostBounds &) const = default;
    };

    // The largest origin y and, independently, the largest height of the screens' usable frames
    // (bottom-left desktop coordinates), each starting from 0.
    static TopmostBounds calculateTopmostMenuBarBounds(const QList<QRectF> &visibleFrames);
    // The same for the screens attached now.
    static TopmostBounds calculateTopmostMenuBarBounds();

    // A window frame (bottom-left desktop coordinates) moved down just enough that its top edge lies no
    // higher than maxYOrigin + maxHeight; nothing limits the bottom or the sides.
    static QRectF keptBelowTopmostBounds(const QRectF &frame, const TopmostBounds &bounds);
};
