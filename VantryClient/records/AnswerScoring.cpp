/*
 * Turns one answer text and its score into a JSON dictionary.
 */
#include "records/AnswerScoring.h"

using namespace Qt::Literals::StringLiterals;

AnswerScoring::AnswerScoring(const QString &answerKey, const JsonValue &answerScore)
    : m_answerKey(answerKey)
    , m_answerScore(answerScore)
{
}

JsonDictPtr AnswerScoring::toDictionary() const
{
    auto dictionary = JsonDict::create();
    // Only a null key is left out; an empty but non-null text is still written.
    if (!m_answerKey.isNull())
        dictionary->insert(u"answerKey"_s, m_answerKey);
    dictionary->insert(u"answerScore"_s, m_answerScore);
    return dictionary;
}
