/*
 * Takes the new session's id out of the service's reply, the one value the record reads.
 */
#include "records/KeloCreateQuizzingSessionResponseV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloCreateQuizzingSessionResponseV1Ptr KeloCreateQuizzingSessionResponseV1::createQuizzingSessionResponse()
{
    return std::make_shared<KeloCreateQuizzingSessionResponseV1>();
}

KeloCreateQuizzingSessionResponseV1Ptr
KeloCreateQuizzingSessionResponseV1::createQuizzingSessionResponseFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto response = createQuizzingSessionResponse();
    // The field is optional, so a caller must test it before using the id to address the new
    // session.
    response->m_identifier = RecordConventions::readIdentifier(d->value(u"id"_s));
    return response;
}
