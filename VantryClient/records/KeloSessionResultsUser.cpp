/*
 * Builds one participant's results from a dictionary. The reader takes a blank record from the
 * maker and then overwrites each field without first testing for its key, so a missing key leaves
 * what the converter returns, not the member's default.
 */
#include "records/KeloSessionResultsUser.h"

#include "core/RecordConventions.h"

namespace {

constexpr char kUserUserId[] = "user.userId";
constexpr char kUserDateSubmitted[] = "user.dateSubmitted";
constexpr char kUserAnswers[] = "user.answers";
constexpr char kUserCorrectCount[] = "user.correctCount";
constexpr char kUserEarnedPoints[] = "user.earnedPoints";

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
    user->m_userId = RecordConventions::readIdentifier(d->value(keyFromConstant(kUserUserId)));
    user->m_dateSubmitted
        = RecordConventions::readExactSecondsDate(d->value(keyFromConstant(kUserDateSubmitted)));
    // Each answer is a record of its own; the answer class's static reader is passed as the
    // element converter, so its signature has to keep fitting readList.
    user->m_answers
        = RecordConventions::readList<KeloSessionResultsAnswerPtr>(d->value(keyFromConstant(kUserAnswers)),
            &KeloSessionResultsAnswer::sessionResultsAnswerFromDictionary);
    // The optional holds a value after reading, 0 if the count is missing; on a record straight
    // from the maker it is empty.
    user->m_correctCount = d->value(keyFromConstant(kUserCorrectCount)).toInt64();
    user->m_earnedPoints = d->value(keyFromConstant(kUserEarnedPoints)).toDouble();
    return user;
}
