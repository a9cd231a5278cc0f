#pragma once
// Keeps each server's credentials in the credentials file: an XML property list whose top-level
// dictionary maps an API base address to the JSON text of that server's credentials.
//
// The file holds secret keys, so it is written readable and writable by its owner only, and
// atomically (a temporary file renamed over it), so a failed write never leaves half a file.

#include "core/VantryError.h"
#include "signing/VantryCredentials.h"

#include <QString>

// The domain of failures to read or write the credentials file; the code is the
// QFileDevice::FileError.
inline constexpr char kCredentialsFileErrorDomain[] = "QFileDevice";

class CredentialStorageService {
public:
    CredentialStorageService(const QString &instructorCredentialsPath, const QString &currentServerString);

    QString instructorCredentialsPath() const { return m_instructorCredentialsPath; }
    void setInstructorCredentialsPath(const QString &path) { m_instructorCredentialsPath = path; }
    // The key under which this server's credentials stand in the file.
    QString currentServerString() const { return m_currentServerString; }
    void setCurrentServerString(const QString &server) { m_currentServerString = server; }

    // The current server's credentials, or nothing: a missing or unreadable file, an entry that
    // is not text, or text that is not a JSON object with valid identifiers all read as nothing.
    // The file store never sets `error`.
    VantryCredentialsPtr loadLoginFromKeychain(VantryError *error = nullptr) const;
    // Writes the current server's entry and keeps every other entry of the file.
    VantryError saveLoginCredentialsToKeychain(const VantryCredentialsPtr &credentials) const;
    // Deletes the whole file, the entries of every server included.
    VantryError removeLoginCredentialsFromKeychain() const;

private:
    QString m_instructorCredentialsPath;
    QString m_currentServerString;
};
