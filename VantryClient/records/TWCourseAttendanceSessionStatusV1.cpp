/*
 * Creates course session statuses blank, from given values or from a JSON object. The parser fills
 * a blank status through the header's key constants and takes both ids as strings, where the
 * check-in event runs its ids through readIdentifier().
 */
#include "records/TWCourseAttendanceSessionStatusV1.h"

#include "core/RecordConventions.h"

using RecordConventions::keyFromConstant;

TWCourseAttendanceSessionStatusV1::TWCourseAttendanceSessionStatusV1(
    const QString &courseId, const QString &attendanceId, bool active)
    : m_courseId(courseId)
    , m_attendanceId(attendanceId)
    , m_active(active)
{
}

TWCourseAttendanceSessionStatusV1Ptr TWCourseAttendanceSessionStatusV1::courseAttendanceSessionStatus()
{
    return std::make_shared<TWCourseAttendanceSessionStatusV1>();
}

TWCourseAttendanceSessionStatusV1Ptr
TWCourseAttendanceSessionStatusV1::courseAttendanceSessionStatusFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto status = courseAttendanceSessionStatus();
    status->m_courseId = d->value(keyFromConstant(kCourseAttendanceSessionStatusCourseId)).toString();
    status->m_attendanceId = d->value(keyFromConstant(kCourseAttendanceSessionStatusAttendanceId)).toString();
    // Read from its own key, not inferred from whether an attendance id is present.
    status->m_active = d->value(keyFromConstant(kCourseAttendanceSessionStatusActive)).toBool();
    return status;
}
