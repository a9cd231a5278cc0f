#pragma once
// One student of the course's attendance check as a row of the attendees table: who it is, the name
// shown, and whether the student counts as attending. Also what a polling or quizzing row becomes
// when its session ends.

#include "session/attendees/TWAttendanceSessionAttendeesAdaptersContainer.h"

#include "records/TWAttendanceSessionParticipantV1.h"

#include <QString>

// The check-in states that count as attending, compared exactly.
inline constexpr const char *kAttendingStatuses[] = { "Checked In", "PRESENT", "EXCUSED" };

class TWAttendanceSessionAttendeeAdapter {
public:
    // Shown under the clicker id when no student registered the clicker, else as "last, first".
    explicit TWAttendanceSessionAttendeeAdapter(const TWAttendanceSessionParticipantV1 &participant);
    // A student of a polling session that ended: attending.
    explicit TWAttendanceSessionAttendeeAdapter(const TWPollingSessionAttendeeAdapter &attendee);
    // A student of a quizzing session that ended: attending.
    explicit TWAttendanceSessionAttendeeAdapter(const TWQuizzingSessionAttendeeAdapter &attendee);

    // Whether an attendance status counts as attending (exact, case-sensitive).
    static bool isAttendingStatus(const QString &status);

    QString userId() const { return m_userId; }
    QString nonRegisteredClickerId() const { return m_nonRegisteredClickerId; }
    QString name() const { return m_name; }
    QString firstName() const { return m_firstName; }
    QString lastName() const { return m_lastName; }
    bool isAttending() const { return m_isAttending; }

private:
    QString m_userId;
    QString m_nonRegisteredClickerId;
    QString m_name;
    QString m_firstName;
    QString m_lastName;
    bool m_isAttending = false;
};
