#pragma once
// A text field that carries out the Ctrl editing shortcuts itself (undo, cut, copy, paste; not select all)
// on the focused text field of its window.

#include <QLineEdit>

class TWPastableTextField : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    // Whether the key was taken; see TWEditingShortcuts.
    bool performKeyEquivalent(const QKeyEvent &event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
