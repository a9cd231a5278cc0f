#pragma once
// The reply of target grading: the question and the graded data as the service returned them
// (dictionaries, not records).

#include "core/JsonValue.h"
#include "core/VantryID.h"

#include <memory>
#include <optional>

class TargetGradedResponseV1;
using TargetGradedResponseV1Ptr = std::shared_ptr<TargetGradedResponseV1>;

class TargetGradedResponseV1 {
public:
    static TargetGradedResponseV1Ptr targetGradedResponse();
    // Both lists are the reply's own (nothing when the reply has none).
    static TargetGradedResponseV1Ptr targetGradedResponseFromDictionary(const JsonValue &dictionary);

    std::optional<VantryID> questionId() const { return m_questionId; }
    void setQuestionId(const std::optional<VantryID> &questionId) { m_questionId = questionId; }
    JsonListPtr correctLocations() const { return m_correctLocations; }
    void setCorrectLocations(const JsonListPtr &correctLocations) { m_correctLocations = correctLocations; }
    JsonListPtr gradedAnswers() const { return m_gradedAnswers; }
    void setGradedAnswers(const JsonListPtr &gradedAnswers) { m_gradedAnswers = gradedAnswers; }

private:
    std::optional<VantryID> m_questionId;
    JsonListPtr m_correctLocations = JsonList::create();
    JsonListPtr m_gradedAnswers = JsonList::create();
};
