/*
 * Reads a reply's single "result" flag into a shared record.
 */
#include "records/BooleanResultResponse.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

BooleanResultResponsePtr BooleanResultResponse::response()
{
    return std::make_shared<BooleanResultResponse>();
}

BooleanResultResponsePtr BooleanResultResponse::booleanResultsResponseFromDictionary(
    const JsonValue &dictionary)
{
    // The class name is required: the local variable hides the static method of the same name,
    // even within its own initializer.
    auto response = BooleanResultResponse::response();
    response->m_result = RecordConventions::dictionaryOrEmpty(dictionary)->value(u"result"_s).toBool();
    return response;
}
