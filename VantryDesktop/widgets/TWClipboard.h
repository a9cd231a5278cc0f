#pragma once
// Copies a field's text to the clipboard: the course window's copy-link buttons.

class QWidget;

class TWClipboard {
public:
    // Replaces the clipboard's contents with the control's text (a label, a line edit or a button).
    static void copyStringToClipboardFromControl(const QWidget *control);
};
