/*
 * Builds a participant from a service dictionary, one key per field. Each field is assigned
 * whether or not its key is present, so for an absent key the result is what the conversion makes
 * of a missing value, not the default from the header.
 */
#include "records/KeloParticipantInfoV2.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloParticipantInfoV2Ptr KeloParticipantInfoV2::participant()
{
    return std::make_shared<KeloParticipantInfoV2>();
}

KeloParticipantInfoV2Ptr KeloParticipantInfoV2::participantFromDictionary(const JsonValue &dictionary)
{
    using RecordConventions::readWholeSecondsDate;
    // Gives an empty dictionary when the value is none, so the lookups below can dereference d
    // unchecked.
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto p = participant();
    p->m_userId = RecordConventions::readIdentifier(d->value(u"userId"_s));
    p->m_name = d->value(u"name"_s).toString();
    p->m_dateAdded = readWholeSecondsDate(d->value(u"dateAdded"_s));
    p->m_slot = d->value(u"slot"_s).toUInt64();
    p->m_dateUpdated = readWholeSecondsDate(d->value(u"dateUpdated"_s));
    p->m_assessmentSubmitted = d->value(u"assessmentSubmitted"_s).toBool();
    p->m_assessmentSubmittedDate = readWholeSecondsDate(d->value(u"assessmentSubmittedDate"_s));
    p->m_questionsAnswered = d->value(u"questionsAnswered"_s).toUInt64();
    p->m_questionPointer = d->value(u"questionPointer"_s).toUInt64();
    p->m_connected = d->value(u"connected"_s).toBool();
    return p;
}
