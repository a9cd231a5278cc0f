#pragma once
// The user's cache folder, home of the credentials file and of downloaded images.

#include <QString>

class FileManagerCache {
public:
    // The first entry of the user's cache locations (for example ~/.cache).
    static QString userCachePath();
};
