/*
 * Describes a session together with its defaults for questions, and names the session types. A
 * record comes blank from session() or filled from sessionFromDictionary, and is then shared by
 * pointer, so holders of the same pointer see each other's changes. The setters do not check that
 * dates, type and flags agree with each other.
 */
#pragma once
// One class meeting run by the instructor: a polling or a quizzing session.

#include "core/JsonValue.h"
#include "core/VantryDate.h"
#include "core/VantryID.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// Session types, shared with the session history and the clicker gateway.
inline constexpr uint16_t kSessionTypeInstant = 1;
// Compare these with type() in its full width. Narrowing the type to uint16_t first would turn
// 65537 into 1 and make an unknown type look like an instant session.
inline constexpr uint16_t kSessionTypeCourse = 2;
inline constexpr uint16_t kSessionTypeQuiz = 3;
inline constexpr uint16_t kSessionTypeAttendance = 4;

class KeloSessionV2;
using KeloSessionV2Ptr = std::shared_ptr<KeloSessionV2>;

class KeloSessionV2 {
public:
    static KeloSessionV2Ptr session();
    static KeloSessionV2Ptr sessionFromDictionary(const JsonValue &dictionary);

    std::optional<VantryID> identifier() const { return m_identifier; }
    void setIdentifier(const std::optional<VantryID> &identifier) { m_identifier = identifier; }
    // A new session has type 0, which matches none of the four session type constants, so code
    // that branches on the type needs a path for other values.
    uint64_t type() const { return m_type; }
    void setType(uint64_t type) { m_type = type; }
    QString alias() const { return m_alias; }
    void setAlias(const QString &alias) { m_alias = alias; }
    std::optional<VantryID> userId() const { return m_userId; }
    void setUserId(const std::optional<VantryID> &userId) { m_userId = userId; }
    std::optional<VantryID> courseId() const { return m_courseId; }
    void setCourseId(const std::optional<VantryID> &courseId) { m_courseId = courseId; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString sessionName() const { return m_sessionName; }
    void setSessionName(const QString &sessionName) { m_sessionName = sessionName; }
    std::optional<VantryDate> endDate() const { return m_endDate; }
    void setEndDate(const std::optional<VantryDate> &endDate) { m_endDate = endDate; }
    std::optional<VantryDate> dateUpdated() const { return m_dateUpdated; }
    void setDateUpdated(const std::optional<VantryDate> &dateUpdated) { m_dateUpdated = dateUpdated; }
    std::optional<VantryDate> scheduledStartDate() const { return m_scheduledStartDate; }
    // The scheduled dates are kept apart from endDate; setting one does not move the other.
    void setScheduledStartDate(const std::optional<VantryDate> &date) { m_scheduledStartDate = date; }
    std::optional<VantryDate> scheduledEndDate() const { return m_scheduledEndDate; }
    void setScheduledEndDate(const std::optional<VantryDate> &date) { m_scheduledEndDate = date; }
    // Unsigned: with no questions, questionCount() - 1 wraps to 18446744073709551615, so test for
    // 0 before counting down or taking a last index.
    uint64_t questionCount() const { return m_questionCount; }
    void setQuestionCount(uint64_t questionCount) { m_questionCount = questionCount; }
    uint64_t defaultQuestionType() const { return m_defaultQuestionType; }
    void setDefaultQuestionType(uint64_t defaultQuestionType) { m_defaultQuestionType = defaultQuestionType; }
    double defaultPointsPerQuestion() const { return m_defaultPointsPerQuestion; }
    void setDefaultPointsPerQuestion(double points) { m_defaultPointsPerQuestion = points; }
    bool resultsViewable() const { return m_resultsViewable; }
    void setResultsViewable(bool resultsViewable) { m_resultsViewable = resultsViewable; }
    bool active() const { return m_active; }
    // Does not touch open or ended. The record allows any combination of the three, so keeping
    // them consistent is up to the caller.
    void setActive(bool active) { m_active = active; }
    bool open() const { return m_open; }
    void setOpen(bool open) { m_open = open; }
    bool ended() const { return m_ended; }
    void setEnded(bool ended) { m_ended = ended; }

private:
    // An empty optional means no identifier, which callers must check for before dereferencing.
    std::optional<VantryID> m_identifier;
    uint64_t m_type = 0;
    QString m_alias;
    std::optional<VantryID> m_userId;
    std::optional<VantryID> m_courseId;
    QString m_name;
    QString m_sessionName;
    std::optional<VantryDate> m_endDate;
    std::optional<VantryDate> m_dateUpdated;
    std::optional<VantryDate> m_scheduledStartDate;
    std::optional<VantryDate> m_scheduledEndDate;
    uint64_t m_questionCount = 0;
    uint64_t m_defaultQuestionType = 0;
    // A double, so fractional points such as 0.5 can be held.
    double m_defaultPointsPerQuestion = 0;
    bool m_resultsViewable = false;
    bool m_active = false;
    bool m_open = false;
    bool m_ended = false;
};
