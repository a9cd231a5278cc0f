#pragma once
// A list of questions of the previous question version, in the service's order.

#include "core/JsonValue.h"
#include "records/KeloQuestionV4.h"

#include <memory>
#include <vector>

class KeloQuestionListV4;
using KeloQuestionListV4Ptr = std::shared_ptr<KeloQuestionListV4>;

class KeloQuestionListV4 {
public:
    static KeloQuestionListV4Ptr questionList();
    static KeloQuestionListV4Ptr questionListFromArray(const JsonValue &array);

    // Held, not copied: whoever sets a list shares it with this record.
    std::shared_ptr<std::vector<KeloQuestionV4Ptr>> questions() const { return m_questions; }
    void setQuestions(const std::shared_ptr<std::vector<KeloQuestionV4Ptr>> &questions)
    {
        m_questions = questions;
    }

private:
    std::shared_ptr<std::vector<KeloQuestionV4Ptr>> m_questions
        = std::make_shared<std::vector<KeloQuestionV4Ptr>>();
};
