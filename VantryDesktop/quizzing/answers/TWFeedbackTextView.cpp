/*
 * Puts typed, pasted and composed text to the owner's callback before the base editor sees it.
 * Each input handler works out the text to be inserted, asks through shouldInsert, and swallows
 * the event or drops the paste on a refusal. Without a callback everything is let through. When
 * the focus goes, the base class handles it first and the end-of-editing handler runs after it.
 */
#include "quizzing/answers/TWFeedbackTextView.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

TWFeedbackTextView::TWFeedbackTextView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("feedbackTextView"));
    setTabChangesFocus(false);
}

bool TWFeedbackTextView::shouldInsert(const QString &replacement)
{
    if (!m_shouldChange)
        return true;
    const QTextCursor cursor = textCursor();
    return m_shouldChange(
        cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), replacement);
}

void TWFeedbackTextView::replaceRange(int position, int length, const QString &replacement)
{
    // Selecting from position to position + length makes insertText replace that range in one
    // step; a length of 0 just inserts. shouldInsert is not called, so the owner can use this from
    // inside its own callback.
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
    setTextCursor(cursor);
}

void TWFeedbackTextView::keyPressEvent(QKeyEvent *event)
{
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
    QString inserted;
    // Return and Tab are tested before the modifiers, so they are asked about even with Ctrl held.
    // Backspace yields no printable text and goes straight to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        inserted = QStringLiteral("\n");
    else if (event->key() == Qt::Key_Tab)
        inserted = QStringLiteral("\t");
    else if (!shortcut && !event->text().isEmpty() && event->text().front().isPrint())
        inserted = event->text();
    if (!inserted.isEmpty() && !shouldInsert(inserted)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TWFeedbackTextView::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    if (shouldInsert(source->text()))
        QPlainTextEdit::insertFromMimeData(source);
}

void TWFeedbackTextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty() && !shouldInsert(event->commitString())) {
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void TWFeedbackTextView::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (m_endEditing)
        m_endEditing();
}
