/*
 * Fills a past session from one dictionary of the session history. The reader starts from a
 * default record and overwrites it field by field, so an unset end date is simply one that was
 * never assigned.
 */
#include "records/PastSessionV3.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

PastSessionV3Ptr PastSessionV3::pastSession()
{
    return std::make_shared<PastSessionV3>();
}

PastSessionV3Ptr PastSessionV3::pastSessionFromDictionary(const JsonValue &dictionary)
{
    using RecordConventions::readIdentifier;
    using RecordConventions::readWholeSecondsDate;
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto s = pastSession();
    s->m_identifier = readIdentifier(d->value(u"id"_s));
    s->m_courseId = readIdentifier(d->value(u"courseId"_s));
    s->m_type = d->value(u"type"_s).toUInt64();
    s->m_sessionName = d->value(u"sessionName"_s).toString();
    s->m_questionCount = d->value(u"questionCount"_s).toUInt64();
    s->m_questionGradedCount = d->value(u"questionGradedCount"_s).toUInt64();
    s->m_dateAdded = readWholeSecondsDate(d->value(u"dateAdded"_s));
    // The check is needed because `readWholeSecondsDate` always returns a date: a missing value
    // would read as 0 milliseconds, that is 1970, and the session would look ended.
    if (const JsonValue endDate = d->value(u"endDate"_s); !endDate.isNothing())
        s->m_endDate = readWholeSecondsDate(endDate);
    s->m_resultsViewable = d->value(u"resultsViewable"_s).toBool();
    s->m_questionScreenshotsViewable = d->value(u"questionScreenshotsViewable"_s).toBool();
    return s;
}
