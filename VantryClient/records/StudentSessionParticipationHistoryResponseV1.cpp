/*
 * Turns a JSON history into a response object and re-sorts its sessions on request. Parsing hands
 * the "sessions" value to a list reader together with the session record's own parser, so the
 * nested format stays in that class. Sorting takes the date order from that class's compare() and
 * adds only the handling of null entries.
 */
#include "records/StudentSessionParticipationHistoryResponseV1.h"

#include "core/RecordConventions.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

StudentSessionParticipationHistoryResponseV1Ptr
StudentSessionParticipationHistoryResponseV1::studentSessionParticipationHistoryResponse()
{
    return std::make_shared<StudentSessionParticipationHistoryResponseV1>();
}

StudentSessionParticipationHistoryResponseV1Ptr
StudentSessionParticipationHistoryResponseV1::responseFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto response = studentSessionParticipationHistoryResponse();
    response->m_attendanceSessionsAttended = d->value(u"attendanceSessionsAttended"_s).toInt32();
    response->m_sessions = RecordConventions::readList<StudentSessionParticipationDataV1Ptr>(
        d->value(u"sessions"_s), &StudentSessionParticipationDataV1::dataFromDictionary);
    response->m_attendanceSessionsPercentage = d->value(u"attendanceSessionsPercentage"_s).toDouble();
    response->m_attendanceSessionsTotal = d->value(u"attendanceSessionsTotal"_s).toInt32();
    response->m_userId = d->value(u"userId"_s).toString();
    response->m_courseId = d->value(u"courseId"_s).toString();
    return response;
}

void StudentSessionParticipationHistoryResponseV1::sortBySessionDateWithAscending(bool ascending)
{
    // A record someone set to nothing sorts first, as an undated one does.
    const auto earlier
        = [](const StudentSessionParticipationDataV1Ptr &a, const StudentSessionParticipationDataV1Ptr &b) {
              // True only for null before non-null; two nulls give false, as a strict weak
              // ordering requires. It also keeps null away from the dereference below.
              if (!a || !b)
                  return !a && b;
              return a->compare(*b) < 0;
          };
    std::vector<StudentSessionParticipationDataV1Ptr> sorted = m_sessions;
    // The descending sort swaps the arguments instead of reversing the result, which would turn
    // round records of equal date. With dates 300, none, 100, ascending gives none, 100, 300 and
    // descending gives 300, 100, none.
    if (ascending)
        std::stable_sort(sorted.begin(), sorted.end(), earlier);
    else
        std::stable_sort(
            sorted.begin(), sorted.end(), [&](const auto &a, const auto &b) { return earlier(b, a); });
    m_sessions = std::move(sorted);
}
