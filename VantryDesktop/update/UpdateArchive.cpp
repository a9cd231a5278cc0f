#include "update/UpdateArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kBlock = 512;

struct Header {
    QByteArray name;
    QByteArray linkName;
    qint64 size = 0;
    mode_t mode = 0;
    char type = '0';
};

QByteArray field(const char *block, int offset, int length)
{
    const char *start = block + offset;
    const void *end = std::memchr(start, '\0', std::size_t(length));
    return QByteArray(start, end != nullptr ? static_cast<const char *>(end) - start : length);
}

// An octal number field, or a base-256 one (the top bit of its first byte set). -1 when it is neither.
qint64 number(const char *block, int offset, int length)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(block + offset);
    if ((bytes[0] & 0x80) != 0) {
        qint64 value = bytes[0] & 0x7f;
        for (int i = 1; i < length; ++i) {
            if (value > (std::numeric_limits<qint64>::max() >> 8))
                return -1;
            value = (value << 8) | bytes[i];
        }
        return value;
    }
    qint64 value = 0;
    int i = 0;
    while (i < length && bytes[i] == ' ')
        ++i;
    bool digits = false;
    for (; i < length && bytes[i] >= '0' && bytes[i] <= '7'; ++i) {
        if (value > (std::numeric_limits<qint64>::max() >> 3))
            return -1;
        value = value * 8 + (bytes[i] - '0');
        digits = true;
    }
    for (; i < length; ++i) {
        if (bytes[i] != ' ' && bytes[i] != '\0')
            return -1;
    }
    return digits ? value : 0;
}

bool checksumMatches(const char *block)
{
    const qint64 stored = number(block, 148, 8);
    qint64 sum = 0;
    for (int i = 0; i < kBlock; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(block[i]);
    return stored == sum;
}

bool allZero(const char *block)
{
    for (int i = 0; i < kBlock; ++i) {
        if (block[i] != '\0')
            return false;
    }
    return true;
}

// The records of a pax extended header ("<length> <key>=<value>\n" each).
QHash<QByteArray, QByteArray> paxRecords(const QByteArray &data)
{
    QHash<QByteArray, QByteArray> records;
    qsizetype at = 0;
    while (at < data.size()) {
        const qsizetype space = data.indexOf(' ', at);
        if (space < 0)
            break;
        bool ok = false;
        const qsizetype length = data.mid(at, space - at).toLongLong(&ok);
        if (!ok || length <= space - at || at + length > data.size())
            break;
        const QByteArray record = data.mid(space + 1, length - (space - at) - 2);
        const qsizetype equals = record.indexOf('=');
        if (equals > 0)
            records.insert(record.left(equals), record.mid(equals + 1));
        at += length;
    }
    return records;
}

QString pathIn(const QString &destination, const QString &relative)
{
    return destination + QLatin1Char('/') + relative;
}

// Makes every folder above relative that is missing; one that is there must be a real folder, not a link
// (writing through a link could leave the destination) nor a file.
QString prepareParents(const QString &destination, const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    QString path = destination;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        const QByteArray encoded = QFile::encodeName(path);
        struct stat info { };
        if (::lstat(encoded.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return QStringLiteral("\"%1\" lies under \"%2\", which is no folder")
                    .arg(relative, parts.at(i));
            continue;
        }
        if (::mkdir(encoded.constData(), 0755) != 0)
            return QStringLiteral("cannot make the folder of \"%1\": %2")
                .arg(relative, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return {};
}

QString writeFile(const QString &path, const QString &relative, const char *data, qint64 size, mode_t mode)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info { };
    if (::lstat(encoded.constData(), &info) == 0) {
        // A later copy of a file replaces the earlier one, as tar does; nothing else is replaced.
        if (!S_ISREG(info.st_mode) || ::unlink(encoded.constData()) != 0)
            return QStringLiteral("\"%1\" is in the archive twice").arg(relative);
    }
    // The permission bits only (never set-user-id, set-group-id or sticky), given as the file is made so that
    // the user's mask applies, as for any file made here: an entry marked 0777 is not left writable by
    // others. The owner may always read and write it; the folder around it is private until it is installed.
    const int fd = ::open(
        encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, (mode & 0777) | 0600);
    if (fd < 0)
        return QStringLiteral("cannot write \"%1\": %2")
            .arg(relative, QString::fromLocal8Bit(std::strerror(errno)));
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, std::size_t(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return QStringLiteral("cannot write \"%1\": %2").arg(relative, reason);
        }
        written += n;
    }
    if (::close(fd) != 0)
        return QStringLiteral("cannot write \"%1\"").arg(relative);
    return {};
}

QString makeFolder(const QString &path, const QString &relative, mode_t mode)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info { };
    if (::lstat(encoded.constData(), &info) == 0)
        return S_ISDIR(info.st_mode) ? QString()
                                     : QStringLiteral("\"%1\" is in the archive twice").arg(relative);
    // The owner keeps the right to fill it.
    if (::mkdir(encoded.constData(), (mode & 0777) | 0700) != 0)
        return QStringLiteral("cannot make \"%1\": %2")
            .arg(relative, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

QString makeLink(const QString &path, const QString &relative, const QString &target)
{
    if (!UpdateArchive::linkStaysInside(relative, target))
        return QStringLiteral("the link \"%1\" points out of the update (\"%2\")").arg(relative, target);
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) != 0)
        return QStringLiteral("cannot make the link \"%1\": %2")
            .arg(relative, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

} // namespace

QString UpdateArchive::safeRelativePath(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return {};
    QStringList kept;
    for (const QString &part : name.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return {};
        if (!part.isEmpty() && part != QLatin1String("."))
            kept.append(part);
    }
    return kept.join(QLatin1Char('/'));
}

bool UpdateArchive::linkStaysInside(const QString &path, const QString &target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return false;
    // The link's own folder is a real folder (nothing is ever written under a link), so its depth below the
    // destination is what its path says, and the target's leading ".." parts climb real folders. Any part
    // named after that may be a link (made before this one, or after it), which leads anywhere inside: a
    // ".." behind it would climb from there, not back to where the text says, so none is taken.
    qsizetype depth = path.count(QLatin1Char('/'));
    bool descended = false;
    for (const QString &part : target.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part != QLatin1String("..")) {
            descended = true;
            continue;
        }
        if (descended || --depth < 0)
            return false;
    }
    return true;
}

QString UpdateArchive::linkLeaving(const QString &folder)
{
    // Links are not followed: every folder walked is a real one below folder.
    QDirIterator entries(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    const QDir root(folder);
    while (entries.hasNext()) {
        entries.next();
        if (!entries.fileInfo().isSymLink())
            continue;
        char target[4096];
        const ssize_t length
            = ::readlink(QFile::encodeName(entries.filePath()).constData(), target, sizeof target - 1);
        const QString relative = root.relativeFilePath(entries.filePath());
        const QString text = length < 0 ? QString() : QFile::decodeName(QByteArray(target, length));
        // A target that fills the buffer may have been cut short, and cut it could look as if it stayed in.
        const bool whole = length >= 0 && length < ssize_t(sizeof target - 1);
        if (!whole || !linkStaysInside(relative, text))
            return relative + QStringLiteral(" -> ") + text;
    }
    return {};
}

QString UpdateArchive::extract(const QByteArray &archive, const QString &destination)
{
    const char *data = archive.constData();
    const qsizetype total = archive.size();
    if (total < kBlock)
        return QStringLiteral("the download is no archive (%1 bytes)").arg(total);
    qsizetype at = 0;
    QByteArray longName;
    QByteArray longLink;
    QHash<QByteArray, QByteArray> pax;
    int entries = 0;
    bool ended = false;
    while (at + kBlock <= total) {
        const char *block = data + at;
        if (allZero(block)) {
            ended = true;
            break;
        }
        if (!checksumMatches(block))
            return entries == 0 ? QStringLiteral("the download is no archive")
                                : QStringLiteral("the archive is damaged after %1 entries").arg(entries);
        Header header;
        header.type = block[156];
        header.size = number(block, 124, 12);
        header.mode = mode_t(number(block, 100, 8));
        header.name = field(block, 0, 100);
        header.linkName = field(block, 157, 100);
        if (std::memcmp(block + 257, "ustar", 5) == 0) {
            const QByteArray prefix = field(block, 345, 155);
            if (!prefix.isEmpty())
                header.name = prefix + '/' + header.name;
        }
        if (pax.contains("size")) {
            bool ok = false;
            header.size = pax.value("size").toLongLong(&ok);
            if (!ok)
                header.size = -1;
        }
        if (header.size < 0 || header.size > total)
            return QStringLiteral("the archive is damaged: an entry has no valid size");
        const qsizetype dataStart = at + kBlock;
        const qsizetype padded = (header.size + kBlock - 1) / kBlock * kBlock;
        if (dataStart + header.size > total)
            return QStringLiteral("the archive ends early: the download is incomplete");
        const QByteArray content = QByteArray::fromRawData(data + dataStart, header.size);
        at = dataStart + padded;

        // Records that describe the next entry.
        switch (header.type) {
        case 'x':
            pax = paxRecords(QByteArray(content.constData(), content.size()));
            continue;
        case 'g':
            continue;
        case 'L':
            longName = QByteArray(content.constData(), content.size());
            longName.truncate(longName.indexOf('\0') < 0 ? longName.size() : longName.indexOf('\0'));
            continue;
        case 'K':
            longLink = QByteArray(content.constData(), content.size());
            longLink.truncate(longLink.indexOf('\0') < 0 ? longLink.size() : longLink.indexOf('\0'));
            continue;
        default:
            break;
        }
        if (!longName.isEmpty())
            header.name = longName;
        if (!longLink.isEmpty())
            header.linkName = longLink;
        if (pax.contains("path"))
            header.name = pax.value("path");
        if (pax.contains("linkpath"))
            header.linkName = pax.value("linkpath");
        longName.clear();
        longLink.clear();
        pax.clear();
        ++entries;

        const QString name = QString::fromUtf8(header.name);
        const QString relative = safeRelativePath(name);
        if (relative.isEmpty()) {
            const bool isRoot = !name.startsWith(QLatin1Char('/'))
                && !name.split(QLatin1Char('/')).contains(QLatin1String("..")) && header.type == '5';
            if (isRoot)
                continue;
            return QStringLiteral("the entry \"%1\" would leave the update's folder").arg(name);
        }
        if (const QString error = prepareParents(destination, relative); !error.isEmpty())
            return error;
        const QString path = pathIn(destination, relative);
        QString error;
        switch (header.type) {
        case '0':
        case '\0':
        case '7':
            error = writeFile(path, relative, content.constData(), header.size, header.mode);
            break;
        case '5':
            error = makeFolder(path, relative, header.mode);
            break;
        case '2':
            error = makeLink(path, relative, QString::fromUtf8(header.linkName));
            break;
        default:
            error = QStringLiteral("the entry \"%1\" is of a kind an application does not hold (type '%2')")
                        .arg(relative, QString::fromLatin1(&header.type, 1));
            break;
        }
        if (!error.isEmpty())
            return error;
    }
    if (!ended && entries == 0)
        return QStringLiteral("the download is no archive");
    if (!ended)
        return QStringLiteral("the archive ends early: the download is incomplete");
    return {};
}
