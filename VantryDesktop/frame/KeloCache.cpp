#include "frame/KeloCache.h"

#include "frame/FrameLog.h"
#include "frame/telemetry/KeloFennicExceptionPayload.h"
#include "frame/telemetry/TWFennic.h"

#include "bundle/BundlePaths.h"
#include "core/PrivateFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

QString createdFolder(const QString &folder)
{
    if (!PrivateFiles::makeFolder(folder))
        qCWarning(lcKeloFrame, "Could not create bundle directory: %s", qUtf8Printable(folder));
    return folder;
}

// An image that cannot be cached is a programming error upstream (an empty screenshot, a
// download that is no image): it goes to telemetry, and the caller goes on without a cached file.
void reportUncacheableImage(const QString &reason)
{
    qCWarning(lcKeloFrame, "Attempted to cache an empty image");
    const std::invalid_argument error(reason.toStdString());
    KeloFennicExceptionPayload payload(&error);
    payload.setApplicationContext(fennicApplicationContext(__LINE__, "saveImageToCache"));
    KeloFennicExceptionPayload::logNetworkErrorInFennicWithInfo(payload);
}

QByteArray encoded(const QImage &image, const char *format, int quality, QString *error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        *error = writer.errorString();
        return {};
    }
    return bytes;
}

// Moves a file that is the only copy of what it holds from one folder to another. A rename keeps the file's
// owner-only mode; the cache and the data folder may lie on two disks, where a rename cannot be done, and
// then its bytes are written at the new place checked whole (QFile::rename's own copy is not: a full disk
// leaves an empty file and the call succeeds). False (logged) when it could not be moved: from is then left
// as it was.
bool moveRecord(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    const int renameError = errno;
    QString error = QString::fromLocal8Bit(std::strerror(renameError));
    if (renameError == EXDEV) {
        QFile source(from);
        if (source.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = source.readAll();
            if (source.error() == QFileDevice::NoError && PrivateFiles::write(to, bytes, &error))
                return true;
            if (source.error() != QFileDevice::NoError)
                error = source.errorString();
        } else {
            error = source.errorString();
        }
    }
    qCWarning(lcKeloFrame, "Could not move %s to %s, left where it was: %s", qUtf8Printable(from),
        qUtf8Printable(to), qUtf8Printable(error));
    return false;
}

} // namespace

QString KeloCache::userDataPath()
{
    return createdFolder(BundlePaths::cachesFolder());
}

QString KeloCache::fullCoursePath()
{
    return QDir(userDataPath()).filePath(QString::fromLatin1(kCourseFileName));
}

QString KeloCache::credentialsFolder()
{
    // A folder an earlier version made with the default mode is tightened.
    return createdFolder(BundlePaths::applicationSupportFolder());
}

QString KeloCache::fullAccountCredentialsPathWithEnvironment(const QString &host)
{
    return credentialsFolder() + QLatin1String(kCredentialsFilePrefix)
        + (host.isNull() ? QStringLiteral("(null)") : host);
}

QStringList KeloCache::settleCredentialsFiles(bool remembered)
{
    const QString pattern = QLatin1String(kCredentialsFilePrefix).mid(1) + QLatin1Char('*');
    QStringList moved;
    const QDir cache(BundlePaths::cachesFolder());
    const QString folder = credentialsFolder();
    for (const QString &name : cache.entryList({ pattern }, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString from = cache.filePath(name);
        const QString to = QDir(folder).filePath(name);
        // Left in the cache when it cannot be moved: it is the only copy, tried again at the next start.
        if (remembered && !QFileInfo::exists(to)) {
            if (!moveRecord(from, to))
                continue;
            QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            moved.append(to);
        }
        if (QFileInfo::exists(from) && !QFile::remove(from))
            qCWarning(lcKeloFrame, "Could not remove the old credentials file %s", qUtf8Printable(from));
    }
    if (!remembered) {
        const QDir own(folder);
        for (const QString &name : own.entryList({ pattern }, QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(own.filePath(name));
    }
    return moved;
}

QString KeloCache::imageFolder()
{
    return QDir(BundlePaths::cachesFolder()).filePath(QString::fromLatin1(IMAGE_PATH));
}

QString KeloCache::imagePathForQuestionId(const VantryID &questionId)
{
    return QDir(imageFolder()).filePath(questionId.toString() + QLatin1String(kImageExtension));
}

void KeloCache::saveImageDataToCache(const QByteArray &imageData, const VantryID &questionId)
{
    saveImageToCache(QImage::fromData(imageData), questionId);
}

void KeloCache::saveImageToCache(const QImage &image, const VantryID &questionId)
{
    createdFolder(imageFolder());
    if (image.isNull()) {
        reportUncacheableImage(QStringLiteral("The image to cache holds no bitmap"));
        return;
    }
    QString error;
    const QByteArray jpeg = encoded(image, "jpeg", kJpegQuality, &error);
    if (jpeg.isEmpty()) {
        reportUncacheableImage(QStringLiteral("The image could not be encoded as JPEG: %1").arg(error));
        return;
    }
    const QString path = imagePathForQuestionId(questionId);
    if (!PrivateFiles::write(path, jpeg, &error))
        qCWarning(lcKeloFrame, "Could not write the cached image %s: %s", qUtf8Printable(path),
            qUtf8Printable(error));
}

std::optional<QByteArray> KeloCache::getCachedImageDataForQuestionId(
    const VantryID &questionId, bool isThumbnail)
{
    QFile file(imagePathForQuestionId(questionId));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (!isThumbnail)
        return bytes;
    // A file that does not decode has no width to scale by; callers download the image again.
    const QImage image = QImage::fromData(bytes);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        qCWarning(lcKeloFrame, "The cached image %s does not decode", qUtf8Printable(file.fileName()));
        return std::nullopt;
    }
    QString error;
    const QByteArray thumbnail = encoded(thumbnailImage(image), "png", -1, &error);
    if (thumbnail.isEmpty())
        return std::nullopt;
    return thumbnail;
}

QImage KeloCache::scaleImage(const QImage &image, const QSize &size)
{
    if (image.isNull() || size.isEmpty())
        return QImage();
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage KeloCache::thumbnailImage(const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return QImage();
    const int height = std::max(1, qRound(double(image.height()) * kThumbnailWidth / image.width()));
    return scaleImage(image, QSize(kThumbnailWidth, height));
}
