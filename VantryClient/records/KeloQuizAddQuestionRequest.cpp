/*
 * Makes add-question requests that start with zero questions to add.
 */
#include "records/KeloQuizAddQuestionRequest.h"

KeloQuizAddQuestionRequestPtr KeloQuizAddQuestionRequest::addQuestionRequest()
{
    return std::make_shared<KeloQuizAddQuestionRequest>();
}
