/*
 * Holds one session of the history as plain values with getters and setters, created empty or
 * filled from a dictionary. Records are handed around by shared pointer, so a setter call is seen
 * by every holder of the same object. The setters store what they are given without checking it
 * against the other fields.
 */
#pragma once
// One past or running session of a course, as the session history lists it. It has no equality
// of its own: two records are the same only as the same object.

#include "core/JsonValue.h"
#include "core/VantryDate.h"
#include "core/VantryID.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class PastSessionV3;
using PastSessionV3Ptr = std::shared_ptr<PastSessionV3>;

class PastSessionV3 {
public:
    static PastSessionV3Ptr pastSession();
    // Reads every field from its key. The added date is always set afterwards, since it is read
    // without a presence check, while the end date is set only when the dictionary has one.
    static PastSessionV3Ptr pastSessionFromDictionary(const JsonValue &dictionary);

    std::optional<VantryID> identifier() const { return m_identifier; }
    void setIdentifier(const std::optional<VantryID> &identifier) { m_identifier = identifier; }
    std::optional<VantryID> courseId() const { return m_courseId; }
    void setCourseId(const std::optional<VantryID> &courseId) { m_courseId = courseId; }
    // A session type: 2 polling, 3 quizzing.
    uint64_t type() const { return m_type; }
    void setType(uint64_t type) { m_type = type; }
    QString sessionName() const { return m_sessionName; }
    void setSessionName(const QString &sessionName) { m_sessionName = sessionName; }
    uint64_t questionCount() const { return m_questionCount; }
    void setQuestionCount(uint64_t questionCount) { m_questionCount = questionCount; }
    uint64_t questionGradedCount() const { return m_questionGradedCount; }
    void setQuestionGradedCount(uint64_t questionGradedCount) { m_questionGradedCount = questionGradedCount; }
    std::optional<VantryDate> dateAdded() const { return m_dateAdded; }
    void setDateAdded(const std::optional<VantryDate> &dateAdded) { m_dateAdded = dateAdded; }
    // Nothing for a session that has not ended.
    std::optional<VantryDate> endDate() const { return m_endDate; }
    void setEndDate(const std::optional<VantryDate> &endDate) { m_endDate = endDate; }
    bool resultsViewable() const { return m_resultsViewable; }
    void setResultsViewable(bool resultsViewable) { m_resultsViewable = resultsViewable; }
    bool questionScreenshotsViewable() const { return m_questionScreenshotsViewable; }
    void setQuestionScreenshotsViewable(bool viewable) { m_questionScreenshotsViewable = viewable; }

private:
    // Unset in a new record, and also after reading an id that is missing or malformed.
    std::optional<VantryID> m_identifier;
    std::optional<VantryID> m_courseId;
    uint64_t m_type = 0;
    QString m_sessionName;
    uint64_t m_questionCount = 0;
    // Kept independently of `m_questionCount`; nothing here makes sure that it is the smaller of
    // the two.
    uint64_t m_questionGradedCount = 0;
    std::optional<VantryDate> m_dateAdded;
    // Being unset carries meaning, so test it before use rather than comparing it with a zero
    // date.
    std::optional<VantryDate> m_endDate;
    bool m_resultsViewable = false;
    bool m_questionScreenshotsViewable = false;
};
