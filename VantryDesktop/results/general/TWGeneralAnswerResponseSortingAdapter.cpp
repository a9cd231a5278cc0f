#include "results/general/TWGeneralAnswerResponseSortingAdapter.h"

#include "records/KeloQuestionFields.h"

#include <QLocale>

namespace {

// Answers arrive as machine text ("-12.5", "1.5E+3"), so they are read the same in every locale.
const QLocale &machineLocale()
{
    static const QLocale locale = QLocale::c();
    return locale;
}

int ordered(bool aFirst)
{
    return aFirst ? -1 : 1;
}

// Where an answer to a numeric question lies: numbers, then answers that are no number, then invalid ones.
int rank(unsigned numericResponseType)
{
    switch (numericResponseType) {
    case TWGeneralAnswerResponseSortingAdapter::Text:
        return 1;
    case TWGeneralAnswerResponseSortingAdapter::Invalid:
        return 2;
    default:
        return 0;
    }
}

int compareTexts(const QString &a, const QString &b)
{
    const int order = QString::compare(a, b, Qt::CaseSensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

TWGeneralAnswerResponseSortingAdapter::TWGeneralAnswerResponseSortingAdapter(
    const QString &response, uint16_t questionType)
    : m_response(response)
    , m_questionType(questionType)
{
    if (m_questionType == kQuestionTypeNumer && !parse()) {
        // Students answer a numeric question with letters or words too (a clicker in the wrong mode): such an
        // answer is counted under its text, and what the number's reading left half set is forgotten.
        m_numericResponseType = Text;
        m_sign = 1;
        m_exponent = 0;
        m_base = 0;
    }
}

bool TWGeneralAnswerResponseSortingAdapter::parse()
{
    if (m_response.contains(QLatin1String(kInvalidResponseMarker))) {
        m_numericResponseType = Invalid;
        return true;
    }
    if (m_response.contains(QLatin1Char('E')))
        return parseScientific();
    return parseDecimal();
}

bool TWGeneralAnswerResponseSortingAdapter::parseScientific()
{
    m_numericResponseType = Scientific;
    const bool negative = m_response.startsWith(QLatin1Char('-'));
    m_sign = negative ? 0 : 1;
    QString exponentText;
    const qsizetype plus = m_response.indexOf(QLatin1Char('+'));
    if (plus >= 0) {
        exponentText = m_response.mid(plus + 1);
    } else {
        const qsizetype minus = m_response.lastIndexOf(QLatin1Char('-'));
        if (minus < 0)
            return false;
        exponentText = m_response.mid(minus);
    }
    bool ok = false;
    const int exponent = machineLocale().toInt(exponentText, &ok);
    m_exponent = ok ? exponent : 0;
    const qsizetype start = negative ? 1 : 0;
    const double base
        = machineLocale().toDouble(m_response.mid(start, m_response.indexOf(QLatin1Char('E')) - start), &ok);
    m_base = ok ? base : 0.0;
    return true;
}

bool TWGeneralAnswerResponseSortingAdapter::parseDecimal()
{
    m_numericResponseType = Decimal;
    m_sign = m_response.startsWith(QLatin1Char('-')) ? 0 : 1;
    // Only a leading minus is a sign: "12-3" is no number (and not 123).
    const QString text = m_sign == 0 ? m_response.mid(1) : m_response;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype p = point < 0 ? 0 : point;
    const QString integerPart = point < 0 ? QString() : text.left(point);
    if (integerPart == QLatin1String("0")) {
        qsizetype significant = -1;
        for (qsizetype i = point + 1; i < text.size(); ++i) {
            if (text.at(i) != QLatin1Char('0')) {
                significant = i;
                break;
            }
        }
        // All zeros after the point: a zero, whose power of ten does not matter.
        m_exponent = significant < 0 ? 0 : static_cast<int>(p - significant);
    } else {
        m_exponent = static_cast<int>(point < 0 ? text.size() - 1 : p - 1);
    }
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits)
        if (!c.isDigit() || c.unicode() > '9')
            return false;
    // The significand straight from the digits: any length reads, none overflows an integer.
    qsizetype firstNonZero = 0;
    while (firstNonZero < digits.size() && digits.at(firstNonZero) == QLatin1Char('0'))
        ++firstNonZero;
    if (firstNonZero == digits.size()) {
        m_base = 0;
        return true;
    }
    QString significand = digits.mid(firstNonZero, 1);
    const QString rest = digits.mid(firstNonZero + 1);
    if (!rest.isEmpty())
        significand += QLatin1Char('.') + rest;
    m_base = machineLocale().toDouble(significand);
    return true;
}

int TWGeneralAnswerResponseSortingAdapter::compareMagnitude(
    const TWGeneralAnswerResponseSortingAdapter &a, const TWGeneralAnswerResponseSortingAdapter &b)
{
    const bool aZero = a.m_base == 0.0;
    const bool bZero = b.m_base == 0.0;
    if (aZero || bZero)
        return aZero == bZero ? 0 : ordered(bZero);
    if (a.m_exponent != b.m_exponent)
        return ordered(a.m_exponent > b.m_exponent);
    if (a.m_base == b.m_base)
        return 0;
    return ordered(a.m_base > b.m_base);
}

int TWGeneralAnswerResponseSortingAdapter::compare(
    const TWGeneralAnswerResponseSortingAdapter &a, const TWGeneralAnswerResponseSortingAdapter &b)
{
    if (a.m_questionType == kQuestionTypeNumer && b.m_questionType == kQuestionTypeNumer) {
        const int aRank = rank(a.m_numericResponseType);
        const int bRank = rank(b.m_numericResponseType);
        if (aRank != bRank)
            return ordered(aRank < bRank);
        if (a.m_numericResponseType == Invalid)
            return 0;
        if (a.m_numericResponseType == Text)
            return compareTexts(a.m_response, b.m_response);
        if (a.m_sign != b.m_sign)
            return ordered(a.m_sign == 1);
        const int magnitude = compareMagnitude(a, b);
        return a.m_sign == 0 ? -magnitude : magnitude;
    }
    return compareTexts(a.m_response, b.m_response);
}
