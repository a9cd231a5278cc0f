/*
 * Turns byte buffers into Base64 text and back and computes their HMAC-SHA1 and MD5 through Qt,
 * with no state between calls.
 */
#include "signing/DataBase64.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

QString DataBase64::base64String(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}

std::optional<QByteArray> DataBase64::dataByBase64DecodingString(const QString &text)
{
    // Padding is dropped along with line breaks and other characters: "QQ==" becomes "QQ", which
    // still decodes to the single byte "A".
    QByteArray alphabetOnly;
    alphabetOnly.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+'
            || u == '/')
            alphabetOnly.append(char(u));
    }
    // Without padding a trailing group of two or three characters still yields its bytes.
    const QByteArray bytes = QByteArray::fromBase64(alphabetOnly);
    // A lone character such as "Q" also ends here, since its six bits make no whole byte.
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

QByteArray DataBase64::hmacWithKey(const QByteArray &data, const void *key, std::size_t length)
{
    // `key` must point to at least `length` bytes; zero bytes among them count.
    const QByteArray keyBytes(static_cast<const char *>(key), qsizetype(length));
    return QMessageAuthenticationCode::hash(data, keyBytes, QCryptographicHash::Sha1);
}

QByteArray DataBase64::md5Value(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}
