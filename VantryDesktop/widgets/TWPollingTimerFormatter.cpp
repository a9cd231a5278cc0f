#include "widgets/TWPollingTimerFormatter.h"

#include <QEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

constexpr int kColonPosition = 2;

} // namespace

TWPollingTimerFormatter::TWPollingTimerFormatter(QObject *parent)
    : QValidator(parent)
{
}

TWPollingTimerFormatter *TWPollingTimerFormatter::toolbarTimerControlFormatter(QObject *parent)
{
    auto *formatter = new TWPollingTimerFormatter(parent);
    formatter->setAllowedStringLength(5);
    formatter->setAllowedCharacterSet(QStringLiteral("1234567890:"));
    formatter->setup();
    return formatter;
}

bool TWPollingTimerFormatter::getObjectValue(QString *value, const QString &text, QString *errorDescription)
{
    static const QRegularExpression minutesAndSeconds(QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})$"));
    const QRegularExpressionMatch match = minutesAndSeconds.match(text);
    const int minutes = match.hasMatch() ? match.captured(1).toInt() : -1;
    const int seconds = match.hasMatch() ? match.captured(2).toInt() : -1;
    if (minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) {
        if (errorDescription != nullptr)
            *errorDescription = QString::fromLatin1(kInvalidDateFormatError);
        return false;
    }
    if (value != nullptr)
        *value = QStringLiteral("%1:%2")
                     .arg(minutes, 2, 10, QLatin1Char('0'))
                     .arg(seconds, 2, 10, QLatin1Char('0'));
    return true;
}

std::optional<QString> TWPollingTimerFormatter::refusalMessage(const QString &text)
{
    if (getObjectValue(nullptr, text, nullptr))
        return std::nullopt;
    return QString::fromLatin1(kPollingTimerRefusalMessage);
}

bool TWPollingTimerFormatter::isAllowed(QChar character) const
{
    // Before setup nothing is refused.
    return !m_disallowedCharacterSetReady || m_allowedCharacterSet.contains(character);
}

TWPollingTimerFormatter::Edit TWPollingTimerFormatter::isPartialStringValid(
    const QString &proposed, int proposedCaret, const QString &original, int originalSelectionLength) const
{
    for (const QChar character : proposed) {
        if (!isAllowed(character))
            return { false, original, proposedCaret };
    }
    QString s = proposed.left(int(qMax<qint64>(0, m_allowedStringLength)));
    // Deleting the colon deletes the digit before it too.
    const int originalColon = int(original.indexOf(QLatin1Char(':')));
    if (!s.contains(QLatin1Char(':')) && s.size() >= 2 && s.size() < original.size()
        && originalSelectionLength <= 1 && originalColon >= 1 && proposedCaret == originalColon) {
        s.remove(originalColon - 1, 1);
    }
    s.remove(QLatin1Char(':'));
    s.insert(qMin(kColonPosition, int(s.size())), QLatin1Char(':'));
    const int caret = s.size() > 2 ? int(s.size()) : int(s.size()) - 1;
    return { true, s, caret };
}

void TWPollingTimerFormatter::attachTo(QLineEdit *field)
{
    m_field = field;
    m_original = field->text();
    field->installEventFilter(this);
    field->setValidator(this);
}

bool TWPollingTimerFormatter::eventFilter(QObject *watched, QEvent *event)
{
    // The selection an edit replaces is known only before the key reaches the field.
    if (watched == m_field && (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod)) {
        m_original = m_field->text();
        m_originalSelectionLength = int(m_field->selectedText().size());
    }
    return false;
}

QValidator::State TWPollingTimerFormatter::validate(QString &input, int &pos) const
{
    if (input == m_original)
        return getObjectValue(nullptr, input, nullptr) ? Acceptable : Intermediate;
    const Edit edit = isPartialStringValid(input, pos, m_original, m_originalSelectionLength);
    if (!edit.accepted)
        return Invalid;
    input = edit.text;
    pos = edit.caret;
    m_original = input;
    return getObjectValue(nullptr, input, nullptr) ? Acceptable : Intermediate;
}
