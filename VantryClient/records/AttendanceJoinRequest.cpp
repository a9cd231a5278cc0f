/*
 * Builds join requests from JSON or from plain values. The position is left to the factories of
 * AttendanceGeolocationV1, so its keys and defaults are kept there alone.
 */
#include "records/AttendanceJoinRequest.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

AttendanceJoinRequestPtr AttendanceJoinRequest::attendanceJoinRequest()
{
    // The position is still null here, unlike after the other two factories; set it before reading
    // through geo().
    return std::make_shared<AttendanceJoinRequest>();
}

AttendanceJoinRequestPtr AttendanceJoinRequest::requestFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto request = attendanceJoinRequest();
    request->m_autoFlag = d->value(u"auto"_s).toBool();
    // Passed on unchecked, as the position's factory copes with a missing value.
    request->m_geo = AttendanceGeolocationV1::attendanceGeolocationFromDictionary(d->value(u"geo"_s));
    return request;
}

AttendanceJoinRequestPtr AttendanceJoinRequest::requestWithAutoFlag(
    bool autoFlag, double accuracy, double latitude, double longitude)
{
    auto request = attendanceJoinRequest();
    request->m_autoFlag = autoFlag;
    request->m_geo
        = AttendanceGeolocationV1::attendanceGeolocationWithAccuracy(accuracy, latitude, longitude);
    return request;
}
