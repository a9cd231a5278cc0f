/*
 * Describes one activity together with the student's part in it: its name, id, display type and
 * dates, and whether the student took part or can join. Records start empty and are filled by the
 * dictionary reader or the setters. Ids and display type are kept as text and not parsed.
 */
#pragma once
// One activity of a student.

#include "core/JsonValue.h"
#include "core/VantryDate.h"

#include <QString>

#include <memory>
#include <optional>

class StudentActivityParticipationDetailsItemV1;
using StudentActivityParticipationDetailsItemV1Ptr
    = std::shared_ptr<StudentActivityParticipationDetailsItemV1>;

class StudentActivityParticipationDetailsItemV1 {
public:
    // Gives a record whose dates are all unset, including the start date, unlike one read from a
    // dictionary.
    static StudentActivityParticipationDetailsItemV1Ptr studentActivityParticipationDetailsItem();
    // The start date reads 1970 when missing; the end and participation dates stay unset when
    // missing or null.
    static StudentActivityParticipationDetailsItemV1Ptr dataFromDictionary(const JsonValue &dictionary);

    QString sessionName() const { return m_sessionName; }
    void setSessionName(const QString &sessionName) { m_sessionName = sessionName; }
    QString sessionId() const { return m_sessionId; }
    void setSessionId(const QString &sessionId) { m_sessionId = sessionId; }
    QString sessionDisplayType() const { return m_sessionDisplayType; }
    void setSessionDisplayType(const QString &sessionDisplayType)
    {
        m_sessionDisplayType = sessionDisplayType;
    }
    std::optional<VantryDate> startDate() const { return m_startDate; }
    void setStartDate(const std::optional<VantryDate> &startDate) { m_startDate = startDate; }
    std::optional<VantryDate> endDate() const { return m_endDate; }
    void setEndDate(const std::optional<VantryDate> &endDate) { m_endDate = endDate; }
    std::optional<VantryDate> participationDate() const { return m_participationDate; }
    void setParticipationDate(const std::optional<VantryDate> &date) { m_participationDate = date; }
    bool participated() const { return m_participated; }
    void setParticipated(bool participated) { m_participated = participated; }
    bool joinable() const { return m_joinable; }
    void setJoinable(bool joinable) { m_joinable = joinable; }

private:
    QString m_sessionName;
    QString m_sessionId;
    QString m_sessionDisplayType;
    std::optional<VantryDate> m_startDate;
    std::optional<VantryDate> m_endDate;
    // Read separately from `m_participated`, so the flag can be true while this date is unset;
    // neither should be inferred from the other.
    std::optional<VantryDate> m_participationDate;
    bool m_participated = false;
    bool m_joinable = false;
};
