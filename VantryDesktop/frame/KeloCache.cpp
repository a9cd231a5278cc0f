#include "frame/KeloCache.h"

#include "bundle/BundlePaths.h"
#include "frame/FrameLog.h"

#include <QDir>

QString KeloCache::applicationCacheFolder()
{
    const QString folder = BundlePaths::cachesFolder();
    if (!QDir().mkpath(folder))
        qCWarning(lcKeloFrame, "Could not create bundle directory: %s", qUtf8Printable(folder));
    return folder;
}

QString KeloCache::fullCoursePath()
{
    return QDir(applicationCacheFolder()).filePath(QString::fromLatin1(kCourseFileName));
}
