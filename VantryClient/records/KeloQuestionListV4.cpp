/*
 * Reads a service array into a list of V4 questions, writing into the vector a new record already
 * holds, so questions() is non-null afterwards.
 */
#include "records/KeloQuestionListV4.h"

#include "core/RecordConventions.h"

KeloQuestionListV4Ptr KeloQuestionListV4::questionList()
{
    return std::make_shared<KeloQuestionListV4>();
}

KeloQuestionListV4Ptr KeloQuestionListV4::questionListFromArray(const JsonValue &array)
{
    auto list = questionList();
    *list->m_questions
        = RecordConventions::readList<KeloQuestionV4Ptr>(array, &KeloQuestionV4::questionFromDictionary);
    return list;
}
