/*
 * Turns the quizzing-enabled reply into a record, treating a reply that is no dictionary as an
 * empty one.
 */
#include "records/KeloQuizzingEnabledResponseV1.h"

#include "core/RecordConventions.h"

KeloQuizzingEnabledResponseV1Ptr KeloQuizzingEnabledResponseV1::quizzingEnabledResponse()
{
    return std::make_shared<KeloQuizzingEnabledResponseV1>();
}

KeloQuizzingEnabledResponseV1Ptr KeloQuizzingEnabledResponseV1::quizzingEnabledResponseFromDictionary(
    const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto response = quizzingEnabledResponse();
    // Assigned without testing for the key, so the result comes from toBool() even when the key is
    // absent.
    response->m_enabled
        = d->value(RecordConventions::keyFromConstant(kQuizzingEnabledResponseEnabled)).toBool();
    return response;
}
