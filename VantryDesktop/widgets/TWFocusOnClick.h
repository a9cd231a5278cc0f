#pragma once
// Lets a floating window that shows without taking the keyboard focus (a live session's toolbar and poll
// window, so that the presentation in front keeps it) take the focus when the user clicks it, so that the
// keys of its menu (Ctrl+Q) reach it. Once the focus has gone elsewhere, the window again shows and stays
// without taking it, until the next click.

class QWidget;

class TWFocusOnClick {
public:
    // window: a top-level widget, made with Qt::WindowDoesNotAcceptFocus or not; it keeps the helper.
    static void install(QWidget *window);
    // Gives window the keyboard focus as a click in it would: for a window the instructor reached from
    // another window of the program (the keys go on in the program, so no other application loses them).
    static void takeFocus(QWidget *window);
};
