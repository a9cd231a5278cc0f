#pragma once
// Runs the application's main loop, as the program does, around a way of quitting: whether the program
// ended, and with what code.

#include <QApplication>
#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quit_run {

// What the loop ends with when the program did not end.
inline constexpr int kStillRunning = 7;

// Runs the main loop, in which action happens; it ends with the program's code if it quit, or with
// kStillRunning once things have settled (settleMs) without quitting. For quitting that is stopped: a quit
// that goes on ends sooner.
inline int runAfter(const std::function<void()> &action, int settleMs = 300)
{
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, action);
    QTimer settled;
    settled.setSingleShot(true);
    QObject::connect(&settled, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
    start.start(0);
    settled.start(settleMs);
    return QApplication::exec();
}

// The same for a quit that must end, whatever it waits for first (a reply of the service): the deadline is
// only there to fail loudly, as kStillRunning, rather than hang.
inline int runUntilQuit(const std::function<void()> &action)
{
    return runAfter(action, 30000);
}

// The same, ending as kStillRunning as soon as stopped() holds (the program asked, say), checked at every
// turn of the loop; the deadline is only there to fail loudly.
inline int runUntilQuitOr(const std::function<void()> &action, const std::function<bool()> &stopped)
{
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (stopped())
            QCoreApplication::exit(kStillRunning);
    });
    check.start(0);
    return runUntilQuit(action);
}

// The window system minimizing a window and restoring it: a hide and a show of their own, the window staying
// shown as far as the program is concerned.
inline void minimizeAndRestore(QWidget *window)
{
    QHideEvent hidden;
    QCoreApplication::sendEvent(window, &hidden);
    QShowEvent shown;
    QCoreApplication::sendEvent(window, &shown);
}

} // namespace quit_run
