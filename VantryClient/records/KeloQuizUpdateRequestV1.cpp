/*
 * Makes quiz-update requests holding the defaults set in the class.
 */
#include "records/KeloQuizUpdateRequestV1.h"

KeloQuizUpdateRequestV1Ptr KeloQuizUpdateRequestV1::quizUpdateRequest()
{
    return std::make_shared<KeloQuizUpdateRequestV1>();
}
