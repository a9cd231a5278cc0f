#pragma once
// The quizzing toolbar's pictures, drawn rather than loaded: its buttons (normal and hover) and the
// frames of its network-activity icon.

#include <QPixmap>
#include <QSize>

class QuizzingImages {
public:
    enum Glyph { Quiz, AnswersAndResults, Participants, Settings, Collapse, Expand, Close };

    static QPixmap pixmap(Glyph glyph, const QSize &size, bool hover = false);
    // The network-activity animation, in order.
    static QList<QPixmap> networkActivityAnimationImageArray(const QSize &size);
};
