#pragma once
// A request to delete questions from a quiz.

#include "core/JsonValue.h"

#include <memory>

// Key the delete-question call writes the request under.
inline constexpr char kDeleteQuestionRequestDeletedQuestionIds[] = "deleteQuestionRequest.deletedQuestionIds";

class KeloQuizDeleteQuestionRequest;
using KeloQuizDeleteQuestionRequestPtr = std::shared_ptr<KeloQuizDeleteQuestionRequest>;

class KeloQuizDeleteQuestionRequest {
public:
    static KeloQuizDeleteQuestionRequestPtr deleteQuestionRequest();

    // The ids of the questions to delete. The request keeps its own copy of the list it is given.
    const JsonListPtr &deletedQuestionIds() const { return m_deletedQuestionIds; }
    void setDeletedQuestionIds(const JsonListPtr &deletedQuestionIds)
    {
        m_deletedQuestionIds = deletedQuestionIds ? deletedQuestionIds->copy() : JsonList::create();
    }

private:
    JsonListPtr m_deletedQuestionIds = JsonList::create();
};
