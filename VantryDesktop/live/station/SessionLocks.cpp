#include "live/station/SessionLocks.h"

#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSessionLocks, "kelo.station.locks")

namespace {

// A holder removes its file as it gives the lock back: a taker that opened the file just before may lock
// what was removed, and tries the file now at the name again, this many times at most.
constexpr int kTries = 8;

struct Attempt {
    int fd = -1;
    bool heldElsewhere = false;
    QString error;
};

bool sameFile(int fd, const QByteArray &path)
{
    struct stat opened { };
    struct stat named { };
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

Attempt lockFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    for (int tries = 0; tries < kTries; ++tries) {
        // Not through a link: the folder is the user's alone, and a link there is no lock of ours. Not handed
        // to the programs this one starts: a lock of the open file would live on in them.
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return { -1, false, qt_error_string(errno) };
        struct flock lock { };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // The whole file, however long (it stays empty).
        lock.l_start = 0;
        lock.l_len = 0;
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EAGAIN || error == EACCES)
                return { -1, true, QString() };
            return { -1, false, qt_error_string(error) };
        }
        if (sameFile(fd, native))
            return { fd, false, QString() };
        ::close(fd);
    }
    return { -1, false, QStringLiteral("its file is replaced again and again") };
}

} // namespace

SessionLocks::SessionLocks(QString folder)
    : m_folder(std::move(folder))
{
}

SessionLocks::~SessionLocks()
{
    for (const Lock &lock : std::as_const(m_locks))
        if (lock.fd >= 0)
            ::close(lock.fd);
}

SessionLocks::Hold SessionLocks::take(const QString &name, bool kept)
{
    const auto found = m_locks.find(name);
    const bool keptAlready = found != m_locks.end() && found->kept;
    if (found != m_locks.end() && found->fd >= 0) {
        found->kept = keptAlready || kept;
        return Hold::Held;
    }
    const QString path = QDir(m_folder).filePath(name + QLatin1String(kSuffix));
    const Attempt attempt = lockFile(path);
    if (attempt.fd >= 0) {
        m_locks.insert(name, { attempt.fd, keptAlready || kept });
        m_toldFailed.remove(name);
        return Hold::Held;
    }
    // In hand here all the same, unguarded: this program's own take-up leaves it alone, and the lock is tried
    // again as it is kept again.
    if (kept)
        m_locks.insert(name, { -1, true });
    if (attempt.heldElsewhere)
        return Hold::HeldElsewhere;
    if (!m_toldFailed.contains(name)) {
        m_toldFailed.insert(name);
        qCWarning(lcSessionLocks,
            "The lock %s cannot be taken (%s): another KELO of this user could take this session up",
            qUtf8Printable(path), qUtf8Printable(attempt.error));
    }
    return Hold::Failed;
}

SessionLocks::Hold SessionLocks::keep(const QString &name)
{
    const std::lock_guard guard(m_mutex);
    if (!m_locks.contains(name) && !QFile::exists(m_folder))
        PrivateFiles::makeFolder(m_folder);
    return take(name, true);
}

void SessionLocks::giveBack(const QString &name, bool removeFile)
{
    const auto found = m_locks.find(name);
    if (found == m_locks.end())
        return;
    // Removed while still held, so that no one locks a file at the name in between; a taker that opened the
    // file before then finds it is not the one at the name (lockFile).
    if (found->fd >= 0) {
        if (removeFile)
            QFile::remove(QDir(m_folder).filePath(name + QLatin1String(kSuffix)));
        ::close(found->fd);
    }
    m_locks.erase(found);
}

void SessionLocks::release(const QString &name)
{
    const std::lock_guard guard(m_mutex);
    giveBack(name, true);
}

QStringList SessionLocks::claim(const QStringList &records, QLatin1String suffix, QStringList *heldElsewhere)
{
    const std::lock_guard guard(m_mutex);
    QStringList free;
    for (const QString &record : records) {
        if (!record.endsWith(suffix))
            continue;
        const QString name = record.left(record.size() - suffix.size());
        const auto found = m_locks.constFind(name);
        // Live here, or sent and ended here: not for a take-up.
        if (found != m_locks.cend() && found->kept)
            continue;
        switch (take(name, false)) {
        case Hold::HeldElsewhere:
            qCInfo(lcSessionLocks, "The record %s is of a session another KELO has in hand: it is left alone",
                qUtf8Printable(record));
            if (heldElsewhere != nullptr)
                heldElsewhere->append(record);
            break;
        case Hold::Held:
        case Hold::Failed:
            free.append(record);
            break;
        }
    }
    return free;
}

void SessionLocks::releaseClaims()
{
    const std::lock_guard guard(m_mutex);
    const QStringList names = m_locks.keys();
    for (const QString &name : names)
        if (!m_locks.value(name).kept)
            giveBack(name, false);
}

bool SessionLocks::holds(const QString &name) const
{
    const std::lock_guard guard(m_mutex);
    const auto found = m_locks.constFind(name);
    return found != m_locks.cend() && found->fd >= 0;
}
