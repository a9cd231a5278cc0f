/*
 * Parses one attendance session, including its participants, from a JSON object. The participants
 * are built by their own class's parser, which is passed to the list reader as a function. The
 * counts and the elapsed time are stored as read and are not recomputed from the participants.
 */
#include "records/TWCourseAttendanceInfoV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;
using RecordConventions::keyFromConstant;

TWCourseAttendanceInfoV1Ptr TWCourseAttendanceInfoV1::attendanceInfo()
{
    return std::make_shared<TWCourseAttendanceInfoV1>();
}

TWCourseAttendanceInfoV1Ptr TWCourseAttendanceInfoV1::attendanceInfoFromDictionary(
    const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto info = attendanceInfo();
    info->m_active = d->value(keyFromConstant(kAttendanceInfoActive)).toBool();
    info->m_notCheckedInCount = d->value(keyFromConstant(kAttendanceInfoNotCheckedInCount)).toInt64();
    // Written out in place, as is "checkedInCount" below; a rename of either key has to be made
    // here and not in the header.
    info->m_identifier = RecordConventions::readIdentifier(d->value(u"id"_s));
    info->m_startDate
        = RecordConventions::readWholeSecondsDate(d->value(keyFromConstant(kAttendanceInfoStartDate)));
    info->m_participants = RecordConventions::readList<TWAttendanceSessionParticipantV1Ptr>(
        d->value(keyFromConstant(kAttendanceInfoParticipants)),
        TWAttendanceSessionParticipantV1::attendanceParticipantFromDictionary);
    info->m_timeElapsedMs = d->value(keyFromConstant(kAttendanceInfoTimeElapsedMs)).toDouble();
    info->m_checkedInCount = d->value(u"checkedInCount"_s).toInt64();
    info->m_notAttendingCount = d->value(keyFromConstant(kAttendanceInfoNotAttendingCount)).toInt64();
    return info;
}
