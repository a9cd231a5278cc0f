/*
 * Reads a student's activity response: the user and course ids as text, then the activities one by
 * one through the item reader.
 */
#include "records/StudentActivityParticipationDetailsResponseV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

StudentActivityParticipationDetailsResponseV1Ptr
StudentActivityParticipationDetailsResponseV1::studentActivityParticipationDetailsResponse()
{
    return std::make_shared<StudentActivityParticipationDetailsResponseV1>();
}

StudentActivityParticipationDetailsResponseV1Ptr
StudentActivityParticipationDetailsResponseV1::responseFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto response = studentActivityParticipationDetailsResponse();
    response->m_userId = d->value(u"userId"_s).toString();
    response->m_courseId = d->value(u"courseId"_s).toString();
    // The result has one record per received element, in the same order. A value that is not a
    // list gives an empty vector, so callers can loop without a check.
    response->m_activitiesList = RecordConventions::readList<StudentActivityParticipationDetailsItemV1Ptr>(
        d->value(u"activitiesList"_s), &StudentActivityParticipationDetailsItemV1::dataFromDictionary);
    return response;
}
