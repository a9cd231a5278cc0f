#pragma once
// Helpers of the WebSocket client: address rules, the opening request, hashing and randomness.

#include "websocket/KWHTTPMessage.h"

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// RFC 6455 section 4.2.2: appended to the key before hashing for Sec-WebSocket-Accept.
inline constexpr char kKWWebSocketAcceptGUID[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
inline constexpr int kKWWebSocketProtocolVersion = 13;

// True when the scheme is "wss" or "https" (in any case).
bool KWURLRequiresSSL(const QUrl &url);
// The Origin value for the address: "http" for ws, "https" for wss, and the port unless it is
// the scheme's default one.
QString KWURLOrigin(const QUrl &url);
// "Basic <Base64 of user:password>" when the address carries both; nothing otherwise.
std::optional<QString> KWBasicAuthorizationHeaderFromURL(const QUrl &url);
// The opening handshake request: Host, cookies, Authorization, the upgrade fields, Origin,
// Sec-WebSocket-Protocol, then every header of the request itself (so the caller's win).
KWHTTPMessage KWHTTPConnectMessageCreate(const QNetworkRequest &request, const QString &securityKey,
    int webSocketProtocolVersion, const QList<QNetworkCookie> &cookies,
    const QStringList &requestedProtocols);
// Bytes from the system's secure random source.
QByteArray KWRandomData(qsizetype length);
QByteArray KWSHA1HashFromString(const QString &string);
QByteArray KWSHA1HashFromBytes(const char *bytes, qsizetype length);
// Standard Base64 without line breaks.
QString KWBase64EncodedStringFromData(const QByteArray &data);
// The Sec-WebSocket-Accept value the server must answer to the key.
QString KWWebSocketAcceptForKey(const QString &securityKey);
// The host as it stands in a Host field or a CONNECT line (IPv6 literals in brackets).
QString KWURLHostForHeader(const QUrl &url);
// The port the address names, or 443 with TLS and 80 without when it names none.
quint16 KWURLTargetPort(const QUrl &url);
