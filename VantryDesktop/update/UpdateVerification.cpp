/*
 * Decides whether an update may be fetched from an address and whether the fetched bytes are the
 * announced ones. Each check returns an empty string to accept and a reason to refuse, so a caller
 * must stop on any non-empty result. The checks share no state, and the download check starts with
 * the digest check.
 */
#include "update/UpdateVerification.h"

#include <QCryptographicHash>
#include <QHostAddress>

namespace {

constexpr qsizetype kSha256HexDigits = 64;

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString UpdateVerification::refusalOfAddress(const QUrl &address)
{
    if (!address.isValid() || address.host().isEmpty())
        return QStringLiteral("the download address \"%1\" names no host").arg(address.toString());
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    if (scheme == QLatin1String("http") && isLoopbackHost(address.host()))
        return {};
    return QStringLiteral("the download address \"%1\" is neither https nor this machine's own")
        .arg(address.toString());
}

QString UpdateVerification::refusalOfDigest(const QString &digest)
{
    if (digest.isEmpty())
        return QStringLiteral("the update check announced no digest of the download");
    if (digest.size() != kSha256HexDigits)
        return QStringLiteral("the announced digest is not a SHA-256 digest (%1 digits)").arg(digest.size());
    for (const QChar c : digest) {
        // Compared as they are: a character that only some case mapping turns into a digit is none.
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return QStringLiteral("the announced digest is not hexadecimal");
    }
    return {};
}

QString UpdateVerification::refusalOfDownload(const QByteArray &bytes, const QString &digest)
{
    // A missing or malformed digest is refused with its own reason, before any hashing.
    if (const QString refusal = refusalOfDigest(digest); !refusal.isEmpty())
        return refusal;
    const QByteArray actual = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    // toHex writes lower case, whereas the announced digest may use upper case.
    if (QString::fromLatin1(actual).compare(digest, Qt::CaseInsensitive) != 0)
        return QStringLiteral("the download's SHA-256 digest is %1, not the announced %2")
            .arg(QString::fromLatin1(actual), digest);
    return {};
}
