#pragma once
// One participant of an attendance session.

#include "core/JsonValue.h"
#include "records/TWAttendanceSessionCheckinEventV1.h"

#include <memory>
#include <optional>

inline constexpr char kAttendanceSessionParticipantNonRegisteredClickerId[]
    = "attendanceSessionParticipant.nonRegisteredClickerId";
inline constexpr char kAttendanceSessionParticipantFirstName[] = "attendanceSessionParticipant.firstName";
inline constexpr char kAttendanceSessionParticipantLastName[] = "attendanceSessionParticipant.lastName";
inline constexpr char kAttendanceSessionParticipantUserId[] = "attendanceSessionParticipant.userId";
inline constexpr char kAttendanceSessionParticipantAttendanceStatus[]
    = "attendanceSessionParticipant.attendanceStatus";

class TWAttendanceSessionParticipantV1;
using TWAttendanceSessionParticipantV1Ptr = std::shared_ptr<TWAttendanceSessionParticipantV1>;

class TWAttendanceSessionParticipantV1 {
public:
    static TWAttendanceSessionParticipantV1Ptr attendanceSessionParticipant();
    // The check-in date is always read: a participant without one is dated 1970-01-01.
    static TWAttendanceSessionParticipantV1Ptr attendanceParticipantFromDictionary(
        const JsonValue &dictionary);
    // The event's names, user id and status; the check-in date and clicker id stay unset.
    static TWAttendanceSessionParticipantV1Ptr attendanceParticipantFromAttendanceSessionCheckinEvent(
        const TWAttendanceSessionCheckinEventV1Ptr &event);

    // Set for a participant known only by a clicker id; shown in place of the name.
    const QString &nonRegisteredClickerId() const { return m_nonRegisteredClickerId; }
    void setNonRegisteredClickerId(const QString &nonRegisteredClickerId)
    {
        m_nonRegisteredClickerId = nonRegisteredClickerId;
    }
    const QString &firstName() const { return m_firstName; }
    void setFirstName(const QString &firstName) { m_firstName = firstName; }
    const QString &lastName() const { return m_lastName; }
    void setLastName(const QString &lastName) { m_lastName = lastName; }
    const std::optional<VantryID> &userId() const { return m_userId; }
    void setUserId(const std::optional<VantryID> &userId) { m_userId = userId; }
    // The service's status word as sent, such as "PRESENT" or "EXCUSED".
    const QString &attendanceStatus() const { return m_attendanceStatus; }
    void setAttendanceStatus(const QString &attendanceStatus) { m_attendanceStatus = attendanceStatus; }
    const std::optional<VantryDate> &checkInDate() const { return m_checkInDate; }
    void setCheckInDate(const std::optional<VantryDate> &checkInDate) { m_checkInDate = checkInDate; }

private:
    QString m_nonRegisteredClickerId;
    QString m_firstName;
    QString m_lastName;
    std::optional<VantryID> m_userId;
    QString m_attendanceStatus;
    std::optional<VantryDate> m_checkInDate;
};
