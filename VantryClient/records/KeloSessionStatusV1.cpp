/*
 * Reads a session's status from a dictionary whose keys are spelled out at each lookup. The maker
 * supplies a blank record and the reader then assigns each field in turn, with no test for whether
 * its key is there.
 */
#include "records/KeloSessionStatusV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloSessionStatusV1Ptr KeloSessionStatusV1::sessionStatus()
{
    return std::make_shared<KeloSessionStatusV1>();
}

KeloSessionStatusV1Ptr KeloSessionStatusV1::sessionStatusFromDictionary(const JsonValue &dictionary)
{
    using RecordConventions::readWholeSecondsDate;
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto status = sessionStatus();
    status->m_sessionId = RecordConventions::readIdentifier(d->value(u"sessionId"_s));
    status->m_type = d->value(u"type"_s).toInt64();
    status->m_createDate = readWholeSecondsDate(d->value(u"createDate"_s));
    status->m_startDate = readWholeSecondsDate(d->value(u"startDate"_s));
    status->m_endDate = readWholeSecondsDate(d->value(u"endDate"_s));
    // Both times are read separately as unsigned numbers; neither is derived from the other or
    // from the dates.
    status->m_timeRemainingMs = d->value(u"timeRemainingMs"_s).toUInt64();
    status->m_timeElapsedMs = d->value(u"timeElapsedMs"_s).toUInt64();
    status->m_active = d->value(u"active"_s).toBool();
    status->m_open = d->value(u"open"_s).toBool();
    // The key here is "end", whereas KeloSessionV2 reads "ended".
    status->m_end = d->value(u"end"_s).toBool();
    return status;
}
