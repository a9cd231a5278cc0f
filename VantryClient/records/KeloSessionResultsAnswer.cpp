#include "records/KeloSessionResultsAnswer.h"

#include "records/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char kDateSubmittedKey[] = "answer.dateSubmitted";
constexpr char kQuestionIdKey[] = "answer.questionId";
constexpr char kQuestionNumberKey[] = "answer.questionNumber";
constexpr char kQuestionTypeKey[] = "answer.questionType";
constexpr char kRawAnswerKey[] = "answer.rawAnswer";
constexpr char kDisplayAnswerKey[] = "answer.displayAnswer";
constexpr char kValidKey[] = "answer.valid";
constexpr char kCorrectKey[] = "answer.correct";
constexpr char kScoringKey[] = "answer.scoring";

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
    a->m_uuid = readIdentifier(d->value(u"id"_s));
    a->m_dateSubmitted
        = RecordConventions::readExactSecondsDate(d->value(keyFromConstant(kDateSubmittedKey)));
    a->m_questionId = readIdentifier(d->value(keyFromConstant(kQuestionIdKey)));
    a->m_questionNumber = d->value(keyFromConstant(kQuestionNumberKey)).toInt64();
    a->m_questionType = d->value(keyFromConstant(kQuestionTypeKey)).toInt64();
    a->m_rawAnswer = d->value(keyFromConstant(kRawAnswerKey)).toString();
    a->m_displayAnswer = d->value(keyFromConstant(kDisplayAnswerKey)).toString();
    a->m_valid = d->value(keyFromConstant(kValidKey)).toBool();
    a->m_correct = d->value(keyFromConstant(kCorrectKey)).toBool();
    a->m_scoring = d->value(keyFromConstant(kScoringKey)).toFloat();
    return a;
}
