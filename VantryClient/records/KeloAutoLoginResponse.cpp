/*
 * Fills a sign-in reply from the service's dictionary inside the constructor, so no separate
 * reading step is needed once the object exists.
 */
#include "records/KeloAutoLoginResponse.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloAutoLoginResponse::KeloAutoLoginResponse(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    // The key is "userid" in lower case here, while other records read "userId".
    m_userid = RecordConventions::readIdentifier(d->value(u"userid"_s));
    m_seckey = RecordConventions::readIdentifier(d->value(u"seckey"_s));
    m_firstName = d->value(u"firstName"_s).toString();
    m_lastName = d->value(u"lastName"_s).toString();
    m_email = d->value(u"email"_s).toString();
    m_studentId = d->value(u"studentId"_s).toString();
    m_firstTimeUser = d->value(u"firstTimeUser"_s).toBool();
    m_instructorRemote = d->value(u"instructorRemote"_s).toString();
    m_clickerId = d->value(u"clickerId"_s).toString();
    m_impersonating = d->value(u"impersonating"_s).toBool();
    // The only key tested for presence: a reply without it leaves the date unset instead of
    // passing an absent value to the converter.
    if (d->contains(u"impersonationExpirationDate"_s))
        m_impersonationExpirationDate
            = RecordConventions::readWholeSecondsDate(d->value(u"impersonationExpirationDate"_s));
}
