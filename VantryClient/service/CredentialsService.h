#pragma once
// The signer's, the session socket's and the application's one way to the current credentials.
// They are never kept in memory: every read asks the store, which reads the file afresh, so a
// credentials file removed at sign-out stops the signing at once.

#include "service/CredentialStorageService.h"
#include "signing/VantryCredentials.h"

#include <memory>

class CredentialsService {
public:
    // Saves the given credentials into the store at once.
    CredentialsService(const VantryCredentialsPtr &credentials,
        const std::shared_ptr<CredentialStorageService> &credentialsStorageService);

    std::shared_ptr<CredentialStorageService> credentialStorageService() const { return m_storage; }
    void setCredentialStorageService(const std::shared_ptr<CredentialStorageService> &storage)
    {
        m_storage = storage;
    }

    // Nothing when none are stored.
    VantryCredentialsPtr credentials() const;
    void setCredentials(const VantryCredentialsPtr &credentials);

private:
    std::shared_ptr<CredentialStorageService> m_storage;
};
