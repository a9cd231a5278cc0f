/*
 * Turns an instructor's grading into the request body: the constructor converts the answers and
 * scores once, and `toDictionary` assembles the body from the stored results.
 */
#include "records/QuestionGradeUpdateRequest.h"

using namespace Qt::Literals::StringLiterals;

QuestionGradeUpdateRequest::QuestionGradeUpdateRequest(
    const JsonListPtr &correctAnswerData, bool correctAnswerOther, const JsonDictPtr &scoreDictionary)
    : m_correctAnswerOther(correctAnswerOther)
{
    // A null list stays null and an empty one stays an empty list, which keeps "no answers given"
    // apart from "no answer is correct".
    if (correctAnswerData) {
        m_correctAnswerData = JsonList::create();
        m_correctAnswerData->reserve(correctAnswerData->size());
        // Only text is lower-cased, so "B" becomes "b" while a number passes unchanged. The
        // caller's list is not modified.
        for (const JsonValue &answer : *correctAnswerData)
            m_correctAnswerData->append(answer.isString() ? JsonValue(answer.toString().toLower()) : answer);
    }
    if (scoreDictionary) {
        m_answerScoring.reserve(std::size_t(scoreDictionary->size()));
        for (const auto &[answer, score] : *scoreDictionary)
            m_answerScoring.push_back(std::make_shared<AnswerScoring>(answer, score));
    }
}

JsonDictPtr QuestionGradeUpdateRequest::toDictionary() const
{
    auto scoring = JsonList::create();
    scoring->reserve(qsizetype(m_answerScoring.size()));
    for (const AnswerScoringPtr &entry : m_answerScoring) {
        if (entry)
            scoring->append(entry->toDictionary());
    }
    auto body = JsonDict::create();
    body->insert(u"correctAnswerData"_s, m_correctAnswerData);
    body->insert(u"correctAnswerOther"_s, m_correctAnswerOther);
    body->insert(u"answerScoring"_s, scoring);
    return body;
}
