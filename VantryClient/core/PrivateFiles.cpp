#include "core/PrivateFiles.h"

#include "core/CoreLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The owner's bits Qt reports twice (as "owner" and as "user" for the process's own files) are
// compared without the second copy.
QFileDevice::Permissions modeOf(const QFileInfo &info)
{
    return info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

void tightenEntry(const QFileInfo &info)
{
    if (info.isSymLink())
        return;
    const QFileDevice::Permissions wanted
        = info.isDir() ? PrivateFiles::kFolderPermissions : PrivateFiles::kFilePermissions;
    if (modeOf(info) != wanted && !QFile::setPermissions(info.absoluteFilePath(), wanted))
        qCWarning(lcVantryCore, "Could not keep %s to its owner", qUtf8Printable(info.absoluteFilePath()));
}

} // namespace

bool PrivateFiles::makeFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    const QFileInfo info(path);
    if (info.isDir()) {
        tightenEntry(info);
        return true;
    }
    // Made from the top down, each missing folder its owner's from the start: a folder made open and
    // tightened later would stand open for a moment.
    QString made = path.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        made = QDir(made).filePath(part);
        if (QFileInfo(made).isDir())
            continue;
        if (!QDir().mkdir(made, kFolderPermissions) && !QFileInfo(made).isDir()) {
            qCWarning(lcVantryCore, "Could not create the folder %s", qUtf8Printable(made));
            return false;
        }
    }
    return true;
}

bool PrivateFiles::write(const QString &path, const QByteArray &bytes, QString *error, Link link)
{
    const auto fail = [error, &path](const QString &reason) {
        qCWarning(lcVantryCore, "Could not write %s (the file there is kept as it was): %s",
            qUtf8Printable(path), qUtf8Printable(reason));
        if (error)
            *error = reason;
        return false;
    };
    const QByteArray encoded = QFile::encodeName(path);
    if (link == Link::Refused) {
        // QSaveFile writes a link's target: what is at the name is looked at first, not followed.
        struct stat status { };
        if (::lstat(encoded.constData(), &status) == 0
            && (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()))
            return fail(QStringLiteral("%1 is not a file of this user's (a link, or another's)").arg(path));
    }
    if (!makeFolder(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("The folder of %1 could not be made").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // The temporary file is the one renamed over the old: owner-only before anything is in it.
    if (!file.setPermissions(kFilePermissions)) {
        file.cancelWriting();
        return fail(QStringLiteral("The file %1 could not be kept to its owner").arg(path));
    }
    // QSaveFile's commit renames the temporary file whatever its closing flush met (a full disk leaves it
    // empty or cut) and does not check its sync: both are done and checked here, and the size with them,
    // before it may rename anything.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    struct stat written { };
    if (::fsync(file.handle()) != 0 && errno != EINVAL) {
        const QString reason = QStringLiteral("The file %1 could not be synced: %2")
                                   .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        file.cancelWriting();
        return fail(reason);
    }
    if (::fstat(file.handle(), &written) != 0 || written.st_size != bytes.size()) {
        file.cancelWriting();
        return fail(QStringLiteral("The file %1 was not written whole").arg(path));
    }
    if (!file.commit())
        return fail(file.errorString());
    // The rename is on the disk only once its folder is synced: a power cut would otherwise leave the old
    // file, or none.
    const int folder = ::open(
        QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void PrivateFiles::tighten(const QString &folder)
{
    const QFileInfo root(folder);
    if (!root.isDir() || root.isSymLink())
        return;
    tightenEntry(root);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        tightenEntry(entries.fileInfo());
    }
}

void PrivateFiles::tightenFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        tightenEntry(info);
}
