#pragma once
// The reply to a participant's join.

#include "core/JsonValue.h"

#include <memory>

class AttendanceJoinResponse;
using AttendanceJoinResponsePtr = std::shared_ptr<AttendanceJoinResponse>;

class AttendanceJoinResponse {
public:
    // The two names keep the spelling "reseponse" that callers use.
    static AttendanceJoinResponsePtr attendanceJoinReseponse();
    static AttendanceJoinResponsePtr reseponseFromDictionary(const JsonValue &dictionary);

    // As the service sent it, not parsed into an identifier.
    const QString &attendanceId() const { return m_attendanceId; }
    void setAttendanceId(const QString &attendanceId) { m_attendanceId = attendanceId; }
    const QString &result() const { return m_result; }
    void setResult(const QString &result) { m_result = result; }
    const QString &method() const { return m_method; }
    void setMethod(const QString &method) { m_method = method; }

private:
    QString m_attendanceId;
    QString m_result;
    QString m_method;
};
