#pragma once
// A view filled with one colour that its owner changes: coloured panes, toolbars and separators.

#include "widgets/TWCustomBox.h"

class TWColoredView : public TWCustomBox {
    Q_OBJECT
public:
    using TWCustomBox::TWCustomBox;

    const QColor &customBackgroundColor() const { return color(); }
    // Stores the colour and redraws, so a pane recoloured while shown does not keep its old colour until
    // something else repaints it.
    void updateBackgroundColor(const QColor &color) { setColor(color); }
};
