#pragma once
// The signed-in instructor as the service knows them: a user id and the secret key that keys
// every request signature, with the names and the instructor remote id.

#include "core/JsonValue.h"
#include "core/VantryID.h"

#include <QString>

#include <memory>
#include <optional>

class VantryCredentials;
using VantryCredentialsPtr = std::shared_ptr<VantryCredentials>;

class VantryCredentials {
public:
    VantryCredentials(const VantryID &userID, const VantryID &secKey)
        : m_userID(userID)
        , m_secKey(secKey)
    {
    }
    static VantryCredentialsPtr vantryCredentialsWithUserID(const VantryID &userID, const VantryID &secKey);
    // From a parsed JSON object: nothing when the dictionary is absent or "userid" or "seckey"
    // is missing or not identifier text; the names and "instructorRemote" read as empty texts
    // when missing.
    static VantryCredentialsPtr vantryCredentialsFromDictionary(const JsonDictPtr &dictionary);

    VantryID userID() const { return m_userID; }
    VantryID secKey() const { return m_secKey; }

    // A name that was never set reads as an empty text; setting one, even to an empty text,
    // makes it present (see description()).
    QString firstName() const { return m_firstName.value_or(QString()); }
    void setFirstName(const QString &name) { m_firstName = name; }
    QString lastName() const { return m_lastName.value_or(QString()); }
    void setLastName(const QString &name) { m_lastName = name; }
    QString email() const { return m_email.value_or(QString()); }
    void setEmail(const QString &email) { m_email = email; }
    QString remoteID() const { return m_remoteID; }
    void setRemoteID(const QString &remoteID) { m_remoteID = remoteID; }

    // The JSON text stored in the credentials file: the five-key form when the three names are
    // all present, else the two-key form. The remote id is not part of it.
    QString description() const;

private:
    VantryID m_userID;
    VantryID m_secKey;
    std::optional<QString> m_firstName;
    std::optional<QString> m_lastName;
    std::optional<QString> m_email;
    QString m_remoteID;
};
