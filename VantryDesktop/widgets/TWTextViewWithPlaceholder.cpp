/*
 * Lays a shared placeholder over a blank text edit and offers each key press to the editing
 * shortcuts before the base class. The placeholder is painted after the normal content and never
 * enters the document, so toPlainText() does not contain it. Focus changes schedule a repaint
 * because they decide whether it shows.
 */
#include "widgets/TWTextViewWithPlaceholder.h"

#include "widgets/TWEditingShortcuts.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextFrame>

namespace {

QString &placeholder()
{
    static QString shared;
    return shared;
}

} // namespace

TWTextViewWithPlaceholder::TWTextViewWithPlaceholder(QWidget *parent)
    : QTextEdit(parent)
{
    // The text keeps 5 points from the sides and 7 from the top and bottom.
    QTextFrameFormat inset = document()->rootFrame()->frameFormat();
    // Sets all four sides at once, so it has to come before the single sides.
    inset.setMargin(0);
    inset.setLeftMargin(5);
    inset.setRightMargin(5);
    inset.setTopMargin(7);
    inset.setBottomMargin(7);
    document()->rootFrame()->setFrameFormat(inset);
}

void TWTextViewWithPlaceholder::setPlaceHolderString(const QString &placeHolderString)
{
    m_placeHolderString = placeHolderString;
    placeholder() = placeHolderString;
    viewport()->update();
}

QString TWTextViewWithPlaceholder::sharedPlaceholder()
{
    return placeholder();
}

bool TWTextViewWithPlaceholder::showsPlaceholder() const
{
    // The window's focusWidget() stays this view even while the window is inactive, so switching
    // to another window does not bring the placeholder up.
    return toPlainText().trimmed().isEmpty() && window()->focusWidget() != this;
}

bool TWTextViewWithPlaceholder::performKeyEquivalent(const QKeyEvent &event)
{
    return TWEditingShortcuts::performKeyEquivalent(this, event, TWEditingShortcuts::SelectAll::Perform);
}

void TWTextViewWithPlaceholder::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    if (!showsPlaceholder() || placeholder().isEmpty())
        return;
    // A text edit draws its content on the viewport, so the painter must open there, not on the
    // view itself.
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(QColor(128, 128, 128));
    const QRect area = viewport()->rect().adjusted(kPlaceholderOrigin.x(), kPlaceholderOrigin.y(), 0, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, placeholder());
}

void TWTextViewWithPlaceholder::focusInEvent(QFocusEvent *event)
{
    viewport()->update();
    QTextEdit::focusInEvent(event);
}

void TWTextViewWithPlaceholder::focusOutEvent(QFocusEvent *event)
{
    viewport()->update();
    QTextEdit::focusOutEvent(event);
}

void TWTextViewWithPlaceholder::keyPressEvent(QKeyEvent *event)
{
    // A key that was taken stops here; passing it on would let QTextEdit act on it a second time.
    if (performKeyEquivalent(*event)) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}
