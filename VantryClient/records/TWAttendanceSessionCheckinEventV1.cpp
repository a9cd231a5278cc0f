/*
 * Creates check-in events, blank or from a JSON object. The lookup keys come from the header's
 * constants through keyFromConstant(), so a key is changed there and not in the parser. The two
 * ids and the date go through shared readers, while the names and the status are taken as strings.
 */
#include "records/TWAttendanceSessionCheckinEventV1.h"

#include "core/RecordConventions.h"

using RecordConventions::keyFromConstant;

TWAttendanceSessionCheckinEventV1Ptr TWAttendanceSessionCheckinEventV1::attendanceSessionCheckinEvent()
{
    return std::make_shared<TWAttendanceSessionCheckinEventV1>();
}

TWAttendanceSessionCheckinEventV1Ptr
TWAttendanceSessionCheckinEventV1::attendanceSessionCheckinEventFromDictionary(const JsonValue &dictionary)
{
    // The reads below dereference d without a test, so they rely on getting a dictionary here
    // whatever the input was.
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto event = attendanceSessionCheckinEvent();
    event->m_attendanceId = RecordConventions::readIdentifier(
        d->value(keyFromConstant(kAttendanceSessionCheckinEventAttendanceId)));
    event->m_attendanceStatus
        = d->value(keyFromConstant(kAttendanceSessionCheckinEventAttendanceStatus)).toString();
    event->m_checkInDate = RecordConventions::readWholeSecondsDate(
        d->value(keyFromConstant(kAttendanceSessionCheckinEventCheckInDate)));
    event->m_firstName = d->value(keyFromConstant(kAttendanceSessionCheckinEventFirstName)).toString();
    event->m_lastName = d->value(keyFromConstant(kAttendanceSessionCheckinEventLastName)).toString();
    event->m_userId
        = RecordConventions::readIdentifier(d->value(keyFromConstant(kAttendanceSessionCheckinEventUserId)));
    return event;
}
