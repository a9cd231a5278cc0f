/*
 * Creates a request with its identity and checksum fixed at construction, looks after its time-out
 * timer, and writes it out as the bytes of one message. Serializing changes nothing in the
 * request, so it can be repeated.
 */
#include "realtime/VantryRequest.h"

#include "core/JsonValue.h"
#include "core/VantryJSON.h"
#include "signing/DataBase64.h"
#include "signing/StringSystem.h"

VantryRequest::VantryRequest(const QStringList &path, const QString &method,
    const std::optional<QByteArray> &content, const std::optional<QString> &contentType)
{
    m_requestId = VantryID::randomVantryID();
    m_resource = path;
    m_method = method;
    // The checksum below is taken from this content once; a later setBody does not renew it.
    m_body = content;
    m_contentType = contentType;
    m_clientTag = StringSystem::clientTag();
    if (content)
        m_md5Checksum = DataBase64::base64String(DataBase64::md5Value(*content));
}

VantryRequest::~VantryRequest() = default;

void VantryRequest::DeleteLater::operator()(QTimer *timer) const
{
    // Deletion waits for the event loop, so the timer is stopped first; otherwise it could still
    // fire for a request already answered.
    timer->stop();
    timer->deleteLater();
}

void VantryRequest::setTimer(std::unique_ptr<QTimer> timer)
{
    // The two pointers have different deleters, so ownership is handed over by hand; the previous
    // timer goes through DeleteLater.
    m_timer.reset(timer.release());
}

QByteArray VantryRequest::serialize() const
{
    // The fallback time is not stored, so an undated request gets a new one at each call.
    const VantryDate date = m_date.value_or(VantryDate::now());
    JsonListPtr resource = JsonList::create();
    for (const QString &segment : m_resource)
        resource->append(segment);

    // Inserting nothing leaves a key out, so absent properties write no null.
    const JsonDictPtr header = JsonDict::create();
    header->insert(QLatin1String(kSocketDateKey), date.timeIntervalSince1970() * 1000.0);
    header->insert(QLatin1String(kSocketMethodKey), m_method);
    header->insert(QLatin1String(kSocketRequestIdKey),
        m_requestId ? JsonValue(m_requestId->description()) : JsonValue());
    header->insert(
        QLatin1String(kSocketContentTypeKey), m_contentType ? JsonValue(*m_contentType) : JsonValue());
    header->insert(QLatin1String(kSocketResourceKey), resource);
    header->insert(QLatin1String(kSocketClientTagKey), m_clientTag);
    if (m_md5Checksum)
        header->insert(QLatin1String(kSocketContentMD5Key), *m_md5Checksum);

    QByteArray message = VantryJSON::toJSONData(header);
    // Tests for presence, not size: a zero-byte body still writes the separator. A 120-byte header
    // with a 30-byte body gives 152 bytes.
    if (m_body) {
        message.reserve(message.size() + 2 + m_body->size());
        message.append("\n\n", 2);
        message.append(*m_body);
    }
    return message;
}
