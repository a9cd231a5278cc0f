#pragma once
// The user's application-support and cache folders, and the bundle's own folder in each (named after the
// bundle identifier).

#include <QString>

class BundlePaths {
public:
    // The user's application-support folder (XDG data home).
    static QString userApplicationSupportDirectory();
    // The user's cache folder (XDG cache home).
    static QString userCachesDirectory();
    // The two above with the bundle identifier as one more path component. Not created here.
    static QString applicationSupportFolder();
    static QString cachesFolder();
};
