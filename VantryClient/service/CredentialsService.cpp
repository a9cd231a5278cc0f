/*
 * Passes reads and writes of the credentials on to the storage service, the only state held here.
 * Without a storage service, reads give null and writes do nothing.
 */
#include "service/CredentialsService.h"

#include "service/ServiceLog.h"

CredentialsService::CredentialsService(const VantryCredentialsPtr &credentials,
    const std::shared_ptr<CredentialStorageService> &credentialsStorageService)
    : m_storage(credentialsStorageService)
{
    // Needs m_storage, which the initialiser list has already set. Null credentials are refused by
    // the store, so an earlier login stays in place.
    setCredentials(credentials);
}

VantryCredentialsPtr CredentialsService::credentials() const
{
    if (!m_storage)
        return nullptr;
    VantryError error;
    VantryCredentialsPtr credentials = m_storage->loadLoginFromKeychain(&error);
    if (error)
        qCWarning(lcVantryService, "Failed to get credentials from keychain");
    return credentials;
}

void CredentialsService::setCredentials(const VantryCredentialsPtr &credentials)
{
    if (m_storage)
        m_storage->saveLoginCredentialsToKeychain(credentials);
}
