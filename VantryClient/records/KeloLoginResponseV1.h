/*
 * Carries what the service returns about the user who signed in: the two credential parts, the
 * profile texts and the first-time flag. The record only stores these values and does not itself
 * judge whether the sign-in succeeded, so a caller has to look at the optional ids.
 */
#pragma once
// The service's reply to a sign-in with e-mail and password.

#include "core/JsonValue.h"

#include <memory>
#include <optional>

class KeloLoginResponseV1;
using KeloLoginResponseV1Ptr = std::shared_ptr<KeloLoginResponseV1>;

// Handed around by shared pointer, so a setter called by one holder is seen by the others.
class KeloLoginResponseV1 {
public:
    static KeloLoginResponseV1Ptr loginResponse();
    // Every key is untested: an absent key leaves its field unset.
    static KeloLoginResponseV1Ptr loginResponseFromDictionary(const JsonValue &dictionary);

    // With `seckey`, what the signed-in credentials are made of.
    const std::optional<VantryID> &userid() const { return m_userid; }
    // An empty optional is accepted and leaves the record without a user id.
    void setUserid(const std::optional<VantryID> &userid) { m_userid = userid; }
    const QString &firstName() const { return m_firstName; }
    void setFirstName(const QString &firstName) { m_firstName = firstName; }
    const QString &lastName() const { return m_lastName; }
    void setLastName(const QString &lastName) { m_lastName = lastName; }
    const QString &email() const { return m_email; }
    void setEmail(const QString &email) { m_email = email; }
    // Text, and separate from userid: this one is not part of the credentials and must not be used
    // in its place.
    const QString &studentId() const { return m_studentId; }
    void setStudentId(const QString &studentId) { m_studentId = studentId; }
    bool firstTimeUser() const { return m_firstTimeUser; }
    void setFirstTimeUser(bool firstTimeUser) { m_firstTimeUser = firstTimeUser; }
    const QString &instructorRemote() const { return m_instructorRemote; }
    void setInstructorRemote(const QString &instructorRemote) { m_instructorRemote = instructorRemote; }
    const QString &remoteId() const { return m_remoteId; }
    void setRemoteId(const QString &remoteId) { m_remoteId = remoteId; }
    // Test both this and userid() before building credentials, since either can be missing
    // independently of the other.
    const std::optional<VantryID> &seckey() const { return m_seckey; }
    void setSeckey(const std::optional<VantryID> &seckey) { m_seckey = seckey; }

private:
    std::optional<VantryID> m_userid;
    QString m_firstName;
    QString m_lastName;
    QString m_email;
    QString m_studentId;
    // The other members start out empty by their own type; a bool has no such state, so its start
    // value is written out.
    bool m_firstTimeUser = false;
    QString m_instructorRemote;
    QString m_remoteId;
    std::optional<VantryID> m_seckey;
};
