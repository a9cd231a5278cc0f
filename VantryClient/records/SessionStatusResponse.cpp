/*
 * Fills a session status from a reply dictionary. Flags, numbers and the session id are read
 * directly, while the three dates go through a helper that keeps a missing date apart from a real
 * one.
 */
#include "records/SessionStatusResponse.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Guards the date conversion, which would otherwise turn a missing value into 1970. For example, a
// value of 0 gives a date in 1970, but no value gives no date.
std::optional<VantryDate> readDateIfPresent(const JsonValue &value)
{
    if (value.isNothing())
        return std::nullopt;
    return RecordConventions::readWholeSecondsDate(value);
}

} // namespace

SessionStatusResponsePtr SessionStatusResponse::sessionStatusResponse()
{
    return std::make_shared<SessionStatusResponse>();
}

SessionStatusResponsePtr SessionStatusResponse::SessionStatusResponseFromDictionary(
    const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto status = sessionStatusResponse();
    status->m_active = d->value(u"active"_s).toBool();
    status->m_open = d->value(u"open"_s).toBool();
    status->m_end = d->value(u"end"_s).toBool();
    status->m_facilitatorConnected = d->value(u"facilitatorConnected"_s).toBool();
    status->m_type = d->value(u"type"_s).toInt32();
    status->m_timeElapsedMs = d->value(u"timeElapsedMs"_s).toInt64();
    status->m_timeRemainingMs = d->value(u"timeRemainingMs"_s).toInt64();
    status->m_sessionId = d->value(u"sessionId"_s).toString();
    status->m_createDate = readDateIfPresent(d->value(u"createDate"_s));
    status->m_startDate = readDateIfPresent(d->value(u"startDate"_s));
    status->m_endDate = readDateIfPresent(d->value(u"endDate"_s));
    return status;
}
