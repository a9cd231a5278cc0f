/*
 * Groups an answer's two identifiers, its graded flag and its points. The flag of the whole answer
 * and those of the single points are separate, so setting one does not touch the other. A copy
 * keeps the identifiers and so still refers to the same answer and user, but has points of its own
 * to grade.
 */
#pragma once
// One participant's graded answer to a target question: the points placed, each marked correct
// or not.

#include "core/JsonValue.h"
#include "core/VantryID.h"
#include "records/TargetGradedAnswerPointV1.h"

#include <memory>
#include <optional>
#include <vector>

class TargetGradedAnswerV1;
using TargetGradedAnswerV1Ptr = std::shared_ptr<TargetGradedAnswerV1>;

class TargetGradedAnswerV1 {
public:
    static TargetGradedAnswerV1Ptr gradedAnswer();
    static TargetGradedAnswerV1Ptr gradedAnswerFromDictionary(const JsonValue &dictionary);

    // Copies the flag, both identifiers and every answer point.
    TargetGradedAnswerV1Ptr copy() const;

    std::optional<VantryID> answerId() const { return m_answerId; }
    void setAnswerId(const std::optional<VantryID> &answerId) { m_answerId = answerId; }
    std::optional<VantryID> userId() const { return m_userId; }
    void setUserId(const std::optional<VantryID> &userId) { m_userId = userId; }
    bool answerGraded() const { return m_answerGraded; }
    void setAnswerGraded(bool answerGraded) { m_answerGraded = answerGraded; }
    // The list is read-only through this reference, but the points are not: a point reached
    // through it can still be changed in place.
    const std::vector<TargetGradedAnswerPointV1Ptr> &answerLocations() const { return m_answerLocations; }
    // Shares the given points with the caller; copy them first if the two must not affect each
    // other.
    void setAnswerLocations(const std::vector<TargetGradedAnswerPointV1Ptr> &answerLocations)
    {
        m_answerLocations = answerLocations;
    }

private:
    std::optional<VantryID> m_answerId;
    std::optional<VantryID> m_userId;
    bool m_answerGraded = false;
    std::vector<TargetGradedAnswerPointV1Ptr> m_answerLocations;
};
