#include "realtime/VantryResponse.h"

#include "core/VantryJSON.h"

namespace {

// Length of the JSON header at the start of the message: the bytes up to the brace that brings
// the nesting depth back to zero, braces inside strings not counting. 0 when there is none: the
// first byte is not an opening brace, or the input ends first.
qsizetype headerLength(const char *bytes, qsizetype length)
{
    int64_t depth = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (c == '"') {
            // A backslash escapes the byte after it, so "\\" ends in a plain backslash and the
            // quote that follows it closes the string.
            ++i;
            while (i < length && bytes[i] != '"') {
                if (bytes[i] == '\\')
                    ++i;
                ++i;
            }
            if (i >= length)
                return 0; // a string that never closes runs to the end
        }
        if (depth == 0)
            return i == 0 ? 0 : i + 1;
    }
    return 0;
}

bool isAcceptedMethod(const QString &method)
{
    return method == QLatin1String(kSocketMethodGet) || method == QLatin1String(kSocketMethodPut)
        || method == QLatin1String(kSocketMethodPush) || method == QLatin1String(kSocketMethodResponse);
}

} // namespace

VantryResponsePtr VantryResponse::responseFromJSON(const QString &message)
{
    return responseFromJSON(message.toUtf8());
}

VantryResponsePtr VantryResponse::responseFromJSON(const QByteArray &message)
{
    const qsizetype length = headerLength(message.constData(), message.size());
    if (length == 0)
        return nullptr;
    auto response = std::make_shared<VantryResponse>();
    if (!response->loadFromJSON(message.constData(), length))
        return nullptr;
    if (message.size() >= length + 2 && message.at(length) == '\n' && message.at(length + 1) == '\n')
        response->setBody(message.mid(length + 2));
    return response;
}

bool VantryResponse::loadFromJSON(const char *header, qsizetype length)
{
    if (!header || length <= 0)
        return false;
    const JsonDictPtr object
        = VantryJSON::loadFromJSON(QByteArray::fromRawData(header, length)).toDictionary();
    if (!object)
        return false;

    const JsonValue status = object->value(QLatin1String(kSocketStatusKey));
    const uint64_t statusValue = status.kind() == JsonValue::Kind::Integer ? status.toUInt64() : 0;

    QStringList resource;
    if (const JsonListPtr segments = object->value(QLatin1String(kSocketResourceKey)).toList()) {
        for (const JsonValue &segment : *segments) {
            if (segment.isString())
                resource.append(segment.toString());
        }
    }

    const JsonValue method = object->value(QLatin1String(kSocketMethodKey));
    if (!method.isString() || !isAcceptedMethod(method.toString()))
        return false;

    const JsonValue requestId = object->value(QLatin1String(kSocketRequestIdKey));
    if (requestId.isString())
        m_requestId = VantryID::identifierFromString(requestId.toString());

    const JsonValue datems = object->value(QLatin1String(kSocketDateKey));
    m_date = VantryDate::fromMillisecondsWholeSeconds(
        datems.kind() == JsonValue::Kind::Integer ? datems.toInt64() : 0);

    m_resource = resource;
    m_method = method.toString();
    m_status = statusValue;
    return true;
}
