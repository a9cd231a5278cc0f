/*
 * Builds a join event either from defaults or from a pushed dictionary laid over those defaults.
 */
#include "records/ParticipantJoinEvent.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

ParticipantJoinEvent::ParticipantJoinEvent()
    : m_name(u""_s)
    , m_userId(VantryID::randomVantryID())
{
}

ParticipantJoinEvent::ParticipantJoinEvent(const JsonValue &dictionary)
    : ParticipantJoinEvent()
{
    const JsonDictPtr d = dictionary.toDictionary();
    // Without a dictionary the delegated constructor's empty name and random user id stay in
    // place.
    if (!d)
        return;
    m_name = d->value(u"name"_s).toString();
    m_userId = RecordConventions::readIdentifier(d->value(u"userId"_s));
}
