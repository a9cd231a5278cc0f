/*
 * Reads one participant's answer from a session's results into a record. Every field is read
 * without testing for its key, so missing entries take whatever the converters return for an
 * absent value.
 */
#include "records/KeloSessionResultsAnswer.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// These names carry an "answer." prefix that keyFromConstant removes: "answer.questionId" is
// looked up as "questionId".
constexpr char kAnswerDateSubmitted[] = "answer.dateSubmitted";
constexpr char kAnswerQuestionId[] = "answer.questionId";
constexpr char kAnswerQuestionNumber[] = "answer.questionNumber";
constexpr char kAnswerQuestionType[] = "answer.questionType";
constexpr char kAnswerRawAnswer[] = "answer.rawAnswer";
constexpr char kAnswerDisplayAnswer[] = "answer.displayAnswer";
constexpr char kAnswerValid[] = "answer.valid";
constexpr char kAnswerCorrect[] = "answer.correct";
constexpr char kAnswerScoring[] = "answer.scoring";

} // namespace

KeloSessionResultsAnswerPtr KeloSessionResultsAnswer::keloSessionResultsAnswer()
{
    return std::make_shared<KeloSessionResultsAnswer>();
}

KeloSessionResultsAnswerPtr KeloSessionResultsAnswer::sessionResultsAnswerFromDictionary(
    const JsonValue &dictionary)
{
    using RecordConventions::keyFromConstant;
    using RecordConventions::readIdentifier;
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto a = keloSessionResultsAnswer();
    // The answer's own id has no prefixed constant and is looked up under its plain key.
    a->m_uuid = readIdentifier(d->value(u"id"_s));
    a->m_dateSubmitted
        = RecordConventions::readExactSecondsDate(d->value(keyFromConstant(kAnswerDateSubmitted)));
    a->m_questionId = readIdentifier(d->value(keyFromConstant(kAnswerQuestionId)));
    a->m_questionNumber = d->value(keyFromConstant(kAnswerQuestionNumber)).toInt64();
    a->m_questionType = d->value(keyFromConstant(kAnswerQuestionType)).toInt64();
    // Both texts keep the case they came in, while KeloQuestionV5 lower-cases its correct answers;
    // code that compares the two must allow for that.
    a->m_rawAnswer = d->value(keyFromConstant(kAnswerRawAnswer)).toString();
    a->m_displayAnswer = d->value(keyFromConstant(kAnswerDisplayAnswer)).toString();
    a->m_valid = d->value(keyFromConstant(kAnswerValid)).toBool();
    a->m_correct = d->value(keyFromConstant(kAnswerCorrect)).toBool();
    // An absent score reads as 0.0, the same as an answer that earned nothing.
    a->m_scoring = d->value(keyFromConstant(kAnswerScoring)).toDouble();
    return a;
}
