#pragma once
// The client tag that every request and socket message carries, and its parts.

#include <QString>

// Texts the service reads from the client tag.
inline constexpr char kClientType[] = "INSTRUCTOR";
inline constexpr char kPlatformName[] = "MAC";

class StringSystem {
public:
    static QString clientType();
    static QString platformName();
    // The application's version (QCoreApplication::applicationVersion()).
    static QString versionNumber();
    // The operating system's version as "major.minor.patch".
    static QString OSVersion();
    // "KELO/<client type>/<version>/<platform>/<OS version>", for example
    // KELO/INSTRUCTOR/1.0.0/MAC/12.0.0.
    static QString clientTag();
};
