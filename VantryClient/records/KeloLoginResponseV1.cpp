/*
 * Copies the sign-in reply field by field into a new record, without testing for keys. The two
 * credential parts go through readIdentifier, and the rest through plain text or bool conversions.
 */
#include "records/KeloLoginResponseV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloLoginResponseV1Ptr KeloLoginResponseV1::loginResponse()
{
    return std::make_shared<KeloLoginResponseV1>();
}

KeloLoginResponseV1Ptr KeloLoginResponseV1::loginResponseFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto response = loginResponse();
    // Read as an optional id, so a reply without a usable one can be told apart from a successful
    // sign-in.
    response->m_userid = RecordConventions::readIdentifier(d->value(u"userid"_s));
    response->m_firstName = d->value(u"firstName"_s).toString();
    response->m_lastName = d->value(u"lastName"_s).toString();
    response->m_email = d->value(u"email"_s).toString();
    response->m_studentId = d->value(u"studentId"_s).toString();
    response->m_firstTimeUser = d->value(u"firstTimeUser"_s).toBool();
    response->m_instructorRemote = d->value(u"instructorRemote"_s).toString();
    response->m_remoteId = d->value(u"remoteId"_s).toString();
    // Read like userid and held as a VantryID, not as text.
    response->m_seckey = RecordConventions::readIdentifier(d->value(u"seckey"_s));
    return response;
}
