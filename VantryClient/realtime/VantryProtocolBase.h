#pragma once
// What every message of the session socket has: the request id that pairs a reply with its
// request, the method, the resource path, an optional body and its description.
//
// On the wire a message is a JSON object (the header), then, only when a body follows, the two
// bytes "\n\n" and the body's bytes.

#include "core/VantryDate.h"
#include "core/VantryID.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The methods of the socket protocol. Only GET, PUT, PUSH and RESP are accepted from the service.
inline constexpr char kSocketMethodGet[] = "GET";
inline constexpr char kSocketMethodPut[] = "PUT";
inline constexpr char kSocketMethodPost[] = "POST";
inline constexpr char kSocketMethodPush[] = "PUSH";
inline constexpr char kSocketMethodResponse[] = "RESP";

// Header keys.
inline constexpr char kSocketDateKey[] = "datems";
inline constexpr char kSocketMethodKey[] = "method";
inline constexpr char kSocketRequestIdKey[] = "request-id";
inline constexpr char kSocketContentTypeKey[] = "Content-Type";
inline constexpr char kSocketResourceKey[] = "resource";
inline constexpr char kSocketClientTagKey[] = "Client-Tag";
inline constexpr char kSocketContentMD5Key[] = "Content-MD5";
inline constexpr char kSocketStatusKey[] = "status";

class VantryProtocolBase {
public:
    virtual ~VantryProtocolBase() = default;

    // Absent on a received message whose "request-id" is missing or not identifier text.
    std::optional<VantryID> requestId() const { return m_requestId; }
    QString method() const { return m_method; }
    std::optional<QString> contentType() const { return m_contentType; }
    void setContentType(const std::optional<QString> &contentType) { m_contentType = contentType; }
    std::optional<VantryDate> date() const { return m_date; }
    void setDate(const std::optional<VantryDate> &date) { m_date = date; }
    // Absent when the message has none; a zero-byte body is a body.
    const std::optional<QByteArray> &body() const { return m_body; }
    void setBody(const std::optional<QByteArray> &body) { m_body = body; }
    // One element per path segment, for example {"session", "end", <session id>}.
    const QStringList &resource() const { return m_resource; }
    void setResource(const QStringList &resource) { m_resource = resource; }
    // Base64 of the body's MD5 digest.
    std::optional<QString> md5Checksum() const { return m_md5Checksum; }
    void setMd5Checksum(const std::optional<QString> &checksum) { m_md5Checksum = checksum; }
    QString clientTag() const { return m_clientTag; }
    void setClientTag(const QString &clientTag) { m_clientTag = clientTag; }

protected:
    std::optional<VantryID> m_requestId;
    QString m_method;
    std::optional<QString> m_contentType;
    std::optional<VantryDate> m_date;
    std::optional<QByteArray> m_body;
    QStringList m_resource;
    std::optional<QString> m_md5Checksum;
    QString m_clientTag;
};
