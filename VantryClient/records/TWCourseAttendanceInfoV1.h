/*
 * Keeps a session's active flag, start, elapsed time, three counts and participant list as
 * independent values. Nothing here ties them together: replacing the participants leaves the
 * counts alone, and clearing the active flag leaves the elapsed time. The list holds shared
 * pointers, so its participants may also be held elsewhere.
 */
#pragma once
// One attendance session of a course with its counts and participants.

#include "core/JsonValue.h"
#include "records/TWAttendanceSessionParticipantV1.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// As with the check-in event's names, the part after the dot is the key in the JSON:
// "attendanceInfo.startDate" stands for "startDate". The id and the checked-in count have no
// constant in this group.
inline constexpr char kAttendanceInfoActive[] = "attendanceInfo.active";
inline constexpr char kAttendanceInfoNotCheckedInCount[] = "attendanceInfo.notCheckedInCount";
inline constexpr char kAttendanceInfoStartDate[] = "attendanceInfo.startDate";
inline constexpr char kAttendanceInfoParticipants[] = "attendanceInfo.participants";
inline constexpr char kAttendanceInfoTimeElapsedMs[] = "attendanceInfo.timeElapsedMs";
inline constexpr char kAttendanceInfoNotAttendingCount[] = "attendanceInfo.notAttendingCount";

class TWCourseAttendanceInfoV1;
using TWCourseAttendanceInfoV1Ptr = std::shared_ptr<TWCourseAttendanceInfoV1>;

class TWCourseAttendanceInfoV1 {
public:
    static TWCourseAttendanceInfoV1Ptr attendanceInfo();
    // The start date is always read: an absent one gives 1970-01-01.
    static TWCourseAttendanceInfoV1Ptr attendanceInfoFromDictionary(const JsonValue &dictionary);

    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    int64_t notCheckedInCount() const { return m_notCheckedInCount; }
    void setNotCheckedInCount(int64_t notCheckedInCount) { m_notCheckedInCount = notCheckedInCount; }
    const std::optional<VantryID> &identifier() const { return m_identifier; }
    void setIdentifier(const std::optional<VantryID> &identifier) { m_identifier = identifier; }
    const std::optional<VantryDate> &startDate() const { return m_startDate; }
    void setStartDate(const std::optional<VantryDate> &startDate) { m_startDate = startDate; }
    // A reference to the live list; setParticipants() replaces its elements, so iterators taken
    // before that call are no longer valid.
    const std::vector<TWAttendanceSessionParticipantV1Ptr> &participants() const { return m_participants; }
    // Copies the pointers, not the participants, so an edit made through another holder is seen
    // here.
    void setParticipants(const std::vector<TWAttendanceSessionParticipantV1Ptr> &participants)
    {
        m_participants = participants;
    }
    // milliseconds
    double timeElapsedMs() const { return m_timeElapsedMs; }
    void setTimeElapsedMs(double timeElapsedMs) { m_timeElapsedMs = timeElapsedMs; }
    int64_t checkedInCount() const { return m_checkedInCount; }
    void setCheckedInCount(int64_t checkedInCount) { m_checkedInCount = checkedInCount; }
    int64_t notAttendingCount() const { return m_notAttendingCount; }
    void setNotAttendingCount(int64_t notAttendingCount) { m_notAttendingCount = notAttendingCount; }

private:
    bool m_active = false;
    int64_t m_notCheckedInCount = 0;
    std::optional<VantryID> m_identifier;
    // Unset in a blank record, while a parsed one without a start date holds 1970-01-01. A set
    // value therefore does not prove that the service sent a date.
    std::optional<VantryDate> m_startDate;
    std::vector<TWAttendanceSessionParticipantV1Ptr> m_participants;
    double m_timeElapsedMs = 0;
    int64_t m_checkedInCount = 0;
    int64_t m_notAttendingCount = 0;
};
