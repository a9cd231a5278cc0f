/*
 * Reads one activity of a student from a dictionary into a new record. The start date is converted
 * without a check, whereas the end and participation dates are assigned only when a value is
 * present.
 */
#include "records/StudentActivityParticipationDetailsItemV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

StudentActivityParticipationDetailsItemV1Ptr
StudentActivityParticipationDetailsItemV1::studentActivityParticipationDetailsItem()
{
    return std::make_shared<StudentActivityParticipationDetailsItemV1>();
}

StudentActivityParticipationDetailsItemV1Ptr StudentActivityParticipationDetailsItemV1::dataFromDictionary(
    const JsonValue &dictionary)
{
    using RecordConventions::readWholeSecondsDate;
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto item = studentActivityParticipationDetailsItem();
    item->m_sessionName = d->value(u"sessionName"_s).toString();
    item->m_sessionId = d->value(u"sessionId"_s).toString();
    item->m_sessionDisplayType = d->value(u"sessionDisplayType"_s).toString();
    // Always leaves the start date set, even if the key is missing, so a caller cannot detect a
    // missing start date by testing for an unset value.
    item->m_startDate = readWholeSecondsDate(d->value(u"startDate"_s));
    // The tree never holds a JSON null, so a null date arrives as a missing key.
    if (const JsonValue endDate = d->value(u"endDate"_s); !endDate.isNothing())
        item->m_endDate = readWholeSecondsDate(endDate);
    // A student without a participation date keeps the field unset instead of getting a 1970 date.
    if (const JsonValue date = d->value(u"participationDate"_s); !date.isNothing())
        item->m_participationDate = readWholeSecondsDate(date);
    item->m_participated = d->value(u"participated"_s).toBool();
    item->m_joinable = d->value(u"joinable"_s).toBool();
    return item;
}
