/*
 * Holds one session's participation as plain values behind a shared pointer. A record comes blank
 * from the factory or filled from JSON, and stays editable through its setters. The ordering uses
 * the date alone, which lets a list be sorted without regard to the other fields.
 */
#pragma once
// Whether a student took part in one session.

#include "core/JsonValue.h"
#include "core/VantryDate.h"

#include <QString>

#include <compare>
#include <memory>
#include <optional>

class StudentSessionParticipationDataV1;
using StudentSessionParticipationDataV1Ptr = std::shared_ptr<StudentSessionParticipationDataV1>;

class StudentSessionParticipationDataV1 {
public:
    static StudentSessionParticipationDataV1Ptr studentSessionParticipationData();
    static StudentSessionParticipationDataV1Ptr dataFromDictionary(const JsonValue &dictionary);

    // By session date, earlier first; a record without a date comes before every dated one.
    std::weak_ordering compare(const StudentSessionParticipationDataV1 &other) const;

    QString sessionName() const { return m_sessionName; }
    void setSessionName(const QString &sessionName) { m_sessionName = sessionName; }
    QString sessionDisplayType() const { return m_sessionDisplayType; }
    void setSessionDisplayType(const QString &sessionDisplayType)
    {
        m_sessionDisplayType = sessionDisplayType;
    }
    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &courseId) { m_courseId = courseId; }
    // Returned by value, so the caller's copy does not follow later changes to the record.
    std::optional<VantryDate> sessionDate() const { return m_sessionDate; }
    void setSessionDate(const std::optional<VantryDate> &sessionDate) { m_sessionDate = sessionDate; }
    bool participated() const { return m_participated; }
    void setParticipated(bool participated) { m_participated = participated; }

private:
    QString m_sessionName;
    QString m_sessionDisplayType;
    QString m_courseId;
    // Empty in a blank record or after the setter is given no value, so compare() has to test it
    // before reading the time.
    std::optional<VantryDate> m_sessionDate;
    bool m_participated = false;
};
