/*
 * Reads a question id and its target data out of one dictionary. A record from
 * targetUpdateResponse() alone has no target data yet; the dictionary factory fills it through
 * targetDataWithDictionary, whether or not the key is present.
 */
#include "records/TargetUpdateResponse.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

TargetUpdateResponsePtr TargetUpdateResponse::targetUpdateResponse()
{
    return std::make_shared<TargetUpdateResponse>();
}

TargetUpdateResponsePtr TargetUpdateResponse::targetUpdateResponseFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto response = targetUpdateResponse();
    response->m_questionId = RecordConventions::readIdentifier(d->value(u"questionId"_s));
    response->m_targetData = TargetDataV1::targetDataWithDictionary(d->value(u"targetData"_s));
    return response;
}
