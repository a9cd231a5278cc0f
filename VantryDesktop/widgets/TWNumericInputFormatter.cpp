/*
 * Judges, reads and writes the text of numeric fields. As a validator it works in one of two ways:
 * isPartialStringValid drops a bad keystroke, or, when whole texts are refused, refusalMessage
 * decides by what unitsFromString makes of the text. Reading goes through plainNumber, which turns
 * the field's notation into plain digits with a point, so the exact count and the double start
 * from the same digits. The allowed characters must be set before setup, which copies them for the
 * keystroke check; the factories at the end keep that order.
 */
#include "widgets/TWNumericInputFormatter.h"

#include "widgets/TWDecimal.h"
#include "widgets/TWStrings.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

// The separator is fixed here from the default locale, while plainNumber asks for the locale's
// mark again at each reading.
TWNumericInputFormatter::TWNumericInputFormatter(QObject *parent)
    : QValidator(parent)
    , m_decimalSeparator(QLocale().decimalPoint())
{
}

void TWNumericInputFormatter::setup()
{
    m_charactersAllowedAtSetup = m_allowedCharacterSet;
}

bool TWNumericInputFormatter::isPartialStringValid(const QString &text) const
{
    const QChar minus(u'-');
    const qsizetype minusCount = TWStrings::countOfCharacter(text, minus);
    // A lone "-" passes this test as the start of a number, but the factories' character sets hold
    // no "-", so the loop below still rejects it.
    if (minusCount == 1 && !text.startsWith(minus))
        return false;
    if (minusCount >= 2)
        return false;
    if (m_charactersAllowedAtSetup) {
        for (const QChar unit : text) {
            if (!m_charactersAllowedAtSetup->contains(unit))
                return false;
        }
    }
    // Counts the point whatever the decimal separator is; another mark is held back only by the
    // allowed characters.
    if (TWStrings::countOfCharacter(text, QChar(u'.')) > 1)
        return false;
    // Only the upper limit can be tested while typing: a cleared field reads 0, and a lower limit
    // of 1 would forbid clearing it. With 200 as the limit, "20" passes and "201" does not.
    if (leadingFloatValue(text) > m_upperLimit)
        return false;
    return text.size() <= m_allowedStringLength;
}

QValidator::State TWNumericInputFormatter::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    if (m_refusesWholeText)
        return refusalMessage(input) ? Intermediate : Acceptable;
    return isPartialStringValid(input) ? Acceptable : Invalid;
}

std::optional<QString> TWNumericInputFormatter::refusalMessage(const QString &text) const
{
    if (unitsFromString(text))
        return std::nullopt;
    const int fractionDigits = m_allowsFloats ? m_maximumFractionDigits : 0;
    // The limits go through the same units that unitsFromString compares, so the message names the
    // bounds really applied: 999.99 becomes 99999 and is written "999.99".
    const double lower = TWDecimal::numberFromUnits(limitUnits(m_lowerLimit), fractionDigits);
    const double upper = TWDecimal::numberFromUnits(limitUnits(m_upperLimit), fractionDigits);
    if (fractionDigits == 0)
        return tr(kNumericFieldWholeNumberMessage).arg(stringFromNumber(lower), stringFromNumber(upper));
    return tr(kNumericFieldNumberMessage)
        .arg(stringFromNumber(lower), stringFromNumber(upper), QString::number(fractionDigits));
}

qint64 TWNumericInputFormatter::limitUnits(double limit) const
{
    // The limit in the decimals the field keeps.
    const int fractionDigits = m_allowsFloats ? m_maximumFractionDigits : 0;
    // The product can land a hair beside the whole number, and a bare cast would cut it down by
    // one unit. It must also fit 64 bits: 1e12 at two decimals is 1e14.
    return qint64(std::nearbyint(limit * std::pow(10.0, fractionDigits)));
}

std::optional<qint64> TWNumericInputFormatter::unitsFromString(const QString &text) const
{
    // Counted on the digits as typed: no binary rounding moves a number over or under a limit, and more
    // decimals than the field keeps would be stored as another number than the one typed.
    if (text.isEmpty())
        return 0;
    // The empty text has already returned 0 without meeting the limits, so it is taken even where
    // the lower limit is 1 and a typed "0" is refused.
    const int fractionDigits = m_allowsFloats ? m_maximumFractionDigits : 0;
    const std::optional<QString> plain = plainNumber(text);
    const std::optional<qint64> units
        = plain ? TWDecimal::unitsFromText(*plain, fractionDigits) : std::nullopt;
    if (!units || *units < limitUnits(m_lowerLimit) || *units > limitUnits(m_upperLimit))
        return std::nullopt;
    return units;
}

// Neither the limits nor the number of decimals are checked here: "5000" reads as 5000 in a field
// whose upper limit is 200.
std::optional<double> TWNumericInputFormatter::getObjectValue(const QString &text) const
{
    if (text.isEmpty())
        return 0.0;
    return numberFromString(text);
}

std::optional<QString> TWNumericInputFormatter::plainNumber(const QString &text) const
{
    QString digits = text.trimmed();
    bool negative = false;
    // Every text starts with an empty prefix, so without the first test an empty setting would
    // make all numbers negative.
    if (!m_negativePrefix.isEmpty() && digits.startsWith(m_negativePrefix)) {
        negative = true;
        digits.remove(0, m_negativePrefix.size());
    }
    QString integerPart = digits;
    QString fractionPart;
    if (m_allowsFloats) {
        // The field's own mark, else the one of the user's language ("999,5" where a comma is the mark).
        const QString localMark = QLocale().decimalPoint();
        // The first mark found splits the text at its first place. A second mark stays in one of
        // the parts and fails the digit test, so "1.2.3" and "1,234.5" are refused.
        for (const QString &mark : { m_decimalSeparator, localMark }) {
            const qsizetype separator = mark.isEmpty() ? -1 : digits.indexOf(mark);
            if (separator >= 0) {
                integerPart = digits.left(separator);
                fractionPart = digits.mid(separator + mark.size());
                break;
            }
        }
    }
    static const QRegularExpression allDigits(QStringLiteral("^[0-9]*$"));
    // One side may be empty, not both: ".5" becomes "0.5" and "5." becomes "5", but "." and "-"
    // give nothing.
    if ((integerPart.isEmpty() && fractionPart.isEmpty()) || !allDigits.match(integerPart).hasMatch()
        || !allDigits.match(fractionPart).hasMatch())
        return std::nullopt;
    return (negative ? QStringLiteral("-") : QString())
        + (integerPart.isEmpty() ? QStringLiteral("0") : integerPart)
        + (fractionPart.isEmpty() ? QString() : QLatin1Char('.') + fractionPart);
}

std::optional<double> TWNumericInputFormatter::numberFromString(const QString &text) const
{
    const std::optional<QString> plain = plainNumber(text);
    if (!plain)
        return std::nullopt;
    bool ok = false;
    // The mark is a point by now, so the C locale fits whatever the user's language.
    const double value = QLocale::c().toDouble(*plain, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString TWNumericInputFormatter::stringFromNumber(double number) const
{
    if (!std::isfinite(number))
        return QString();
    const int fractionDigits = m_allowsFloats ? m_maximumFractionDigits : 0;
    // Fixed notation at the most digits, rounded half to even, then trailing zeros dropped.
    const double scale = std::pow(10.0, fractionDigits);
    // Works on the magnitude; the sign comes back at the end. At two digits 0.125 scales to 12.5
    // and gives 0.12, while 0.375 gives 0.38.
    const double rounded = std::nearbyint(std::fabs(number) * scale) / scale;
    QString text = QLocale::c().toString(rounded, 'f', fractionDigits);
    // Without this test a whole number would lose its own zeros, "100" becoming "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype integerDigits = point < 0 ? text.size() : point;
    // Turns "0.5" into ".5" when no integer digit is required; a plain "0" has no point and stays,
    // so zero never becomes an empty text.
    if (integerDigits == 1 && text.startsWith(QLatin1Char('0')) && m_minimumIntegerDigits == 0 && point >= 0)
        text.remove(0, 1);
    for (qsizetype i = integerDigits; i < m_minimumIntegerDigits; ++i)
        text.prepend(QLatin1Char('0'));
    // Comes after the steps above, which look for a point.
    text.replace(QLatin1Char('.'), m_decimalSeparator);
    // A number that rounds to zero gets no sign: -0.001 at two digits is "0".
    const bool negative = number < 0 && rounded != 0;
    return negative ? m_negativePrefix + text : text;
}

double TWNumericInputFormatter::leadingFloatValue(const QString &text)
{
    // Takes only the front of the text: "12abc" reads 12 and "1e3" reads 1000.
    static const QRegularExpression leadingNumber(
        QStringLiteral("^\\s*([+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)"));
    const QRegularExpressionMatch match = leadingNumber.match(text);
    if (!match.hasMatch())
        return 0.0;
    const QString number = match.captured(1);
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    const bool negative = number.startsWith(QLatin1Char('-'));
    // Out of range for a double: the reading saturates.
    if (!ok || !std::isfinite(value))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return value;
}

namespace {

// Leaves setup to the caller, which must still choose the decimals. Without a parent the caller
// owns the formatter.
TWNumericInputFormatter *configured(QObject *parent, int maximumIntegerDigits, int allowedStringLength,
    const char *allowedCharacters, double upperLimit, double lowerLimit)
{
    auto *formatter = new TWNumericInputFormatter(parent);
    formatter->setMinimumIntegerDigits(1);
    formatter->setMaximumIntegerDigits(maximumIntegerDigits);
    formatter->setAllowedStringLength(allowedStringLength);
    formatter->setAllowedCharacterSet(QString::fromLatin1(allowedCharacters));
    formatter->setUpperLimit(upperLimit);
    formatter->setLowerLimit(lowerLimit);
    return formatter;
}

// Two fraction digits after a "." whatever the user's language.
TWNumericInputFormatter *decimal(TWNumericInputFormatter *formatter)
{
    formatter->setMaximumFractionDigits(2);
    formatter->setAllowsFloats(true);
    formatter->setDecimalSeparator(QStringLiteral("."));
    formatter->setup();
    return formatter;
}

} // namespace

TWNumericInputFormatter *TWNumericInputFormatter::questionPointsControlFormatter(QObject *parent)
{
    // From 0 to 999.99. When whole texts are refused, "-5" does read as a number, -500 hundredths,
    // and falls to the lower limit.
    TWNumericInputFormatter *formatter = configured(parent, 3, 7, "1234567890.", 999.99, 0);
    formatter->setNegativePrefix(QStringLiteral("-"));
    return decimal(formatter);
}

TWNumericInputFormatter *TWNumericInputFormatter::positiveLargeFloatNumericFormatter(QObject *parent)
{
    return decimal(configured(parent, 999, 9999, "1234567890.", 1e12, 1));
}

TWNumericInputFormatter *TWNumericInputFormatter::positiveFloatNumericFormatter(QObject *parent)
{
    return decimal(configured(parent, 3, 6, "1234567890.", 999, 1));
}

TWNumericInputFormatter *TWNumericInputFormatter::positiveIntegerNumericFormatter(QObject *parent)
{
    TWNumericInputFormatter *formatter = configured(parent, 3, 3, "1234567890", 200, 1);
    // Decimals are allowed by default. With them off, plainNumber does not split at a mark, so
    // "12.5" fails the digit test.
    formatter->setAllowsFloats(false);
    formatter->setup();
    return formatter;
}
