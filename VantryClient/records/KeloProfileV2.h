/*
 * Holds the profile's fields and hands out all but courseCount by const reference. Such a
 * reference lives only as long as the profile and shows the new value after a setter call, so code
 * that needs the old value takes a copy first. Setters store their argument without checking it
 * and leave the other fields alone.
 */
#pragma once
// The signed-in instructor's profile.

#include "core/JsonValue.h"
#include "records/KeloClicker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class KeloProfileV2;
using KeloProfileV2Ptr = std::shared_ptr<KeloProfileV2>;

class KeloProfileV2 {
public:
    static KeloProfileV2Ptr profile();
    // The names, e-mail, student id and remote are set whether or not their keys are present, so
    // an absent key leaves them unset; only an absent "institutionName" gives the empty text.
    static KeloProfileV2Ptr profileFromDictionary(const JsonValue &dictionary);

    const std::optional<VantryID> &userid() const { return m_userid; }
    void setUserid(const std::optional<VantryID> &userid) { m_userid = userid; }
    const std::optional<VantryDate> &dateAdded() const { return m_dateAdded; }
    void setDateAdded(const std::optional<VantryDate> &dateAdded) { m_dateAdded = dateAdded; }
    const QString &firstName() const { return m_firstName; }
    void setFirstName(const QString &firstName) { m_firstName = firstName; }
    const QString &lastName() const { return m_lastName; }
    void setLastName(const QString &lastName) { m_lastName = lastName; }
    const QString &email() const { return m_email; }
    void setEmail(const QString &email) { m_email = email; }
    const QString &institutionName() const { return m_institutionName; }
    void setInstitutionName(const QString &institutionName) { m_institutionName = institutionName; }
    // The institution's id as the service sent it (text), also when it is no valid identifier.
    const JsonValue &institutionId() const { return m_institutionId; }
    // Takes any JSON value as it is; code that needs an identifier has to convert the value and
    // handle failure itself.
    void setInstitutionId(const JsonValue &institutionId) { m_institutionId = institutionId; }
    const QString &studentId() const { return m_studentId; }
    void setStudentId(const QString &studentId) { m_studentId = studentId; }
    const QString &instructorRemote() const { return m_instructorRemote; }
    void setInstructorRemote(const QString &instructorRemote) { m_instructorRemote = instructorRemote; }
    const std::optional<VantryID> &seckey() const { return m_seckey; }
    void setSeckey(const std::optional<VantryID> &seckey) { m_seckey = seckey; }
    int64_t courseCount() const { return m_courseCount; }
    // Independent of the rest of the profile, and signed, so the type does not rule out a negative
    // count.
    void setCourseCount(int64_t courseCount) { m_courseCount = courseCount; }
    const std::vector<KeloClickerPtr> &registeredClickers() const { return m_registeredClickers; }
    // Replaces the whole list. The vector is copied but its pointers still lead to the same
    // clickers, so a change to one of them shows in both places.
    void setRegisteredClickers(const std::vector<KeloClickerPtr> &registeredClickers)
    {
        m_registeredClickers = registeredClickers;
    }

private:
    std::optional<VantryID> m_userid;
    std::optional<VantryDate> m_dateAdded;
    // New profiles start with empty, non-null texts, but one read from a dictionary can hold null
    // text here. isEmpty() is true for both; isNull() tells them apart.
    QString m_firstName = QStringLiteral("");
    QString m_lastName = QStringLiteral("");
    QString m_email = QStringLiteral("");
    QString m_institutionName = QStringLiteral("");
    // Kept as a JSON value rather than an optional identifier, so test what it holds before
    // treating it as text.
    JsonValue m_institutionId;
    QString m_studentId = QStringLiteral("");
    QString m_instructorRemote = QStringLiteral("");
    // Holds a parsed identifier or nothing, like m_userid; unlike m_institutionId, it keeps no
    // trace of text that could not be read as one.
    std::optional<VantryID> m_seckey;
    int64_t m_courseCount = 0;
    std::vector<KeloClickerPtr> m_registeredClickers;
};
