/*
 * Converts the reply to an update check between a dictionary and its fields. The constructor
 * overwrites a default only when the key is there, so an empty dictionary leaves the texts null,
 * the comparison at 0 and optional at false. toDictionary builds a new dictionary under the same
 * key names, which are written out in both places and must be changed together.
 */
#include "records/KeloUpdateCheckResponseV2.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The test is for the key, not for its value, so a key that holds nothing still replaces the
// field. The function of the same name in KeloStudentCourseV2.cpp tests the value instead.
void readText(const JsonDict &d, const QString &key, QString &field)
{
    if (d.contains(key))
        field = d.value(key).toString();
}

} // namespace

KeloUpdateCheckResponseV2::KeloUpdateCheckResponseV2(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    readText(*d, u"platform"_s, m_platform);
    readText(*d, u"version"_s, m_version);
    if (d->contains(u"versionCompare"_s))
        m_versionCompare = d->value(u"versionCompare"_s).toInt64();
    if (d->contains(u"optional"_s))
        m_optional = d->value(u"optional"_s).toBool();
    readText(*d, u"notesURL"_s, m_notesURL);
    readText(*d, u"downloadURL"_s, m_downloadURL);
    readText(*d, u"directDownloadURL"_s, m_directDownloadURL);
    // Goes with directDownloadURL: the digest describes that download, so the two must come from
    // the same reply.
    readText(*d, u"directDownloadSHA256"_s, m_directDownloadSHA256);
    readText(*d, u"keloWinLauncherURL"_s, m_keloWinLauncherURL);
    readText(*d, u"keloWinLauncherHash"_s, m_keloWinLauncherHash);
}

JsonDictPtr KeloUpdateCheckResponseV2::toDictionary() const
{
    auto d = JsonDict::create();
    d->insert(u"platform"_s, RecordConventions::writeText(m_platform));
    d->insert(u"version"_s, RecordConventions::writeText(m_version));
    // Inserted as plain values, with no state for "not set": a reply that lacked both keys is
    // written back with 0 and false.
    d->insert(u"versionCompare"_s, m_versionCompare);
    d->insert(u"optional"_s, m_optional);
    d->insert(u"notesURL"_s, RecordConventions::writeText(m_notesURL));
    d->insert(u"downloadURL"_s, RecordConventions::writeText(m_downloadURL));
    d->insert(u"directDownloadURL"_s, RecordConventions::writeText(m_directDownloadURL));
    d->insert(u"directDownloadSHA256"_s, RecordConventions::writeText(m_directDownloadSHA256));
    d->insert(u"keloWinLauncherURL"_s, RecordConventions::writeText(m_keloWinLauncherURL));
    d->insert(u"keloWinLauncherHash"_s, RecordConventions::writeText(m_keloWinLauncherHash));
    return d;
}
