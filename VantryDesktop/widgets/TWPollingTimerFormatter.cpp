/*
 * Reads a length typed as minutes and seconds and judges it as a field's validator.
 * secondsFromString does the reading for both paths: getObjectValue prints the result again, while
 * refusalMessage, which validate follows, adds the range test. No state is kept between calls.
 */
#include "widgets/TWPollingTimerFormatter.h"

#include <QLineEdit>
#include <QRegularExpression>

TWPollingTimerFormatter::TWPollingTimerFormatter(QObject *parent)
    : QValidator(parent)
{
}

TWPollingTimerFormatter *TWPollingTimerFormatter::toolbarTimerControlFormatter(QObject *parent)
{
    return new TWPollingTimerFormatter(parent);
}

std::optional<qint64> TWPollingTimerFormatter::secondsFromString(const QString &text)
{
    // Seconds always in two digits: "2:3" could be meant as 2:03 or 2:30, and is not guessed at.
    static const QRegularExpression minutesAndSeconds(QStringLiteral("^\\s*([0-9]{1,2}):([0-9]{2})\\s*$"));
    const QRegularExpressionMatch match = minutesAndSeconds.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int minutes = match.captured(1).toInt();
    const int seconds = match.captured(2).toInt();
    // Two digits can reach 99, so "1:75" is stopped here rather than turning into 2:15.
    if (minutes > 59 || seconds > 59)
        return std::nullopt;
    return qint64(minutes) * 60 + seconds;
}

bool TWPollingTimerFormatter::getObjectValue(QString *value, const QString &text, QString *errorDescription)
{
    const std::optional<qint64> seconds = secondsFromString(text);
    if (!seconds) {
        if (errorDescription != nullptr)
            *errorDescription = QString::fromLatin1(kInvalidDateFormatError);
        return false;
    }
    // "2:30" is 150 seconds and comes out as "02:30"; "0:00" passes too, since the range is not
    // tested here.
    if (value != nullptr)
        *value = QStringLiteral("%1:%2")
                     .arg(*seconds / 60, 2, 10, QLatin1Char('0'))
                     .arg(*seconds % 60, 2, 10, QLatin1Char('0'));
    return true;
}

std::optional<QString> TWPollingTimerFormatter::refusalMessage(const QString &text)
{
    const std::optional<qint64> seconds = secondsFromString(text);
    // "0:00" is a readable time but falls below the shortest, 1 second; "59:59", 3599 seconds, is
    // the last one taken.
    if (seconds && *seconds >= kPollingTimerShortestSeconds && *seconds <= kPollingTimerLongestSeconds)
        return std::nullopt;
    return tr(kPollingTimerRefusalMessage);
}

void TWPollingTimerFormatter::attachTo(QLineEdit *field)
{
    field->setValidator(this);
}

QValidator::State TWPollingTimerFormatter::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    // Every key lands; a text that is not yet a time is only not finished.
    return refusalMessage(input) ? Intermediate : Acceptable;
}
