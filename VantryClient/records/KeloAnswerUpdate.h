#pragma once
// One pushed answer event: the new answer counts of one question, as the service sent them.

#include "core/JsonValue.h"
#include "core/VantryID.h"

#include <cstdint>
#include <memory>
#include <optional>

class KeloAnswerUpdate;
using KeloAnswerUpdatePtr = std::shared_ptr<KeloAnswerUpdate>;

class KeloAnswerUpdate {
public:
    static KeloAnswerUpdatePtr answerUpdate();
    // Buckets, user answers and graded target answers are the event's own trees; unlike a
    // question, an update keeps its bucket labels' case.
    static KeloAnswerUpdatePtr answerUpdateFromDictionary(const JsonValue &dictionary);

    std::optional<VantryID> questionId() const { return m_questionId; }
    void setQuestionId(const std::optional<VantryID> &questionId) { m_questionId = questionId; }
    int64_t count() const { return m_count; }
    void setCount(int64_t count) { m_count = count; }
    // Bucket key to {"bucketLabel", "countValue"}.
    JsonDictPtr questionAnswerBuckets() const { return m_questionAnswerBuckets; }
    void setQuestionAnswerBuckets(const JsonDictPtr &buckets) { m_questionAnswerBuckets = buckets; }
    // Dictionaries, each with "userId".
    JsonListPtr userAnswers() const { return m_userAnswers; }
    void setUserAnswers(const JsonListPtr &userAnswers) { m_userAnswers = userAnswers; }
    // Dictionaries, each one graded target answer (read them with TargetGradedAnswerV1).
    JsonListPtr targetGradedAnswers() const { return m_targetGradedAnswers; }
    void setTargetGradedAnswers(const JsonListPtr &answers) { m_targetGradedAnswers = answers; }

private:
    std::optional<VantryID> m_questionId;
    int64_t m_count = 0;
    JsonDictPtr m_questionAnswerBuckets;
    JsonListPtr m_userAnswers;
    JsonListPtr m_targetGradedAnswers;
};
