/*
 * Reads a service array into a list of V5 questions, each element going through
 * KeloQuestionV5::questionFromDictionary; the record owns the vector directly.
 */
#include "records/KeloQuestionListV5.h"

#include "core/RecordConventions.h"

KeloQuestionListV5Ptr KeloQuestionListV5::questionList()
{
    return std::make_shared<KeloQuestionListV5>();
}

KeloQuestionListV5Ptr KeloQuestionListV5::questionListFromArray(const JsonValue &array)
{
    auto list = questionList();
    list->m_questions
        = RecordConventions::readList<KeloQuestionV5Ptr>(array, &KeloQuestionV5::questionFromDictionary);
    return list;
}
