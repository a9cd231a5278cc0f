#pragma once
// A ring inside a button that shows that it has the keyboard focus from the keys (Tab, Backtab, a window that
// takes the focus back), for buttons whose look the style's own focus frame does not show on (a button drawn
// with a picture, a flat coloured one). A click gives the focus without the ring.

class QWidget;

class TWFocusRing {
public:
    // button: the widget that takes the focus; the ring is a child of it, which it keeps.
    static void attach(QWidget *button);
    // The ring of the button shows now.
    static bool isShown(const QWidget *button);
};
