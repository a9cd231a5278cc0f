/*
 * Turns a web launch path into a map of arguments that empties as they are used. The constructor
 * splits, decodes and stores the pairs, then copies the map, so the original arguments survive
 * while the consume calls take from the working one. The poll and quiz consumers share
 * consumeCourseToken, which also discards the rival request.
 */
#include "frame/TWWebLaunchService.h"

#include "frame/FrameLog.h"

#include <QStringDecoder>
#include <QStringList>

#include <cctype>

namespace {

// The part with its percent escapes decoded as UTF-8; nothing when an escape is malformed or the
// bytes are not valid UTF-8.
std::optional<QString> percentDecoded(const QString &part)
{
    const QByteArray encoded = part.toUtf8();
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%')
            continue;
        // Checked by hand because fromPercentEncoding reports no error for a malformed escape.
        // Both digits must be there: in "a%4", of size 3, the escape starts at 1, and 1 + 2
        // reaches the size, so the part is refused.
        if (i + 2 >= encoded.size() || !std::isxdigit(uchar(encoded[i + 1]))
            || !std::isxdigit(uchar(encoded[i + 2])))
            return std::nullopt;
        i += 2;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

TWWebLaunchService::TWWebLaunchService(const std::optional<QString> &url)
{
    if (!url)
        return;
    // Splitting comes before decoding, so an escaped slash stays inside its part: "login/a%2Fb"
    // gives the key "login" with the value "a/b".
    const QStringList parts = url->split(u'/');
    // The log shows the path without the one-time sign-in token.
    QStringList logged = parts;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const std::optional<QString> key = percentDecoded(parts[i]);
        if (!key)
            continue;
        // Compared after decoding and ahead of the duplicate check, so an escaped spelling of the
        // key or a repeated login pair is masked too.
        if (*key == QLatin1String(kWebLaunchLoginKey))
            logged[i + 1] = QStringLiteral("(token)");
        if (m_webArgs.contains(*key))
            continue;
        // A value that does not decode stores nothing, so a later pair with the same key can still
        // supply one.
        const std::optional<QString> value = percentDecoded(parts[i + 1]);
        if (value)
            m_webArgs.insert(*key, *value);
    }
    qCInfo(lcKeloFrame).noquote() << "WebLaunchService Initialized with:" + logged.join(u'/');
    m_originalWebArgs = m_webArgs;
}

std::optional<QString> TWWebLaunchService::consumeValueForKey(const QString &key)
{
    const auto found = m_webArgs.constFind(key);
    if (found == m_webArgs.constEnd())
        return std::nullopt;
    // Copied before the erase, which invalidates the iterator and the text it refers to.
    const QString value = *found;
    m_webArgs.erase(found);
    return value;
}

std::optional<QString> TWWebLaunchService::consumeLoginToken()
{
    return consumeValueForKey(QString::fromLatin1(kWebLaunchLoginKey));
}

std::optional<VantryID> TWWebLaunchService::consumeStartPollToken()
{
    return consumeCourseToken(kWebLaunchStartPollKey, kWebLaunchStartQuizKey);
}

std::optional<VantryID> TWWebLaunchService::consumeStartQuizToken()
{
    return consumeCourseToken(kWebLaunchStartQuizKey, kWebLaunchStartPollKey);
}

std::optional<VantryID> TWWebLaunchService::consumeCourseToken(const char *key, const char *otherKey)
{
    const std::optional<QString> value = consumeValueForKey(QString::fromLatin1(key));
    if (!value)
        return std::nullopt;
    // One web launch starts one session: the other kind's request goes with it.
    consumeValueForKey(QString::fromLatin1(otherKey));
    // Both keys are gone by now, so text that is no identifier still uses up the request.
    return VantryID::identifierFromString(*value);
}

void TWWebLaunchService::consumeAll()
{
    m_webArgs.clear();
}
