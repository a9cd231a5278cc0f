/*
 * Holds what the service returns about the signed-in user: identity, clicker and impersonation
 * state. The constructor reads the dictionary in one pass, the getters hand out the stored fields
 * and the setters replace them one at a time. No field is checked against another, so keeping them
 * consistent is left to whoever sets them.
 */
#pragma once
// The service's reply to the sign-in with a web-launch token.

#include "core/JsonValue.h"

#include <memory>
#include <optional>

class KeloAutoLoginResponse;
using KeloAutoLoginResponsePtr = std::shared_ptr<KeloAutoLoginResponse>;

class KeloAutoLoginResponse {
public:
    // No dictionary leaves every field unset.
    explicit KeloAutoLoginResponse(const JsonValue &dictionary = JsonValue());

    // Refers to this object's own field: it shows later changes by the setter and must not outlive
    // the response. The other getters that return const references behave alike.
    const std::optional<VantryID> &userid() const { return m_userid; }
    void setUserid(const std::optional<VantryID> &userid) { m_userid = userid; }
    const std::optional<VantryID> &seckey() const { return m_seckey; }
    void setSeckey(const std::optional<VantryID> &seckey) { m_seckey = seckey; }
    const QString &firstName() const { return m_firstName; }
    void setFirstName(const QString &firstName) { m_firstName = firstName; }
    const QString &lastName() const { return m_lastName; }
    void setLastName(const QString &lastName) { m_lastName = lastName; }
    const QString &email() const { return m_email; }
    void setEmail(const QString &email) { m_email = email; }
    const QString &studentId() const { return m_studentId; }
    void setStudentId(const QString &studentId) { m_studentId = studentId; }
    bool firstTimeUser() const { return m_firstTimeUser; }
    void setFirstTimeUser(bool firstTimeUser) { m_firstTimeUser = firstTimeUser; }
    const QString &instructorRemote() const { return m_instructorRemote; }
    void setInstructorRemote(const QString &instructorRemote) { m_instructorRemote = instructorRemote; }
    const QString &clickerId() const { return m_clickerId; }
    void setClickerId(const QString &clickerId) { m_clickerId = clickerId; }
    // Independent of the expiration date: true can come with no date, when the reply lacks that
    // key.
    bool impersonating() const { return m_impersonating; }
    void setImpersonating(bool impersonating) { m_impersonating = impersonating; }
    // Empty unless the reply had the key or the setter supplied a date, so test it before
    // dereferencing.
    const std::optional<VantryDate> &impersonationExpirationDate() const
    {
        return m_impersonationExpirationDate;
    }
    void setImpersonationExpirationDate(const std::optional<VantryDate> &impersonationExpirationDate)
    {
        m_impersonationExpirationDate = impersonationExpirationDate;
    }

private:
    // Starts as an empty optional, unlike the identifier in CourseBlockingUser, which starts as a
    // null VantryID.
    std::optional<VantryID> m_userid;
    std::optional<VantryID> m_seckey;
    QString m_firstName;
    QString m_lastName;
    QString m_email;
    QString m_studentId;
    bool m_firstTimeUser = false;
    QString m_instructorRemote;
    QString m_clickerId;
    bool m_impersonating = false;
    std::optional<VantryDate> m_impersonationExpirationDate;
};
