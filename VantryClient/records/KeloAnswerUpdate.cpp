#include "records/KeloAnswerUpdate.h"

#include "records/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char kQuestionIdKey[] = "answerUpdate.questionId";
constexpr char kCountKey[] = "answerUpdate.count";
constexpr char kQuestionAnswerBucketsKey[] = "answerUpdate.questionAnswerBuckets";
constexpr char kTargetGradedAnswersKey[] = "answerUpdate.targetGradedAnswers";

} // namespace

KeloAnswerUpdatePtr KeloAnswerUpdate::answerUpdate() { return std::make_shared<KeloAnswerUpdate>(); }

KeloAnswerUpdatePtr KeloAnswerUpdate::answerUpdateFromDictionary(const JsonValue &dictionary)
{
    using RecordConventions::keyFromConstant;
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto update = answerUpdate();
    update->m_questionId = RecordConventions::readIdentifier(d->value(keyFromConstant(kQuestionIdKey)));
    update->m_count = d->value(keyFromConstant(kCountKey)).toInt64();
    update->m_questionAnswerBuckets = d->value(keyFromConstant(kQuestionAnswerBucketsKey)).toDictionary();
    update->m_userAnswers = d->value(u"userAnswers"_s).toList();
    update->m_targetGradedAnswers = d->value(keyFromConstant(kTargetGradedAnswersKey)).toList();
    return update;
}
