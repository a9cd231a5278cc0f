#pragma once
// Base64 text and digests of byte buffers, as the request signer and the socket messages use them.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

class DataBase64 {
public:
    // Standard alphabet, "=" padding, no line breaks.
    static QString base64String(const QByteArray &data);
    // Characters outside the alphabet are skipped; nothing when no byte results.
    static std::optional<QByteArray> dataByBase64DecodingString(const QString &text);
    // The 20-byte HMAC-SHA1 of `data` under the first `length` bytes of `key`.
    static QByteArray hmacWithKey(const QByteArray &data, const void *key, std::size_t length);
    // The 16-byte MD5 digest.
    static QByteArray md5Value(const QByteArray &data);
};
