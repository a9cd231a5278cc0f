#pragma once
// The veil that freezes a view while a request runs: white at 70 %, and nothing under it reacts to the
// mouse.

#include <QRect>

class QWidget;

class TWBlockingOverlay {
public:
    // A new view with frame (in its future parent) holding a transparent button over its whole area that
    // swallows clicks; both follow the parent's size. The caller adds it to its view and shows or hides it.
    static QWidget *createBlockingOverlayWithFrame(const QRect &frame);
};
