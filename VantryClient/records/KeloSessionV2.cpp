/*
 * Builds a session record from a dictionary with plain keys. It starts from a blank session and
 * assigns each field from its own key, without falling back from one key to another. Identifiers,
 * whole-second dates, texts, numbers and flags each go through their own converter, so the choice
 * of converter fixes how a field is read.
 */
#include "records/KeloSessionV2.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloSessionV2Ptr KeloSessionV2::session()
{
    return std::make_shared<KeloSessionV2>();
}

KeloSessionV2Ptr KeloSessionV2::sessionFromDictionary(const JsonValue &dictionary)
{
    using RecordConventions::readIdentifier;
    using RecordConventions::readWholeSecondsDate;
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto s = session();
    s->m_identifier = readIdentifier(d->value(u"id"_s));
    s->m_type = d->value(u"type"_s).toUInt64();
    s->m_alias = d->value(u"alias"_s).toString();
    s->m_userId = readIdentifier(d->value(u"userId"_s));
    s->m_courseId = readIdentifier(d->value(u"courseId"_s));
    // "name" and "sessionName" are separate entries; if one is missing it is not filled from the
    // other.
    s->m_name = d->value(u"name"_s).toString();
    s->m_sessionName = d->value(u"sessionName"_s).toString();
    s->m_endDate = readWholeSecondsDate(d->value(u"endDate"_s));
    s->m_dateUpdated = readWholeSecondsDate(d->value(u"dateUpdated"_s));
    s->m_scheduledStartDate = readWholeSecondsDate(d->value(u"scheduledStartDate"_s));
    s->m_scheduledEndDate = readWholeSecondsDate(d->value(u"scheduledEndDate"_s));
    // Read as unsigned to match the member, whereas the results record reads its question count as
    // a signed number.
    s->m_questionCount = d->value(u"questionCount"_s).toUInt64();
    s->m_defaultQuestionType = d->value(u"defaultQuestionType"_s).toUInt64();
    s->m_defaultPointsPerQuestion = d->value(u"defaultPointsPerQuestion"_s).toDouble();
    s->m_resultsViewable = d->value(u"resultsViewable"_s).toBool();
    s->m_active = d->value(u"active"_s).toBool();
    s->m_open = d->value(u"open"_s).toBool();
    s->m_ended = d->value(u"ended"_s).toBool();
    return s;
}
