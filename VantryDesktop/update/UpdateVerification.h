#pragma once
// What makes a download an update this program may install: it comes over https (or plain http from this
// machine's own loopback address, where the local service runs) and its SHA-256 digest is the one the update
// check announced. Anything else is refused before any of it is unpacked or run.

#include <QByteArray>
#include <QString>
#include <QUrl>

// What the user is told when a download is refused by these checks.
inline constexpr char kUpdateNotVerifiedMessage[] = "The update could not be verified.";

class UpdateVerification {
public:
    // Empty when an update may be fetched from address; else why not, for the log.
    static QString refusalOfAddress(const QUrl &address);
    // Empty when digest is a SHA-256 digest written in 64 hexadecimal digits (either case); else why not.
    static QString refusalOfDigest(const QString &digest);
    // Empty when bytes have the announced digest; else why not.
    static QString refusalOfDownload(const QByteArray &bytes, const QString &digest);
};
