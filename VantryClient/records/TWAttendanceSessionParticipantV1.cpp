/*
 * Builds session participants from two sources, a JSON object or a check-in event. Both paths
 * begin with a blank participant and differ in how much they fill: the JSON path sets all six
 * fields, the event path only four. Code that receives a participant therefore cannot count on a
 * check-in date.
 */
#include "records/TWAttendanceSessionParticipantV1.h"

#include "core/RecordConventions.h"

using RecordConventions::keyFromConstant;

TWAttendanceSessionParticipantV1Ptr TWAttendanceSessionParticipantV1::attendanceSessionParticipant()
{
    return std::make_shared<TWAttendanceSessionParticipantV1>();
}

TWAttendanceSessionParticipantV1Ptr TWAttendanceSessionParticipantV1::attendanceParticipantFromDictionary(
    const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto participant = attendanceSessionParticipant();
    participant->m_nonRegisteredClickerId
        = d->value(keyFromConstant(kAttendanceSessionParticipantNonRegisteredClickerId)).toString();
    participant->m_firstName = d->value(keyFromConstant(kAttendanceSessionParticipantFirstName)).toString();
    participant->m_lastName = d->value(keyFromConstant(kAttendanceSessionParticipantLastName)).toString();
    participant->m_userId
        = RecordConventions::readIdentifier(d->value(keyFromConstant(kAttendanceSessionParticipantUserId)));
    participant->m_attendanceStatus
        = d->value(keyFromConstant(kAttendanceSessionParticipantAttendanceStatus)).toString();
    // Under the check-in event's key, which names the same "checkInDate".
    participant->m_checkInDate = RecordConventions::readWholeSecondsDate(
        d->value(keyFromConstant(kAttendanceSessionCheckinEventCheckInDate)));
    return participant;
}

TWAttendanceSessionParticipantV1Ptr
TWAttendanceSessionParticipantV1::attendanceParticipantFromAttendanceSessionCheckinEvent(
    const TWAttendanceSessionCheckinEventV1Ptr &event)
{
    auto participant = attendanceSessionParticipant();
    // A null event still yields a participant, though a blank one, so the result is non-null
    // either way.
    if (!event)
        return participant;
    // The values are copied, so later changes to the event do not reach the participant. The
    // event's attendance id is dropped, as a participant has no field for it.
    participant->m_firstName = event->firstName();
    participant->m_lastName = event->lastName();
    participant->m_userId = event->userId();
    participant->m_attendanceStatus = event->attendanceStatus();
    return participant;
}
