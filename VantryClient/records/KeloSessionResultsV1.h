/*
 * Holds the results of one session: its identity and dates, its totals, and one
 * KeloSessionResultsUser for each participant. Reading a dictionary fills the whole tree at once,
 * and afterwards the records are reached through shared pointers and can be changed in place. The
 * totals are carried as received, not computed from the participants.
 */
#pragma once
// The results of one session as a whole, with each participant's results.

#include "core/JsonValue.h"
#include "core/VantryDate.h"
#include "core/VantryID.h"
#include "records/KeloSessionResultsUser.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class KeloSessionResultsV1;
using KeloSessionResultsV1Ptr = std::shared_ptr<KeloSessionResultsV1>;

class KeloSessionResultsV1 {
public:
    static KeloSessionResultsV1Ptr keloSessionResults();
    // Dates in whole seconds; the counts read 0 when missing.
    static KeloSessionResultsV1Ptr sessionResultsFromDictionary(const JsonValue &dictionary);

    std::optional<VantryID> sessionId() const { return m_sessionId; }
    void setSessionId(const std::optional<VantryID> &sessionId) { m_sessionId = sessionId; }
    std::optional<VantryDate> startDate() const { return m_startDate; }
    void setStartDate(const std::optional<VantryDate> &startDate) { m_startDate = startDate; }
    std::optional<VantryDate> endDate() const { return m_endDate; }
    void setEndDate(const std::optional<VantryDate> &endDate) { m_endDate = endDate; }
    QString sessionName() const { return m_sessionName; }
    void setSessionName(const QString &sessionName) { m_sessionName = sessionName; }
    // A session type.
    std::optional<int64_t> type() const { return m_type; }
    void setType(const std::optional<int64_t> &type) { m_type = type; }
    // Returned by reference to avoid copying the vector; do not hold it beyond the record's life
    // or iterate over it across a call to setUsers.
    const std::vector<KeloSessionResultsUserPtr> &users() const { return m_users; }
    // Copies the vector but not the participants: the caller's pointers and this record's then
    // lead to the same objects.
    void setUsers(const std::vector<KeloSessionResultsUserPtr> &users) { m_users = users; }
    std::optional<int64_t> questionCount() const { return m_questionCount; }
    void setQuestionCount(const std::optional<int64_t> &questionCount) { m_questionCount = questionCount; }
    double maxPointsPossible() const { return m_maxPointsPossible; }
    void setMaxPointsPossible(double maxPointsPossible) { m_maxPointsPossible = maxPointsPossible; }
    double avgEarnedPoints() const { return m_avgEarnedPoints; }
    // The average is simply stored, so it stays as it was when the users or their points change.
    void setAvgEarnedPoints(double avgEarnedPoints) { m_avgEarnedPoints = avgEarnedPoints; }

private:
    std::optional<VantryID> m_sessionId;
    std::optional<VantryDate> m_startDate;
    std::optional<VantryDate> m_endDate;
    QString m_sessionName;
    std::optional<int64_t> m_type;
    std::vector<KeloSessionResultsUserPtr> m_users;
    // Tells a new record, where it is empty, from one that was read, where a missing count is 0.
    std::optional<int64_t> m_questionCount;
    double m_maxPointsPossible = 0;
    double m_avgEarnedPoints = 0;
};
