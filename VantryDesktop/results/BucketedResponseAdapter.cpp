/*
 * Works out a row's figures once, in the constructor, from the adapter's correct answers, counts
 * and scores; the adapter is not kept, so later responses need a new row or the setters.
 */
#include "results/BucketedResponseAdapter.h"

#include "results/ResultsPercentFormatter.h"

#include <QLocale>

BucketedResponseAdapter::BucketedResponseAdapter(const ResponsesAdapter &adapter, const QString &response)
    : m_response(response.isNull() ? QStringLiteral("") : response)
    , m_isQuestionGraded(adapter.isGraded())
{
    // Grading stores answers in lower case, so a mixed-case answer must match its stored form to
    // show as correct (and to be unmarked again).
    if (const JsonListPtr correct = adapter.correctResponses())
        for (const JsonValue &value : *correct)
            if (value.isString() && value.toString().compare(m_response, Qt::CaseInsensitive) == 0) {
                m_isCorrect = true;
                break;
            }
    const JsonDictPtr counts = adapter.responses();
    if (counts) {
        m_responses = ResponsesAdapter::valueForAnswer(counts, m_response).toInt64();
        for (const auto &[answer, count] : *counts)
            m_totalResponses += count.toInt64();
    }
    if (const JsonDictPtr scores = adapter.scores())
        m_score = scores->value(m_response);
    // The total covers every answer, not just this one: 3 of 4 gives 75. With no responses the
    // share is 0, which avoids a division by zero.
    m_percentValue = m_totalResponses ? double(m_responses) * 100.0 / double(m_totalResponses) : 0.0;
    m_percentString = m_percentValue == 0
        ? QStringLiteral("0%")
        : ResultsPercentFormatter::stringFromPercent(m_percentValue) + QLatin1Char('%');
}

// The score starts as the number 0, where a listed answer without one has nothing; scoreString
// gives "0" for both.
BucketedResponseAdapter::BucketedResponseAdapter(const ResponsesAdapter &adapter, bool isOther)
    : m_response(QString::fromLatin1(kOtherResponseText))
    , m_isCorrect(adapter.isOtherSelected())
    , m_isOther(isOther)
    , m_score(0)
    , m_isQuestionGraded(adapter.isGraded())
{
}

QString BucketedResponseAdapter::scoreString() const
{
    if (m_score.isNothing())
        return QStringLiteral("0");
    // The C locale keeps the decimal sign a point in every user language.
    if (m_score.isNumber())
        return QLocale::c().toString(m_score.toDouble(), 'g', QLocale::FloatingPointShortest);
    return m_score.toString();
}
