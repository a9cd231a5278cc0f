/*
 * Offers each key press to the Ctrl editing shortcuts first; only a key they leave reaches
 * QLineEdit, so none acts twice.
 */
#include "widgets/TWPastableTextField.h"

#include "widgets/TWEditingShortcuts.h"

#include <QKeyEvent>

bool TWPastableTextField::performKeyEquivalent(const QKeyEvent &event)
{
    return TWEditingShortcuts::performKeyEquivalent(this, event, TWEditingShortcuts::SelectAll::Ignore);
}

void TWPastableTextField::keyPressEvent(QKeyEvent *event)
{
    if (performKeyEquivalent(*event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
