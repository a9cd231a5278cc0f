/*
 * Loads, saves and deletes logins in a property list file; despite the method names, no system
 * keychain is used. Saving stores the text of the credentials' description() under the current
 * server's key, and loading parses that text as JSON, so the two must stay in step. No file
 * content is kept between calls.
 */
#include "service/CredentialStorageService.h"

#include "core/PrivateFiles.h"
#include "core/VantryJSON.h"
#include "plist/PropertyList.h"
#include "service/ServiceLog.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace {

VantryError fileError(QFileDevice::FileError code, const QString &message)
{
    return VantryError(QString::fromLatin1(kCredentialsFileErrorDomain), code, message);
}

} // namespace

CredentialStorageService::CredentialStorageService(
    const QString &instructorCredentialsPath, const QString &currentServerString)
    : m_instructorCredentialsPath(instructorCredentialsPath)
    , m_currentServerString(currentServerString)
{
}

VantryCredentialsPtr CredentialStorageService::loadLoginFromKeychain(VantryError *) const
{
    const PlistPtr dictionary = PropertyList::readDictionary(m_instructorCredentialsPath);
    if (!dictionary)
        return nullptr;
    // The node still belongs to the dictionary: it must not be freed here and is valid only while
    // the dictionary lives.
    plist_t entry = plist_dict_get_item(dictionary.get(), m_currentServerString.toUtf8().constData());
    if (!entry || plist_get_node_type(entry) != PLIST_STRING)
        return nullptr;
    uint64_t length = 0;
    // Points into the node's own buffer; the QByteArray below makes a copy of it, using the length
    // given.
    const char *text = plist_get_string_ptr(entry, &length);
    if (!text)
        return nullptr;
    const JsonValue object = VantryJSON::loadFromJSON(QByteArray(text, qsizetype(length)));
    return VantryCredentials::vantryCredentialsFromDictionary(object.toDictionary());
}

VantryError CredentialStorageService::saveLoginCredentialsToKeychain(
    const VantryCredentialsPtr &credentials) const
{
    qCDebug(lcVantryService, "Credentials filepath %s", qUtf8Printable(m_instructorCredentialsPath));
    VantryError error;
    // Checked before the file is touched, so saving null credentials reports an error and leaves
    // the stored login as it was.
    if (!credentials) {
        error = fileError(QFileDevice::WriteError, QStringLiteral("There are no credentials to save."));
        qCWarning(lcVantryService, "Could not save credentials to cache because of error: %s",
            qUtf8Printable(error.localizedDescription()));
        return error;
    }

    PlistPtr dictionary = PropertyList::readDictionary(m_instructorCredentialsPath);
    // Nothing could be read, as before the first save, so the entry goes into a new dictionary.
    if (!dictionary)
        dictionary.reset(plist_new_dict());
    // The dictionary takes ownership of the new string node and replaces an entry already under
    // this key, so the node is not freed separately.
    plist_dict_set_item(dictionary.get(), m_currentServerString.toUtf8().constData(),
        plist_new_string(credentials->description().toUtf8().constData()));

    const QByteArray bytes = PropertyList::toXml(dictionary.get());

    // Owner only before the secret goes in (a file left more open by an older writer is replaced by one that
    // is not), its folder too; a full disk keeps the credentials saved before.
    QString reason;
    // Without this check, a failed serialisation would go on to replace the stored entries with an
    // empty file.
    if (bytes.isEmpty()) {
        error
            = fileError(QFileDevice::WriteError, QStringLiteral("The credentials could not be serialised."));
    } else if (!PrivateFiles::write(m_instructorCredentialsPath, bytes, &reason)) {
        error = fileError(QFileDevice::WriteError, reason);
    }
    if (error) {
        qCWarning(lcVantryService, "Could not save credentials to cache because of error: %s",
            qUtf8Printable(error.localizedDescription()));
    }
    return error;
}

VantryError CredentialStorageService::removeLoginCredentialsFromKeychain() const
{
    QFile file(m_instructorCredentialsPath);
    // A file that is already gone counts as success, so removing the credentials twice does no
    // harm.
    if (!file.exists())
        return {};
    if (file.remove())
        return {};
    const VantryError error = fileError(file.error(), file.errorString());
    qCWarning(lcVantryService, "Error: %s", qUtf8Printable(error.localizedDescription()));
    return error;
}
