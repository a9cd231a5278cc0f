#include "realtime/VantryResponse.h"

#include "core/JanssonArena.h"
#include "core/VantryJSON.h"

#include <jansson.h>

#include <string>
#include <string_view>
#include <vector>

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

// The accepted method named by the text, shared rather than made anew for each message; a null
// text for any other. Literals, because they carry no reference count: every response of every
// reading thread holds one of these, and a shared count would be fought over by all of them.
QString acceptedMethod(const char *method)
{
    static const QString methods[]
        = { QStringLiteral("GET"), QStringLiteral("PUT"), QStringLiteral("PUSH"), QStringLiteral("RESP") };
    static_assert(std::string_view(kSocketMethodGet) == "GET" && std::string_view(kSocketMethodPut) == "PUT"
        && std::string_view(kSocketMethodPush) == "PUSH"
        && std::string_view(kSocketMethodResponse) == "RESP");
    for (const QString &accepted : methods) {
        if (accepted == QLatin1String(method))
            return accepted;
    }
    return QString();
}

// Pushed events come in runs with the same resource; each thread keeps the last one it read, so a
// repeated path is shared instead of decoded again.
class LastResource {
public:
    QStringList resource(const json_t *segments)
    {
        const size_t count = json_array_size(segments);
        bool same = m_kept && count == m_bytes.size();
        for (size_t i = 0; same && i < count; ++i) {
            const json_t *segment = json_array_get(segments, i);
            same = json_is_string(segment)
                && std::string_view(json_string_value(segment), json_string_length(segment)) == m_bytes[i];
        }
        if (same)
            return m_resource;
        m_kept = true;
        m_bytes.clear();
        m_resource = QStringList();
        m_resource.reserve(qsizetype(count));
        for (size_t i = 0; i < count; ++i) {
            const json_t *segment = json_array_get(segments, i);
            if (!json_is_string(segment)) {
                m_kept = false; // a segment that is not text is skipped, and such a path not kept
                continue;
            }
            m_bytes.emplace_back(json_string_value(segment), json_string_length(segment));
            m_resource.append(QString::fromUtf8(m_bytes.back().data(), qsizetype(m_bytes.back().size())));
        }
        return m_resource;
    }

private:
    bool m_kept = false;
    std::vector<std::string> m_bytes; // the kept path's segments in UTF-8
    QStringList m_resource;
};

thread_local LastResource t_lastResource;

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
    // The header's few keys are read straight from the parsed value: a header is read for every
    // message, and a value tree of its own would cost more than the parse.
    // Each header is a fresh tree, dropped with the arena at the end of the read.
    const JanssonArenaScope arena;
    json_error_t error;
    const json_t *root = json_loadb(header, size_t(length), 0, &error);
    if (!json_is_object(root))
        return false;

    const json_t *method = json_object_get(root, kSocketMethodKey);
    const QString acceptedName
        = json_is_string(method) ? acceptedMethod(json_string_value(method)) : QString();
    if (acceptedName.isNull())
        return false;

    const json_t *status = json_object_get(root, kSocketStatusKey);
    const uint64_t statusValue = json_is_integer(status) ? uint64_t(json_integer_value(status)) : 0;

    QStringList resource;
    const json_t *segments = json_object_get(root, kSocketResourceKey);
    if (json_is_array(segments))
        resource = t_lastResource.resource(segments);

    const json_t *requestId = json_object_get(root, kSocketRequestIdKey);
    if (json_is_string(requestId))
        m_requestId = VantryID::identifierFromString(
            QString::fromUtf8(json_string_value(requestId), qsizetype(json_string_length(requestId))));

    const json_t *datems = json_object_get(root, kSocketDateKey);
    m_date = VantryDate::fromMillisecondsWholeSeconds(
        json_is_integer(datems) ? int64_t(json_integer_value(datems)) : 0);

    m_resource = std::move(resource);
    m_method = acceptedName;
    m_status = statusValue;
    return true;
}

JsonValue VantryResponse::takeBodyTree()
{
    if (m_bodyTreeAhead) {
        JsonValue tree = std::move(*m_bodyTreeAhead);
        m_bodyTreeAhead.reset();
        return tree;
    }
    return VantryJSON::loadFromJSON(m_body);
}

void VantryResponse::readBodyTreeAhead()
{
    m_bodyTreeAhead = VantryJSON::loadFromJSON(m_body);
}
