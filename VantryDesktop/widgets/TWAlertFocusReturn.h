#pragma once
// Where the keys go once an alert is answered: back to the window of the program that had them before the
// alert came up (the window that asked), else the window that opened the alert, else any window of the
// program still shown. The window manager would otherwise hand them to whatever it likes, or to nothing
// (under openbox a floating toolbar that takes no focus by itself stayed deaf to Ctrl+Q until clicked).
//
// The window that had the keys is the one the instructor last worked in (typed or clicked in, or activated),
// not one the window manager handed the keys to while the program hid and showed that window again (a
// change of window level does, as a question comes up): it gets them back with the widget that had them.
//
// An alert that closed by itself while the instructor worked elsewhere leaves the focus where it is.

#include <functional>

class QWidget;

class TWAlertFocusReturn {
public:
    // Watches alert, a top-level alert window, from its next showing on; answered tells, as the window
    // hides, whether the instructor answered it (a button, Escape, the close box). The watch goes with
    // the window.
    static void watch(QWidget *alert, std::function<bool()> answered);
    // Follows, for the whole application, which window the instructor works in, from now on (once; the
    // presenter's install calls it, and so does the first watch).
    static void trackKeys();
    // The window that gets the keys once alert has gone, as the watch chooses it: before (when still
    // shown), alert's opener, else any shown window of the program; null when none is shown.
    static QWidget *returnTarget(const QWidget *alert, QWidget *before, QWidget *opener);
    // Whether window is one the instructor works in (a window, a dialog, a tool window), not a menu, a tool
    // tip or another pop-up, which belong to one.
    static bool isWorkWindow(const QWidget *window);
};
