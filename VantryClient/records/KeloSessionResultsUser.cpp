#include "records/KeloSessionResultsUser.h"

#include "records/RecordConventions.h"

namespace {

constexpr char kUserIdKey[] = "user.userId";
constexpr char kDateSubmittedKey[] = "user.dateSubmitted";
constexpr char kAnswersKey[] = "user.answers";
constexpr char kCorrectCountKey[] = "user.correctCount";
constexpr char kEarnedPointsKey[] = "user.earnedPoints";

} // namespace

KeloSessionResultsUserPtr KeloSessionResultsUser::keloSessionResultsUser()
{
    return std::make_shared<KeloSessionResultsUser>();
}

KeloSessionResultsUserPtr KeloSessionResultsUser::sessionResultsUserFromDictionary(
    const JsonValue &dictionary)
{
    using RecordConventions::keyFromConstant;
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto user = keloSessionResultsUser();
    user->m_userId = RecordConventions::readIdentifier(d->value(keyFromConstant(kUserIdKey)));
    user->m_dateSubmitted
        = RecordConventions::readExactSecondsDate(d->value(keyFromConstant(kDateSubmittedKey)));
    user->m_answers
        = RecordConventions::readList<KeloSessionResultsAnswerPtr>(d->value(keyFromConstant(kAnswersKey)),
            &KeloSessionResultsAnswer::sessionResultsAnswerFromDictionary);
    user->m_correctCount = d->value(keyFromConstant(kCorrectCountKey)).toInt64();
    user->m_earnedPoints = d->value(keyFromConstant(kEarnedPointsKey)).toFloat();
    return user;
}
