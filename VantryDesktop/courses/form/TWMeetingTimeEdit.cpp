#include "courses/form/TWMeetingTimeEdit.h"

#include "widgets/TWNumericFieldCheck.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// Hours, minutes after a colon, and a morning or afternoon mark ("a", "am", "a.m.", "p", "PM", ...).
const QRegularExpression &typedTime()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{1,2})(?::(\d{2}))?\s*(?:([aApP])\.?\s*(?:[mM]\.?)?)?\s*$)"));
    return pattern;
}

} // namespace

TWMeetingTimeEdit::TWMeetingTimeEdit(QWidget *parent)
    : QDateTimeEdit(parent)
{
    lineEdit()->installEventFilter(this);
    TWNumericFieldCheck::attach(lineEdit(), &TWMeetingTimeEdit::refusalMessage, QString());
}

std::optional<QTime> TWMeetingTimeEdit::timeFromTypedText(const QString &text)
{
    const QRegularExpressionMatch match = typedTime().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int hour = match.captured(1).toInt();
    const bool hasMinutes = match.capturedLength(2) > 0;
    const int minute = hasMinutes ? match.captured(2).toInt() : 0;
    const QString mark = match.captured(3).toLower();
    // A bare hour is a time only with its mark ("2 pm"); "10" may yet become "10:30".
    if (!hasMinutes && mark.isEmpty())
        return std::nullopt;
    // An hour past 12 is read on a day's clock, whatever mark the field still shows after it.
    if (!mark.isEmpty() && hour <= 12) {
        if (hour < 1)
            return std::nullopt;
        hour = hour % 12 + (mark == QLatin1String("p") ? 12 : 0);
    }
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return QTime(hour, minute);
}

std::optional<QString> TWMeetingTimeEdit::refusalMessage(const QString &text)
{
    if (timeFromTypedText(text))
        return std::nullopt;
    return QCoreApplication::translate("TWMeetingTimeEdit", kMeetingTimeRefusalMessage);
}

QValidator::State TWMeetingTimeEdit::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    // Taken whole when it names a time; anything else lands as typed and is only not finished, never
    // mended into another time.
    return timeFromTypedText(input) ? QValidator::Acceptable : QValidator::Intermediate;
}

QDateTime TWMeetingTimeEdit::dateTimeFromText(const QString &text) const
{
    // The time on the field's own day; a text that names none leaves the field's time as it is.
    const std::optional<QTime> time = timeFromTypedText(text);
    return time ? QDateTime(dateTime().date(), *time, timeSpec()) : dateTime();
}

bool TWMeetingTimeEdit::holdsRefusedText() const
{
    return refusalMessage(lineEdit()->text()).has_value();
}

void TWMeetingTimeEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint()
        && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    QLineEdit *edit = lineEdit();
    if (printable) {
        // A separator typed just before the field's own moves on to the next part, as in any time field;
        // every other key is put in where it is typed, so the field shows what was typed.
        const int caret = edit->cursorPosition();
        const bool beforeSeparator = !edit->hasSelectedText() && caret < edit->text().size()
            && typed == edit->text().mid(caret, 1) && !typed.at(0).isLetterOrNumber();
        if (beforeSeparator) {
            QDateTimeEdit::keyPressEvent(event);
            return;
        }
        QAbstractSpinBox::keyPressEvent(event);
        return;
    }
    // Deleting is plain editing too: a part is never cleared into a placeholder the field fills back in.
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        QAbstractSpinBox::keyPressEvent(event);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && holdsRefusedText()) {
        // Left as typed, its reason under it (the field's check says it); the window's Return goes on.
        event->ignore();
        return;
    }
    QDateTimeEdit::keyPressEvent(event);
}

void TWMeetingTimeEdit::focusOutEvent(QFocusEvent *event)
{
    // A spin box leaving the focus puts its last time back over a text that names none: this one keeps what
    // was typed, and its check says why it is not taken.
    if (holdsRefusedText()) {
        QWidget::focusOutEvent(event);
        return;
    }
    QDateTimeEdit::focusOutEvent(event);
}

bool TWMeetingTimeEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A click selects the part it lands in, so that typing replaces it.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && !lineEdit()->hasSelectedText()
        && !holdsRefusedText())
        setSelectedSection(currentSection());
    return QDateTimeEdit::eventFilter(watched, event);
}
