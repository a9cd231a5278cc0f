#pragma once
// A request to add questions next to a reference question of a quiz.

#include "core/JsonValue.h"

#include <cstdint>
#include <memory>
#include <optional>

// Keys the add-question call writes the request under.
inline constexpr char kAddQuestionRequestInsertReferenceQuestionId[]
    = "addQuestionRequest.insertReferenceQuestionId";
inline constexpr char kAddQuestionRequestNumberQuestionsToAdd[] = "addQuestionRequest.numberQuestionsToAdd";

class KeloQuizAddQuestionRequest;
using KeloQuizAddQuestionRequestPtr = std::shared_ptr<KeloQuizAddQuestionRequest>;

class KeloQuizAddQuestionRequest {
public:
    static KeloQuizAddQuestionRequestPtr addQuestionRequest();

    // The null identifier until set.
    const std::optional<VantryID> &insertReferenceQuestionId() const { return m_insertReferenceQuestionId; }
    void setInsertReferenceQuestionId(const std::optional<VantryID> &insertReferenceQuestionId)
    {
        m_insertReferenceQuestionId = insertReferenceQuestionId;
    }
    int64_t numberQuestionsToAdd() const { return m_numberQuestionsToAdd; }
    void setNumberQuestionsToAdd(int64_t numberQuestionsToAdd)
    {
        m_numberQuestionsToAdd = numberQuestionsToAdd;
    }

private:
    std::optional<VantryID> m_insertReferenceQuestionId = VantryID();
    int64_t m_numberQuestionsToAdd = 0;
};
