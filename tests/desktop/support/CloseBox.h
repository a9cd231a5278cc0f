#pragma once
// The window manager's close of a window (its title bar's close button, Alt+F4): a close event that comes
// from the platform, as the window system delivers it, unlike a close the program asks for.
#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

// Whether the window took the close (the window system then takes the window away, which
// closeByCloseBox does too).
inline bool pressCloseBox(QWidget *window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    // As the test library sends its key events: sendEvent() would take the mark off.
    QCoreApplication::instance()->notify(window, &close);
    return close.isAccepted();
}

// The close box pressed and the window gone when it took the close, as the window system does it.
inline void closeByCloseBox(QWidget *window)
{
    if (pressCloseBox(window))
        window->hide();
}
