#pragma once
// The window manager's close of a window (its title bar's close button, Alt+F4): a close event that comes
// from the platform, as the window system delivers it, unlike a close the program asks for.
#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

inline void pressCloseBox(QWidget *window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    // As the test library sends its key events: sendEvent() would take the mark off.
    QCoreApplication::instance()->notify(window, &close);
}
