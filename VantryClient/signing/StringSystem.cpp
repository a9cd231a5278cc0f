/*
 * Puts together the client tag from two fixed texts, the application's version and the operating
 * system's version, asking Qt anew on each call.
 */
#include "signing/StringSystem.h"

#include <QCoreApplication>
#include <QOperatingSystemVersion>
#include <QStringList>
#include <QSysInfo>

QString StringSystem::clientType()
{
    return QString::fromLatin1(kClientType);
}

QString StringSystem::platformName()
{
    return QString::fromLatin1(kPlatformName);
}

QString StringSystem::versionNumber()
{
    return QCoreApplication::applicationVersion();
}

QString StringSystem::OSVersion()
{
    long numbers[3] = { 0, 0, 0 };
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    if (os.majorVersion() >= 0) {
        numbers[0] = os.majorVersion();
        // Qt reports an unknown minor or micro number as -1, which would otherwise appear in the
        // tag.
        numbers[1] = std::max(0, os.minorVersion());
        numbers[2] = std::max(0, os.microVersion());
    } else {
        // Qt knows no version numbers for Linux; the distribution's release stands in ("12" on
        // Debian 12, "22.04" on Ubuntu 22.04).
        const QStringList parts = QSysInfo::productVersion().split(u'.');
        // Missing parts stay 0 and a part that is not a number becomes 0, so "22.04" ends as
        // "22.4.0".
        for (int i = 0; i < 3 && i < parts.size(); ++i)
            numbers[i] = parts.at(i).toLong();
    }
    return QStringLiteral("%1.%2.%3").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]);
}

QString StringSystem::clientTag()
{
    return QStringLiteral("KELO/%1/%2/%3/%4").arg(clientType(), versionNumber(), platformName(), OSVersion());
}
