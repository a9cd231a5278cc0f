#include "widgets/TWDecimal.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// 10 to the power, for the places this class counts in (at most 18).
qint64 tenTo(int places)
{
    qint64 power = 1;
    for (int i = 0; i < places; ++i)
        power *= 10;
    return power;
}

} // namespace

std::optional<qint64> TWDecimal::unitsFromText(const QString &text, int places)
{
    static const QRegularExpression plain(QStringLiteral("^(-?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch match = plain.match(text);
    if (places < 0 || places > 18 || !match.hasMatch())
        return std::nullopt;
    QString integer = match.captured(2);
    QString fraction = match.captured(3);
    if (integer.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // Zeros at the end of the decimals change nothing ("1.50" is 1.5 at one place).
    while (fraction.size() > places && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (fraction.size() > places)
        return std::nullopt;
    while (integer.size() > 1 && integer.startsWith(QLatin1Char('0')))
        integer.remove(0, 1);
    // Every digit counted must fit in a signed 64-bit number.
    if (integer.size() + places > 18)
        return std::nullopt;
    const QString digits = integer + fraction.leftJustified(places, QLatin1Char('0'));
    bool ok = false;
    const qint64 units = digits.isEmpty() ? 0 : digits.toLongLong(&ok);
    if (!digits.isEmpty() && !ok)
        return std::nullopt;
    return match.captured(1).isEmpty() ? units : -units;
}

std::optional<qint64> TWDecimal::unitsFromNumber(double number, int places)
{
    if (!std::isfinite(number))
        return std::nullopt;
    // The shortest text that reads back as the number is the decimal it stands for (0.1 for the double
    // nearest 0.1); fixed notation keeps exponents out.
    const QString shortest = QLocale::c().toString(number, 'f', QLocale::FloatingPointShortest);
    if (const std::optional<qint64> units = unitsFromText(shortest, places))
        return units;
    // More decimals than counted: rounded to them.
    const double scaled = std::nearbyint(number * double(tenTo(places)));
    if (std::fabs(scaled) >= 9.0e18)
        return std::nullopt;
    return qint64(scaled);
}

std::optional<qint64> TWDecimal::sumUnits(std::initializer_list<double> numbers)
{
    qint64 sum = 0;
    for (const double number : numbers) {
        const std::optional<qint64> units = unitsFromNumber(number);
        if (!units || qAbs(*units) > (qint64(1) << 61) || qAbs(sum) > (qint64(1) << 61))
            return std::nullopt;
        sum += *units;
    }
    return sum;
}

double TWDecimal::numberFromUnits(qint64 units, int places)
{
    // Written out and read again: the nearest double to the decimal, which a division need not give.
    const bool negative = units < 0;
    QString digits = QString::number(negative ? -units : units).rightJustified(places + 1, QLatin1Char('0'));
    if (places > 0)
        digits.insert(digits.size() - places, QLatin1Char('.'));
    return QLocale::c().toDouble((negative ? QStringLiteral("-") : QString()) + digits);
}
