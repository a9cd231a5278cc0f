/*
 * Turns an address and the caller's request into the values of an opening handshake, and computes
 * the answer the server has to give. KWHTTPConnectMessageCreate draws on the address helpers for
 * Host, Origin and Authorization, while KWWebSocketAcceptForKey chains the SHA-1 and Base64
 * helpers. The functions share no state, but the key sent in the request must be the one later
 * given to KWWebSocketAcceptForKey, or the answers cannot match.
 */
#include "websocket/KWWebSocketUtilities.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

bool KWURLRequiresSSL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("wss") || scheme == QLatin1String("https");
}

QString KWURLHostForHeader(const QUrl &url)
{
    // QUrl gives an IPv6 host without its brackets, and no other kind of host contains a colon, so
    // "::1" becomes "[::1]" and "example.org" stays as it is.
    const QString host = url.host(QUrl::FullyEncoded);
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

quint16 KWURLTargetPort(const QUrl &url)
{
    const int port = url.port();
    if (port >= 0)
        return quint16(port);
    return KWURLRequiresSSL(url) ? 443 : 80;
}

QString KWURLOrigin(const QUrl &url)
{
    QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("wss"))
        scheme = QStringLiteral("https");
    else if (scheme == QLatin1String("ws"))
        scheme = QStringLiteral("http");
    QString origin = QStringLiteral("%1://%2").arg(scheme, KWURLHostForHeader(url));
    const int port = url.port();
    if (port >= 0 && !(port == 80 && scheme == QLatin1String("http"))
        && !(port == 443 && scheme == QLatin1String("https")))
        origin += QStringLiteral(":%1").arg(port);
    return origin;
}

std::optional<QString> KWBasicAuthorizationHeaderFromURL(const QUrl &url)
{
    const QString user = url.userName();
    const QString password = url.password();
    // A user name without a password, or the reverse, yields no header at all.
    if (user.isEmpty() || password.isEmpty())
        return std::nullopt;
    return QStringLiteral("Basic %1")
        .arg(KWBase64EncodedStringFromData(QStringLiteral("%1:%2").arg(user, password).toUtf8()));
}

KWHTTPMessage KWHTTPConnectMessageCreate(const QNetworkRequest &request, const QString &securityKey,
    int webSocketProtocolVersion, const QList<QNetworkCookie> &cookies, const QStringList &requestedProtocols)
{
    const QUrl url = request.url();
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    KWHTTPMessage message = KWHTTPMessage::request("GET", target);

    QString host = KWURLHostForHeader(url);
    if (url.port() >= 0)
        host += QStringLiteral(":%1").arg(url.port());
    message.setHeader("Host", host.toUtf8());

    QList<QByteArray> cookieParts;
    for (const QNetworkCookie &cookie : cookies) {
        // A cookie lacking a name or a value is skipped; the others share one field, as in "a=1;
        // b=2".
        if (!cookie.name().isEmpty() && !cookie.value().isEmpty())
            cookieParts.append(cookie.name() + '=' + cookie.value());
    }
    if (!cookieParts.isEmpty())
        message.setHeader("Cookie", cookieParts.join("; "));

    if (const auto authorization = KWBasicAuthorizationHeaderFromURL(url))
        message.setHeader("Authorization", authorization->toUtf8());

    message.setHeader("Upgrade", "websocket");
    message.setHeader("Connection", "Upgrade");
    message.setHeader("Sec-WebSocket-Key", securityKey.toUtf8());
    message.setHeader("Sec-WebSocket-Version", QByteArray::number(webSocketProtocolVersion));
    message.setHeader("Origin", KWURLOrigin(url).toUtf8());
    if (!requestedProtocols.isEmpty())
        message.setHeader("Sec-WebSocket-Protocol", requestedProtocols.join(QStringLiteral(", ")).toUtf8());

    for (const QByteArray &name : request.rawHeaderList())
        message.setHeader(name, request.rawHeader(name));
    return message;
}

QByteArray KWRandomData(qsizetype length)
{
    // The bytes may start uninitialised because the loop writes each of them; bounded(256) yields
    // 0 to 255.
    QByteArray data(length, Qt::Uninitialized);
    QRandomGenerator *random = QRandomGenerator::system();
    for (qsizetype i = 0; i < length; ++i)
        data[i] = char(random->bounded(256));
    return data;
}

QByteArray KWSHA1HashFromString(const QString &string)
{
    const QByteArray utf8 = string.toUtf8();
    return KWSHA1HashFromBytes(utf8.constData(), utf8.size());
}

QByteArray KWSHA1HashFromBytes(const char *bytes, qsizetype length)
{
    return QCryptographicHash::hash(QByteArrayView(bytes, length), QCryptographicHash::Sha1);
}

QString KWBase64EncodedStringFromData(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}

QString KWWebSocketAcceptForKey(const QString &securityKey)
{
    // The key is hashed as its Base64 text, not decoded first. The 20-byte digest becomes 28
    // characters.
    return KWBase64EncodedStringFromData(
        KWSHA1HashFromString(securityKey + QLatin1String(kKWWebSocketAcceptGUID)));
}
