/*
 * Pairs a course id with an attendance id and a flag telling whether the session is active. A
 * status is built in one step by the constructor or parsed, and can then be changed field by
 * field. The three values are independent: setActive(false) leaves the attendance id in place.
 */
#pragma once
// Whether a course has an active attendance session, and which.

#include "core/JsonValue.h"

#include <memory>

inline constexpr char kCourseAttendanceSessionStatusCourseId[] = "courseAttendanceSessionStatus.courseId";
inline constexpr char kCourseAttendanceSessionStatusAttendanceId[]
    = "courseAttendanceSessionStatus.attendanceId";
inline constexpr char kCourseAttendanceSessionStatusActive[] = "courseAttendanceSessionStatus.active";

class TWCourseAttendanceSessionStatusV1;
using TWCourseAttendanceSessionStatusV1Ptr = std::shared_ptr<TWCourseAttendanceSessionStatusV1>;

class TWCourseAttendanceSessionStatusV1 {
public:
    // Has to be declared, since the constructor below suppresses the implicit default one and the
    // factory's make_shared call passes no arguments.
    TWCourseAttendanceSessionStatusV1() = default;
    TWCourseAttendanceSessionStatusV1(const QString &courseId, const QString &attendanceId, bool active);

    static TWCourseAttendanceSessionStatusV1Ptr courseAttendanceSessionStatus();
    static TWCourseAttendanceSessionStatusV1Ptr courseAttendanceSessionStatusFromDictionary(
        const JsonValue &dictionary);

    // The ids as the service sent them, not parsed into identifiers.
    const QString &courseId() const { return m_courseId; }
    void setCourseId(const QString &courseId) { m_courseId = courseId; }
    const QString &attendanceId() const { return m_attendanceId; }
    void setAttendanceId(const QString &attendanceId) { m_attendanceId = attendanceId; }
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }

private:
    QString m_courseId;
    QString m_attendanceId;
    bool m_active = false;
};
