/*
 * Returns Qt's first generic cache location, or an empty path without one.
 */
#include "service/FileManagerCache.h"

#include <QStandardPaths>

QString FileManagerCache::userCachePath()
{
    return QStandardPaths::standardLocations(QStandardPaths::GenericCacheLocation).value(0);
}
