#include "courses/form/TWMeetingTimeEdit.h"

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

// What may be on its way to such a time.
const QRegularExpression &partialTime()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*\d{0,2}(?::\d{0,2})?\s*(?:[aApP]\.?\s*(?:[mM]\.?)?)?\s*$)"));
    return pattern;
}

} // namespace

TWMeetingTimeEdit::TWMeetingTimeEdit(QWidget *parent)
    : QDateTimeEdit(parent)
{
    lineEdit()->installEventFilter(this);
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

bool TWMeetingTimeEdit::mayBecomeTime(const QString &text)
{
    return partialTime().match(text).hasMatch();
}

QValidator::State TWMeetingTimeEdit::validate(QString &input, int &pos) const
{
    // The field's own reading first: it keeps its parts and the arrows that step them.
    QString own = input;
    int ownPos = pos;
    const QValidator::State state = QDateTimeEdit::validate(own, ownPos);
    if (state == QValidator::Acceptable || (state == QValidator::Intermediate && !timeFromTypedText(input))) {
        input = own;
        pos = ownPos;
        return state;
    }
    if (timeFromTypedText(input))
        return QValidator::Acceptable;
    return mayBecomeTime(input) ? QValidator::Intermediate : QValidator::Invalid;
}

QDateTime TWMeetingTimeEdit::dateTimeFromText(const QString &text) const
{
    QString copy = text;
    int pos = lineEdit()->cursorPosition();
    if (QDateTimeEdit::validate(copy, pos) == QValidator::Acceptable)
        return QDateTimeEdit::dateTimeFromText(text);
    // Typed over: the time on the field's own day.
    const std::optional<QTime> time = timeFromTypedText(text);
    return time ? QDateTime(dateTime().date(), *time, timeSpec()) : dateTime();
}

void TWMeetingTimeEdit::keyPressEvent(QKeyEvent *event)
{
    // Typing over the whole field starts in its first part, as after a click on it.
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !lineEdit()->text().isEmpty()
        && lineEdit()->selectedText() == lineEdit()->text())
        setSelectedSection(sectionAt(0));
    QDateTimeEdit::keyPressEvent(event);
}

bool TWMeetingTimeEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A click selects the part it lands in, so that typing replaces it.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease
        && !lineEdit()->hasSelectedText())
        setSelectedSection(currentSection());
    return QDateTimeEdit::eventFilter(watched, event);
}
