#pragma once
// The application menu every main window carries in its menu bar ("KELO": About, Preferences…,
// Help, Quit with Ctrl+Q). Linux has no menu bar of the application's own: each main window shows
// it, and its items do the same wherever they are chosen. The frame sets the actions once at start.

#include <functional>

class QMenu;
class QMenuBar;
class QWidget;

struct ApplicationMenuActions {
    std::function<void()> about;
    std::function<void()> preferences;
    std::function<void()> help;
    std::function<void()> quit;
};

class ApplicationMenu {
public:
    static void setActions(const ApplicationMenuActions &actions);
    static const ApplicationMenuActions &actions();

    // Adds the menu to bar; an action not set leaves its item doing nothing.
    static QMenu *addTo(QMenuBar *bar, const ApplicationMenuActions &actions);
    static QMenu *addTo(QMenuBar *bar) { return addTo(bar, actions()); }
    // The same menu for a floating window that has no menu bar (a live session's toolbar): a right click
    // anywhere in the window shows it, and its keys (Ctrl+Q) work while the window has the focus.
    static QMenu *attachTo(QWidget *window, const ApplicationMenuActions &actions);
    static QMenu *attachTo(QWidget *window) { return attachTo(window, actions()); }

private:
    static void fill(QMenu *menu, QWidget *window, const ApplicationMenuActions &actions);
};
