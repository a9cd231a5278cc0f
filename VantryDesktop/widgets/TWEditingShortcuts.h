#pragma once
// The Ctrl editing shortcuts (select all, undo, cut, copy, paste) that the text views carry out themselves
// on the text widget that has their window's focus, telling whether they took the key; and Escape as Cancel
// in a plain window made a dialog, Escape and Ctrl+W as its close box.

class QAbstractButton;
class QKeyEvent;
class QWidget;

class TWEditingShortcuts {
public:
    enum class SelectAll {
        // Ctrl+A selects all in the focused text widget, and still reports the key as not taken.
        Perform,
        // Ctrl+A is not looked at.
        Ignore,
    };

    // For a key press with Ctrl held, acting on the focus widget of view's window when it is a line edit
    // or a text edit: Ctrl+Z undoes when there is something to undo, Ctrl+X and Ctrl+C cut or copy a
    // selection that is not empty, Ctrl+V always pastes; each returns true when it did so. Every other
    // event, key or focus widget returns false and is left alone.
    static bool performKeyEquivalent(QWidget *view, const QKeyEvent &event, SelectAll selectAll);

    // Escape in the window does what its Cancel button does, as in a dialog, while the button takes clicks (a
    // save under way turns it off, and Escape with it). An open pop-up (a combo box's list) takes its Escape
    // alone.
    static void cancelOnEscape(QWidget *window, QAbstractButton *cancel);
    // Escape and Ctrl+W in the window (a field focused too) do what its close box does: the window (the one
    // that holds it, where it is shown inside another) is asked to close, which goes through what its close
    // asks.
    static void closeOnEscapeAndCtrlW(QWidget *window);
};
