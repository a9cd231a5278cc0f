/*
 * Turns the service's JSON reply into a shared record; the reader starts from a blank object and
 * fills its three text fields from the dictionary.
 */
#include "records/AttendanceJoinResponse.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

AttendanceJoinResponsePtr AttendanceJoinResponse::attendanceJoinReseponse()
{
    return std::make_shared<AttendanceJoinResponse>();
}

AttendanceJoinResponsePtr AttendanceJoinResponse::reseponseFromDictionary(const JsonValue &dictionary)
{
    // Nothing below checks d before using it, so dictionaryOrEmpty must yield a dictionary even
    // for a bad reply.
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto response = attendanceJoinReseponse();
    response->m_attendanceId = d->value(u"attendanceId"_s).toString();
    response->m_result = d->value(u"result"_s).toString();
    response->m_method = d->value(u"method"_s).toString();
    return response;
}
