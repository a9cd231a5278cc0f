/*
 * Builds a profile from a service dictionary, with the identifiers, the date and the clicker list
 * going through the shared record readers and the rest converted in place. A value that is no
 * dictionary is read as an empty one, so the caller gets a profile in that case too.
 */
#include "records/KeloProfileV2.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloProfileV2Ptr KeloProfileV2::profile()
{
    return std::make_shared<KeloProfileV2>();
}

KeloProfileV2Ptr KeloProfileV2::profileFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto profile = KeloProfileV2::profile();
    profile->m_userid = RecordConventions::readIdentifier(d->value(u"userid"_s));
    profile->m_dateAdded = RecordConventions::readWholeSecondsDate(d->value(u"dateAdded"_s));
    profile->m_firstName = d->value(u"firstName"_s).toString();
    profile->m_lastName = d->value(u"lastName"_s).toString();
    profile->m_email = d->value(u"email"_s).toString();
    // Goes through a local because an absent key converts to null text, which must become empty
    // text here: a missing name ends up as "", while "Elm College" is stored unchanged.
    const QString institutionName = d->value(u"institutionName"_s).toString();
    profile->m_institutionName = institutionName.isNull() ? u""_s : institutionName;
    profile->m_institutionId = d->value(u"institutionId"_s);
    profile->m_studentId = d->value(u"studentId"_s).toString();
    profile->m_instructorRemote = d->value(u"instructorRemote"_s).toString();
    profile->m_seckey = RecordConventions::readIdentifier(d->value(u"seckey"_s));
    profile->m_courseCount = d->value(u"courseCount"_s).toInt64();
    profile->m_registeredClickers = RecordConventions::readList<KeloClickerPtr>(
        d->value(u"registeredClickers"_s), KeloClicker::keloClickerFromDictionary);
    return profile;
}
