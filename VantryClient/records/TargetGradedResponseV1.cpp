/*
 * Turns the reply of a target-grading call into a record, reading the question id as an identifier
 * and taking both lists as they come, without converting their elements.
 */
#include "records/TargetGradedResponseV1.h"

#include "core/RecordConventions.h"

namespace {

constexpr char kResponseQuestionId[] = "response.questionId";
constexpr char kResponseCorrectLocations[] = "response.correctLocations";
constexpr char kResponseGradedAnswers[] = "response.gradedAnswers";

} // namespace

TargetGradedResponseV1Ptr TargetGradedResponseV1::targetGradedResponse()
{
    return std::make_shared<TargetGradedResponseV1>();
}

TargetGradedResponseV1Ptr TargetGradedResponseV1::targetGradedResponseFromDictionary(
    const JsonValue &dictionary)
{
    using RecordConventions::keyFromConstant;
    // The pointer is used below without a null check, which relies on dictionaryOrEmpty giving a
    // dictionary for any reply.
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto response = targetGradedResponse();
    response->m_questionId
        = RecordConventions::readIdentifier(d->value(keyFromConstant(kResponseQuestionId)));
    // Replaces the empty list made by the field initialiser, so a reply without this list leaves a
    // null pointer here.
    response->m_correctLocations = d->value(keyFromConstant(kResponseCorrectLocations)).toList();
    response->m_gradedAnswers = d->value(keyFromConstant(kResponseGradedAnswers)).toList();
    return response;
}
