/*
 * Turns the quiz-count reply into a record, treating a reply that is no dictionary as an empty
 * one.
 */
#include "records/KeloQuizCountResponseV1.h"

#include "core/RecordConventions.h"

KeloQuizCountResponseV1Ptr KeloQuizCountResponseV1::quizCountResponse()
{
    return std::make_shared<KeloQuizCountResponseV1>();
}

KeloQuizCountResponseV1Ptr KeloQuizCountResponseV1::quizCountResponseFromDictionary(
    const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto response = quizCountResponse();
    // An absent key gives 0, which cannot be told from a real count of zero.
    response->m_count = d->value(RecordConventions::keyFromConstant(kQuizCountResponseCount)).toInt64();
    return response;
}
