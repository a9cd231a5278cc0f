/*
 * A look-up stamps the file first, then returns the entry stored under an equal stamp or decodes
 * the file and replaces the entry. Entries leave when a look-up finds no file or keepOnly() omits
 * their question.
 */
#include "session/QuestionPictureCache.h"

#include "session/SessionLog.h"

#include "frame/KeloCache.h"

#include <QFile>

#include <sys/stat.h>

bool QuestionPictureCache::stampOf(const QString &path, FileStamp *stamp)
{
    struct stat info { };
    // A directory or other non-regular file counts as missing, and the stamp stays untouched.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    stamp->device = uint64_t(info.st_dev);
    stamp->inode = uint64_t(info.st_ino);
    stamp->size = int64_t(info.st_size);
    // Whole nanoseconds: 2 s and 5 ns give 2000000005, so two writes within one second can still
    // differ.
    stamp->modified = int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp->changed = int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return true;
}

QuestionPictureCache::Pictures QuestionPictureCache::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QImage image = QImage::fromData(file.readAll());
    if (image.isNull()) {
        qCWarning(lcKeloSession, "The cached image %s does not decode", qUtf8Printable(path));
        return {};
    }
    return { image, KeloCache::thumbnailImage(image) };
}

QuestionPictureCache::Pictures QuestionPictureCache::picturesForQuestionId(const VantryID &questionId)
{
    const QString path = KeloCache::imagePathForQuestionId(questionId);
    FileStamp stamp;
    if (!stampOf(path, &stamp)) {
        m_entries.remove(questionId);
        return {};
    }
    const auto found = m_entries.constFind(questionId);
    if (found != m_entries.cend() && found->path == path && found->stamp == stamp)
        return found->pictures;
    // A file replaced while it was read is read again at the next look-up: its stamp is taken
    // before the read.
    Entry entry { path, stamp, read(path) };
    const Pictures pictures = entry.pictures;
    // Null pictures are stored too, so an undecodable file is not decoded or logged again until
    // its stamp or path changes.
    m_entries.insert(questionId, std::move(entry));
    return pictures;
}

void QuestionPictureCache::keepOnly(const QSet<VantryID> &questionIds)
{
    // An empty set clears the whole cache.
    m_entries.removeIf([&](const auto &item) { return !questionIds.contains(item.key()); });
}
