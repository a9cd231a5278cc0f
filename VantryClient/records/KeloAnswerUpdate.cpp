/*
 * Turns a pushed event into a record. The identifier and count are converted, while the buckets
 * and both answer lists stay JSON trees for others to interpret.
 */
#include "records/KeloAnswerUpdate.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The dotted constants are not looked up as they stand; each passes through keyFromConstant first.
constexpr char kAnswerUpdateQuestionId[] = "answerUpdate.questionId";
constexpr char kAnswerUpdateCount[] = "answerUpdate.count";
constexpr char kAnswerUpdateQuestionAnswerBuckets[] = "answerUpdate.questionAnswerBuckets";
constexpr char kAnswerUpdateTargetGradedAnswers[] = "answerUpdate.targetGradedAnswers";

} // namespace

KeloAnswerUpdatePtr KeloAnswerUpdate::answerUpdate()
{
    return std::make_shared<KeloAnswerUpdate>();
}

KeloAnswerUpdatePtr KeloAnswerUpdate::answerUpdateFromDictionary(const JsonValue &dictionary)
{
    using RecordConventions::keyFromConstant;
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto update = answerUpdate();
    update->m_questionId
        = RecordConventions::readIdentifier(d->value(keyFromConstant(kAnswerUpdateQuestionId)));
    update->m_count = d->value(keyFromConstant(kAnswerUpdateCount)).toInt64();
    // Stored as the pointer that toDictionary returns, with no copy or check here, so callers must
    // be ready for null. The two lists below are kept the same way.
    update->m_questionAnswerBuckets
        = d->value(keyFromConstant(kAnswerUpdateQuestionAnswerBuckets)).toDictionary();
    update->m_userAnswers = d->value(u"userAnswers"_s).toList();
    update->m_targetGradedAnswers = d->value(keyFromConstant(kAnswerUpdateTargetGradedAnswers)).toList();
    return update;
}
