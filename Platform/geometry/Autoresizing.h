#pragma once
// Springs and struts: keeps a child view's frame in step with its parent's size by an autoresizing mask, for
// views laid out in code in bottom-left coordinates.

#include <QRectF>
#include <QSizeF>

class QWidget;

// The mask values of views laid out in bottom-left coordinates: the bottom margin is
// the one at y = 0. Combine with |; 12 is a flexible right and bottom margin.
enum AutoresizingMask : int {
    NotSizable = 0,
    FlexibleLeftMargin = 1,
    FlexibleWidth = 2,
    FlexibleRightMargin = 4,
    FlexibleBottomMargin = 8,
    FlexibleHeight = 16,
    FlexibleTopMargin = 32,
};

class Autoresizing {
public:
    // The frame (bottom-left coordinates) after the parent went from oldSize to newSize.
    // On each axis the change is shared among the flexible parts in proportion to their
    // sizes (equally when they are all zero); with none flexible the left and bottom
    // margins stay.
    static QRectF resized(const QRectF &frame, int mask, const QSizeF &oldSize, const QSizeF &newSize);

    // From now on child follows its parent's resizes by mask, from its present frame.
    // Frames are kept exactly between resizes, so whole-pixel rounding does not add up;
    // a child moved by other code is taken from where it was put. A second call replaces
    // the mask. A child given to another parent (or made before its parent) follows the
    // parent it has, from where it stands in it.
    static void setAutoresizingMask(QWidget *child, int mask);
    static int autoresizingMask(const QWidget *child);
};
