#include "records/KeloSessionResultsV1.h"

#include "records/RecordConventions.h"

namespace {

constexpr char kSessionIdKey[] = "results.sessionId";
constexpr char kStartDateKey[] = "results.startDate";
constexpr char kEndDateKey[] = "results.endDate";
constexpr char kSessionNameKey[] = "results.sessionName";
constexpr char kTypeKey[] = "results.type";
constexpr char kUsersKey[] = "results.users";
constexpr char kQuestionCountKey[] = "results.questionCount";
constexpr char kMaxPointsPossibleKey[] = "results.maxPointsPossible";
constexpr char kAvgEarnedPointsKey[] = "results.avgEarnedPoints";

} // namespace

KeloSessionResultsV1Ptr KeloSessionResultsV1::keloSessionResults()
{
    return std::make_shared<KeloSessionResultsV1>();
}

KeloSessionResultsV1Ptr KeloSessionResultsV1::sessionResultsFromDictionary(const JsonValue &dictionary)
{
    using RecordConventions::keyFromConstant;
    using RecordConventions::readWholeSecondsDate;
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto results = keloSessionResults();
    results->m_sessionId = RecordConventions::readIdentifier(d->value(keyFromConstant(kSessionIdKey)));
    results->m_startDate = readWholeSecondsDate(d->value(keyFromConstant(kStartDateKey)));
    results->m_endDate = readWholeSecondsDate(d->value(keyFromConstant(kEndDateKey)));
    results->m_sessionName = d->value(keyFromConstant(kSessionNameKey)).toString();
    results->m_type = d->value(keyFromConstant(kTypeKey)).toInt64();
    results->m_users = RecordConventions::readList<KeloSessionResultsUserPtr>(
        d->value(keyFromConstant(kUsersKey)), &KeloSessionResultsUser::sessionResultsUserFromDictionary);
    results->m_questionCount = d->value(keyFromConstant(kQuestionCountKey)).toInt64();
    results->m_maxPointsPossible = d->value(keyFromConstant(kMaxPointsPossibleKey)).toFloat();
    results->m_avgEarnedPoints = d->value(keyFromConstant(kAvgEarnedPointsKey)).toFloat();
    return results;
}
