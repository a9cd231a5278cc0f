/*
 * Defines the check-in event and the names of its JSON fields. An event is made blank or parsed,
 * and its setters can change it afterwards. It can then serve as the source for a session
 * participant, which takes over the names, user id and status.
 */
#pragma once
// One check-in that the service pushes while an attendance session runs.

#include "core/JsonValue.h"

#include <memory>
#include <optional>

// These names carry the record's prefix, but the key in the JSON is the part after the dot:
// "attendanceSessionCheckinEvent.attendanceId" is looked up as "attendanceId". Pass them through
// keyFromConstant() and not straight to a dictionary.
inline constexpr char kAttendanceSessionCheckinEventAttendanceId[]
    = "attendanceSessionCheckinEvent.attendanceId";
inline constexpr char kAttendanceSessionCheckinEventAttendanceStatus[]
    = "attendanceSessionCheckinEvent.attendanceStatus";
// The participant parser uses this name as well, so a change here alters how both records are
// read.
inline constexpr char kAttendanceSessionCheckinEventCheckInDate[]
    = "attendanceSessionCheckinEvent.checkInDate";
inline constexpr char kAttendanceSessionCheckinEventFirstName[] = "attendanceSessionCheckinEvent.firstName";
inline constexpr char kAttendanceSessionCheckinEventLastName[] = "attendanceSessionCheckinEvent.lastName";
inline constexpr char kAttendanceSessionCheckinEventUserId[] = "attendanceSessionCheckinEvent.userId";

class TWAttendanceSessionCheckinEventV1;
using TWAttendanceSessionCheckinEventV1Ptr = std::shared_ptr<TWAttendanceSessionCheckinEventV1>;

class TWAttendanceSessionCheckinEventV1 {
public:
    static TWAttendanceSessionCheckinEventV1Ptr attendanceSessionCheckinEvent();
    // The check-in date is always read: an event without one is dated 1970-01-01.
    static TWAttendanceSessionCheckinEventV1Ptr attendanceSessionCheckinEventFromDictionary(
        const JsonValue &dictionary);

    // The getters of this class return references into the event; copy the value if it must
    // outlive the event or a later setter call.
    const std::optional<VantryID> &attendanceId() const { return m_attendanceId; }
    void setAttendanceId(const std::optional<VantryID> &attendanceId) { m_attendanceId = attendanceId; }
    const QString &attendanceStatus() const { return m_attendanceStatus; }
    void setAttendanceStatus(const QString &attendanceStatus) { m_attendanceStatus = attendanceStatus; }
    const std::optional<VantryDate> &checkInDate() const { return m_checkInDate; }
    void setCheckInDate(const std::optional<VantryDate> &checkInDate) { m_checkInDate = checkInDate; }
    const QString &firstName() const { return m_firstName; }
    void setFirstName(const QString &firstName) { m_firstName = firstName; }
    const QString &lastName() const { return m_lastName; }
    void setLastName(const QString &lastName) { m_lastName = lastName; }
    const std::optional<VantryID> &userId() const { return m_userId; }
    void setUserId(const std::optional<VantryID> &userId) { m_userId = userId; }

private:
    std::optional<VantryID> m_attendanceId;
    QString m_attendanceStatus;
    // Unset in a blank event. After parsing it holds a value even if the service sent none, so
    // test for 1970-01-01 as well where that matters.
    std::optional<VantryDate> m_checkInDate;
    QString m_firstName;
    QString m_lastName;
    std::optional<VantryID> m_userId;
};
