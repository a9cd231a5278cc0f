/*
 * Turns a dictionary into the results of a whole session. Control runs down three levels: this
 * reader passes the participant reader to readList, and that one in turn passes the answer reader
 * for its own list. Fields are assigned whether or not their key is there, so the converters
 * decide what a missing entry becomes.
 */
#include "records/KeloSessionResultsV1.h"

#include "core/RecordConventions.h"

namespace {

// These constants are not given to value() directly; each goes through keyFromConstant first, and
// a new field should follow the same path.
constexpr char kResultsSessionId[] = "results.sessionId";
constexpr char kResultsStartDate[] = "results.startDate";
constexpr char kResultsEndDate[] = "results.endDate";
constexpr char kResultsSessionName[] = "results.sessionName";
constexpr char kResultsType[] = "results.type";
constexpr char kResultsUsers[] = "results.users";
constexpr char kResultsQuestionCount[] = "results.questionCount";
constexpr char kResultsMaxPointsPossible[] = "results.maxPointsPossible";
constexpr char kResultsAvgEarnedPoints[] = "results.avgEarnedPoints";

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
    results->m_sessionId = RecordConventions::readIdentifier(d->value(keyFromConstant(kResultsSessionId)));
    // The session's dates are read in whole seconds while a participant's submission date keeps
    // its fraction, so comparing the two mixes precisions.
    results->m_startDate = readWholeSecondsDate(d->value(keyFromConstant(kResultsStartDate)));
    results->m_endDate = readWholeSecondsDate(d->value(keyFromConstant(kResultsEndDate)));
    results->m_sessionName = d->value(keyFromConstant(kResultsSessionName)).toString();
    results->m_type = d->value(keyFromConstant(kResultsType)).toInt64();
    results->m_users = RecordConventions::readList<KeloSessionResultsUserPtr>(
        d->value(keyFromConstant(kResultsUsers)), &KeloSessionResultsUser::sessionResultsUserFromDictionary);
    // The number goes into an optional, which is therefore filled after reading even when the
    // count is missing, and then holds 0.
    results->m_questionCount = d->value(keyFromConstant(kResultsQuestionCount)).toInt64();
    results->m_maxPointsPossible = d->value(keyFromConstant(kResultsMaxPointsPossible)).toDouble();
    results->m_avgEarnedPoints = d->value(keyFromConstant(kResultsAvgEarnedPoints)).toDouble();
    return results;
}
