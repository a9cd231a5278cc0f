/*
 * Turns an attendance record, a polling attendee or a quizzing attendee into the same row data.
 * Only the record's status is tested; attendees of a live session count as attending.
 */
#include "session/attendees/TWAttendanceSessionAttendeeAdapter.h"

#include "live/AttendeeNames.h"

// A clicker id wins over the names: "1A2B3C4D" becomes the display name even if a first or last
// name is set. A null user id becomes an empty string.
TWAttendanceSessionAttendeeAdapter::TWAttendanceSessionAttendeeAdapter(
    const TWAttendanceSessionParticipantV1 &participant)
    : m_userId(participant.userId() ? participant.userId()->toString() : QStringLiteral(""))
    , m_nonRegisteredClickerId(participant.nonRegisteredClickerId())
    , m_name(participant.nonRegisteredClickerId().isEmpty()
              ? AttendeeNames::displayName(participant.firstName(), participant.lastName())
              : participant.nonRegisteredClickerId())
    , m_firstName(participant.firstName())
    , m_lastName(participant.lastName())
    , m_isAttending(isAttendingStatus(participant.attendanceStatus()))
{
}

TWAttendanceSessionAttendeeAdapter::TWAttendanceSessionAttendeeAdapter(
    const TWPollingSessionAttendeeAdapter &attendee)
    : m_userId(attendee.userId())
    , m_name(attendee.name())
    , m_firstName(attendee.firstName())
    , m_lastName(attendee.lastName())
    , m_isAttending(true)
{
}

// The quiz's own name is kept only when both name parts are empty; a single part is enough to
// rebuild it.
TWAttendanceSessionAttendeeAdapter::TWAttendanceSessionAttendeeAdapter(
    const TWQuizzingSessionAttendeeAdapter &attendee)
    : m_userId(attendee.userId())
    , m_name(attendee.lastName().isEmpty() && attendee.firstName().isEmpty()
              ? attendee.name()
              : AttendeeNames::displayName(attendee.firstName(), attendee.lastName()))
    , m_firstName(attendee.firstName())
    , m_lastName(attendee.lastName())
    , m_isAttending(true)
{
}

bool TWAttendanceSessionAttendeeAdapter::isAttendingStatus(const QString &status)
{
    // The match is exact and case-sensitive; a status not in the list counts as not attending.
    for (const char *attending : kAttendingStatuses) {
        if (status == QLatin1String(attending))
            return true;
    }
    return false;
}
