#pragma once
// The quizzing toolbar's pictures, drawn rather than loaded: its buttons (normal and hover) and the
// frames of its network-activity icon.

#include <QColor>
#include <QPixmap>
#include <QSize>

class QuizzingImages {
public:
    enum Glyph { Quiz, AnswersAndResults, Participants, Settings, Collapse, Expand, Close };
    // What the picture is drawn on: the toolbar's light grey, or a dark bar (the answers window's header).
    enum Ground { Light, Dark };

    static QPixmap pixmap(Glyph glyph, const QSize &size, bool hover = false, Ground ground = Light);
    // The picture of a control that cannot act now: faded into its ground.
    static QPixmap disabledPixmap(Glyph glyph, const QSize &size, Ground ground = Light);
    // The ink of a picture on that ground, normal or under the pointer.
    static QColor ink(Ground ground, bool hover);
    // The network-activity animation, in order.
    static QList<QPixmap> networkActivityAnimationImageArray(const QSize &size);
};
