/*
 * Joins the user's XDG data and cache folders with the bundle identifier, which is read on each
 * call, so a replaced identifier changes the paths too; no folder is created.
 */
#include "BundlePaths.h"

#include "BundleInfo.h"

#include <QDir>
#include <QStandardPaths>

QString BundlePaths::userApplicationSupportDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString BundlePaths::userCachesDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString BundlePaths::applicationSupportFolder()
{
    return QDir(userApplicationSupportDirectory()).filePath(BundleInfo::bundleIdentifier());
}

QString BundlePaths::cachesFolder()
{
    return QDir(userCachesDirectory()).filePath(BundleInfo::bundleIdentifier());
}
