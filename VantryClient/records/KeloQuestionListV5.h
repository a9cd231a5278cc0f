#pragma once
// The questions of a session, in the service's order.

#include "core/JsonValue.h"
#include "records/KeloQuestionV5.h"

#include <memory>
#include <vector>

class KeloQuestionListV5;
using KeloQuestionListV5Ptr = std::shared_ptr<KeloQuestionListV5>;

class KeloQuestionListV5 {
public:
    static KeloQuestionListV5Ptr questionList();
    // One question per element, in order.
    static KeloQuestionListV5Ptr questionListFromArray(const JsonValue &array);

    const std::vector<KeloQuestionV5Ptr> &questions() const { return m_questions; }
    void setQuestions(const std::vector<KeloQuestionV5Ptr> &questions) { m_questions = questions; }

private:
    std::vector<KeloQuestionV5Ptr> m_questions;
};
