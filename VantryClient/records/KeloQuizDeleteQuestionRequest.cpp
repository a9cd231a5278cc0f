/*
 * Makes delete-question requests that start with an empty list, not null.
 */
#include "records/KeloQuizDeleteQuestionRequest.h"

KeloQuizDeleteQuestionRequestPtr KeloQuizDeleteQuestionRequest::deleteQuestionRequest()
{
    return std::make_shared<KeloQuizDeleteQuestionRequest>();
}
