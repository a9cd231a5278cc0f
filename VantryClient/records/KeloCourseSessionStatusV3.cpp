/*
 * Reads a session status from the service's JSON into a record that starts from the class
 * defaults. Apart from the submission date, each field is assigned without testing for its key, so
 * the conversion's result replaces the default.
 */
#include "records/KeloCourseSessionStatusV3.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloCourseSessionStatusV3Ptr KeloCourseSessionStatusV3::courseSessionStatus()
{
    return std::make_shared<KeloCourseSessionStatusV3>();
}

KeloCourseSessionStatusV3Ptr KeloCourseSessionStatusV3::courseSessionStatusFromDictionary(
    const JsonValue &dictionary)
{
    using RecordConventions::readIdentifier;
    using RecordConventions::readWholeSecondsDate;
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto status = courseSessionStatus();
    status->m_courseId = readIdentifier(d->value(u"courseId"_s));
    status->m_sessionId = readIdentifier(d->value(u"sessionId"_s));
    status->m_type = d->value(u"type"_s).toUInt64();
    // Parsed only when there is a value; otherwise the date stays unset, as it is in a new record.
    if (const JsonValue date = d->value(u"assessmentSubmittedDate"_s); !date.isNothing())
        status->m_assessmentSubmittedDate = readWholeSecondsDate(date);
    status->m_active = d->value(u"active"_s).toBool();
    status->m_open = d->value(u"open"_s).toBool();
    status->m_ended = d->value(u"ended"_s).toBool();
    status->m_sessionName = d->value(u"sessionName"_s).toString();
    // Not tested first, so whatever readWholeSecondsDate makes of a missing date ends up in the
    // field.
    status->m_dateAdded = readWholeSecondsDate(d->value(u"dateAdded"_s));
    return status;
}
