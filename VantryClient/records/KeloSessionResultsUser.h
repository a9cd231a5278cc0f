/*
 * Holds what one participant achieved in a session: who, when, the single answers and the totals.
 * It sits between KeloSessionResultsV1, which keeps a list of these, and KeloSessionResultsAnswer,
 * whose records it shares by pointer. The totals are stored values and are not worked out from the
 * answers.
 */
#pragma once
// One participant's results in a session.

#include "core/JsonValue.h"
#include "core/VantryDate.h"
#include "core/VantryID.h"
#include "records/KeloSessionResultsAnswer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class KeloSessionResultsUser;
using KeloSessionResultsUserPtr = std::shared_ptr<KeloSessionResultsUser>;

class KeloSessionResultsUser {
public:
    static KeloSessionResultsUserPtr keloSessionResultsUser();
    // The submission date keeps the fraction of a second; a missing count reads 0.
    static KeloSessionResultsUserPtr sessionResultsUserFromDictionary(const JsonValue &dictionary);

    std::optional<VantryID> userId() const { return m_userId; }
    void setUserId(const std::optional<VantryID> &userId) { m_userId = userId; }
    std::optional<VantryDate> dateSubmitted() const { return m_dateSubmitted; }
    void setDateSubmitted(const std::optional<VantryDate> &dateSubmitted) { m_dateSubmitted = dateSubmitted; }
    // Refers to the record's own vector, so it is valid only while the record lives, and
    // setAnswers invalidates iterators into it. A copied vector still shares the answer records.
    const std::vector<KeloSessionResultsAnswerPtr> &answers() const { return m_answers; }
    void setAnswers(const std::vector<KeloSessionResultsAnswerPtr> &answers) { m_answers = answers; }
    std::optional<int64_t> correctCount() const { return m_correctCount; }
    // Replacing the answers does not touch this count or the earned points; set them together to
    // keep them in step.
    void setCorrectCount(const std::optional<int64_t> &correctCount) { m_correctCount = correctCount; }
    double earnedPoints() const { return m_earnedPoints; }
    void setEarnedPoints(double earnedPoints) { m_earnedPoints = earnedPoints; }

private:
    std::optional<VantryID> m_userId;
    std::optional<VantryDate> m_dateSubmitted;
    std::vector<KeloSessionResultsAnswerPtr> m_answers;
    std::optional<int64_t> m_correctCount;
    double m_earnedPoints = 0;
};
