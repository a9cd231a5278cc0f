/*
 * Reads the two identifiers of a token sign-in from a JSON dictionary and writes them back under
 * the same keys. An identifier left unset on reading stays unset through the round trip.
 */
#include "records/LtiTokenAutoLoginResponse.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

LtiTokenAutoLoginResponse::LtiTokenAutoLoginResponse(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    if (d->contains(u"userId"_s))
        m_userId = RecordConventions::readIdentifier(d->value(u"userId"_s));
    if (d->contains(u"impersonatorUserId"_s))
        m_impersonatorUserId = RecordConventions::readIdentifier(d->value(u"impersonatorUserId"_s));
}

JsonDictPtr LtiTokenAutoLoginResponse::toDictionary() const
{
    auto d = JsonDict::create();
    // `writeIdentifier` turns an unset identifier into an empty JsonValue, so no placeholder id is
    // made up here.
    d->insert(u"userId"_s, RecordConventions::writeIdentifier(m_userId));
    d->insert(u"impersonatorUserId"_s, RecordConventions::writeIdentifier(m_impersonatorUserId));
    return d;
}
