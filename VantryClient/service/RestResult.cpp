/*
 * Moves a parsed tree or raw bytes in and out of RestResult, giving an empty value where the other
 * kind is held.
 */
#include "service/RestResult.h"

RestResult RestResult::fromJSON(const JsonValue &tree)
{
    if (!tree.isDictionary() && !tree.isList())
        return RestResult();
    return RestResult(tree);
}

JsonValue RestResult::json() const
{
    if (const JsonValue *tree = std::get_if<JsonValue>(&m_value))
        return *tree;
    return JsonValue();
}

QByteArray RestResult::data() const
{
    if (const QByteArray *bytes = std::get_if<QByteArray>(&m_value))
        return *bytes;
    return QByteArray();
}
