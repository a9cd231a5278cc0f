#include "courses/form/TWMeetingTimeEdit.h"

#include "widgets/TWNumericFieldCheck.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// Hours, minutes after a colon, and a morning or afternoon mark ("a", "am", "a.m.", "p", "PM", ...).
const QRegularExpression &typedTimePattern()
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
    TWNumericFieldCheck::attach(
        lineEdit(),
        [this](const QString &text) -> std::optional<QString> {
            if (typedTime(text))
                return std::nullopt;
            return QCoreApplication::translate("TWMeetingTimeEdit", kMeetingTimeRefusalMessage);
        },
        QString());
}

std::optional<QTime> TWMeetingTimeEdit::typedTime(const QString &text) const
{
    if (const std::optional<QTime> time = timeFromTypedText(text))
        return time;
    // The field's own text in its language's form ("9.00", "오후 2:30", its own digits): what it shows is
    // always taken back.
    const QString trimmed = text.trimmed();
    const QTime shown = locale().toTime(trimmed, displayFormat());
    // Only its own text, exactly: a lenient reading would make "0:00 PM" noon.
    if (!shown.isValid() || locale().toString(shown, displayFormat()) != trimmed)
        return std::nullopt;
    return shown;
}

std::optional<QTime> TWMeetingTimeEdit::timeFromTypedText(const QString &text)
{
    const QRegularExpressionMatch match = typedTimePattern().match(text);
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
    return typedTime(input) ? QValidator::Acceptable : QValidator::Intermediate;
}

QDateTime TWMeetingTimeEdit::dateTimeFromText(const QString &text) const
{
    // The time on the field's own day; a text that names none leaves the field's time as it is.
    const std::optional<QTime> time = typedTime(text);
    return time ? QDateTime(dateTime().date(), *time, timeSpec()) : dateTime();
}

bool TWMeetingTimeEdit::holdsRefusedText() const
{
    return !typedTime(lineEdit()->text()).has_value();
}

void TWMeetingTimeEdit::typeAsText(const std::function<void(QLineEdit *)> &edit)
{
    // Edited as a plain text, out of the time field's hearing: it would put its last time back over a text
    // that is not one yet. The time is read from the text when editing ends.
    QLineEdit *text = lineEdit();
    {
        const QSignalBlocker quiet(text);
        edit(text);
    }
    TWNumericFieldCheck *check = TWNumericFieldCheck::of(text);
    if (check != nullptr && check->messageLabel() != nullptr && !check->messageLabel()->isHidden())
        check->check();
}

void TWMeetingTimeEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() && plain;
    QLineEdit *edit = lineEdit();
    if (printable) {
        // A separator typed just before the field's own moves on to the next part, as in any time field, and
        // selects it; every other key is put in where it is typed, so the field shows what was typed.
        const int caret = edit->cursorPosition();
        const QString text = edit->text();
        if (!edit->hasSelectedText() && caret < text.size() && typed == text.mid(caret, 1)
            && !typed.at(0).isLetterOrNumber()) {
            int end = caret + 1;
            while (end < text.size() && text.at(end).isDigit())
                ++end;
            typeAsText([caret, end](QLineEdit *line) { line->setSelection(caret + 1, end - caret - 1); });
        } else {
            typeAsText([&typed](QLineEdit *line) { line->insert(typed); });
        }
        event->accept();
        return;
    }
    // Deleting is plain editing too: a part is never cleared into a placeholder the field fills back in.
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && plain) {
        const bool back = event->key() == Qt::Key_Backspace;
        typeAsText([back](QLineEdit *line) { back ? line->backspace() : line->del(); });
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && holdsRefusedText()) {
        // Left as typed with its reason under it (the spin box hands its text keys to the text directly,
        // past the check's watch); the window's Return goes on.
        if (TWNumericFieldCheck *check = TWNumericFieldCheck::of(lineEdit()))
            check->check();
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        takeTypedTime();
    QDateTimeEdit::keyPressEvent(event);
}

void TWMeetingTimeEdit::takeTypedTime()
{
    const std::optional<QTime> typed = typedTime(lineEdit()->text());
    if (typed && *typed != time())
        setDateTime(QDateTime(date(), *typed, timeSpec()));
}

void TWMeetingTimeEdit::focusOutEvent(QFocusEvent *event)
{
    // A spin box leaving the focus puts its last time back over a text that names none: this one keeps what
    // was typed, and its check says why it is not taken.
    if (holdsRefusedText()) {
        QWidget::focusOutEvent(event);
        // Said on the next turn of the loop, as the check says it of any field: the focus also goes when the
        // window hides or is destroyed.
        if (const QPointer<TWNumericFieldCheck> check = TWNumericFieldCheck::of(lineEdit()))
            QTimer::singleShot(0, check, [check] { check->check(); });
        return;
    }
    takeTypedTime();
    QDateTimeEdit::focusOutEvent(event);
}

bool TWMeetingTimeEdit::focusNextPrevChild(bool next)
{
    // Tab moves between the hours and the minutes, reading the text as a time on the way: a text that names
    // none would be put back to the last time without a word. It leaves the field instead, as typed.
    if (holdsRefusedText())
        return QWidget::focusNextPrevChild(next);
    return QDateTimeEdit::focusNextPrevChild(next);
}

bool TWMeetingTimeEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A click selects the part it lands in, so that typing replaces it.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && !lineEdit()->hasSelectedText()
        && !holdsRefusedText())
        setSelectedSection(currentSection());
    return QDateTimeEdit::eventFilter(watched, event);
}
