#include "update/UpdateInstaller.h"

#include "update/UpdateArchive.h"
#include "update/UpdateLog.h"
#include "update/UpdateVerification.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// The updater script is a resource of this library; a program linking it statically loads it here.
static void loadUpdateResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(update);
        return true;
    }();
    Q_UNUSED(loaded);
}

namespace {

PreparedUpdate failed(const QString &privateFolder, const QString &error, bool unusable = false)
{
    if (!privateFolder.isEmpty())
        QDir(privateFolder).removeRecursively();
    PreparedUpdate update;
    update.error = error;
    update.unusable = unusable;
    return update;
}

// A new file that only its owner can read, refused when anything is there already.
bool writePrivateFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

// A real folder (not a link) holding the program as a real, executable file.
bool holdsApplication(const QString &folder)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    const QString program = folder + QLatin1Char('/') + QLatin1String(kUpdateProgramName);
    if (::lstat(QFile::encodeName(program).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return (info.st_mode & S_IXUSR) != 0;
}

// Whether this user may change the folder. The superuser passes every access check, so for it the folder's
// mode decides: a folder that nobody may write is not one to replace.
bool mayChangeFolder(const QString &folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    struct stat info { };
    if (::stat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (::access(encoded.constData(), W_OK | X_OK) != 0)
        return false;
    return ::geteuid() != 0 || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The lines after the first of folder's marker, trimmed and without empty ones, when folder carries a marker
// (a real file) whose first line names the application; nothing otherwise.
std::optional<QList<QByteArray>> applicationMarkerLines(const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(kApplicationMarkerFileName);
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    QFile marker(path);
    if (!marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A marker names a few entries: what is beyond this is no marker of ours.
    const QList<QByteArray> lines = marker.read(64 * 1024).split('\n');
    const QByteArray first = lines.value(0).trimmed();
    const QByteArray name(kUpdateApplicationFolderName);
    if (first != name && !first.startsWith(name + ' '))
        return std::nullopt;
    QList<QByteArray> entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (const QByteArray entry = lines.at(i).trimmed(); !entry.isEmpty())
            entries.append(entry);
    }
    return entries;
}

bool carriesApplicationMarker(const QString &folder)
{
    return applicationMarkerLines(folder).has_value();
}

bool isKnownApplicationEntry(const QString &entry)
{
    for (const char *known : kKnownApplicationEntries) {
        const QLatin1String pattern(known);
        if (pattern.endsWith(QLatin1Char('*')) ? entry.startsWith(pattern.chopped(1)) : entry == pattern)
            return true;
    }
    return false;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Writes the marker the folder will carry once installed: the update's own first line (or the application's
// name), then the update's entries, so that the next update knows what it may replace. Empty, or why not.
QString markApplicationEntries(const QString &application)
{
    const QString path = application + QLatin1Char('/') + QLatin1String(kApplicationMarkerFileName);
    const QByteArray encoded = QFile::encodeName(path);
    QByteArray first(kUpdateApplicationFolderName);
    struct stat info { };
    if (::lstat(encoded.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return QStringLiteral("its %1 is a folder").arg(QLatin1String(kApplicationMarkerFileName));
        QFile marker(path);
        if (S_ISREG(info.st_mode) && marker.open(QIODevice::ReadOnly)) {
            const QByteArray line = marker.readLine(256).trimmed();
            if (line.startsWith(first + ' '))
                first = line;
        }
        // Never written through: a link would lead the marker onto another of the update's files.
        if (::unlink(encoded.constData()) != 0)
            return QStringLiteral("cannot replace its %1").arg(QLatin1String(kApplicationMarkerFileName));
    }
    QStringList entries = entriesOf(application);
    if (!entries.contains(QLatin1String(kApplicationMarkerFileName)))
        entries.append(QLatin1String(kApplicationMarkerFileName));
    entries.sort();
    QByteArray text = first + '\n';
    for (const QString &entry : entries) {
        if (entry.contains(QLatin1Char('\n')) || entry.contains(QLatin1Char('\r'))
            || entry.trimmed() != entry)
            return QStringLiteral("an entry's name cannot be written in its marker (%1)")
                .arg(entry.trimmed());
        text += QFile::encodeName(entry) + '\n';
    }
    if (!writePrivateFile(path, text,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::ReadOther))
        return QStringLiteral("cannot write its %1").arg(QLatin1String(kApplicationMarkerFileName));
    return {};
}

// The package list (dpkg's "<package>.list", one installed path a line) that names the program, if any.
QString packageListNaming(const QString &database, const QString &program)
{
    const QDir lists(database);
    // Our package's own lists only: reading every package's would take long for nothing.
    for (const QString &name :
        lists.entryList({ QStringLiteral("kelo.list"), QStringLiteral("kelo:*.list") }, QDir::Files)) {
        QFile list(lists.filePath(name));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        while (!list.atEnd()) {
            if (QFile::decodeName(list.readLine().trimmed()) == program)
                return list.fileName();
        }
    }
    return {};
}

// The updater's journal beside folder.
QString journalPathOf(const QString &folder)
{
    const QFileInfo info(QDir::cleanPath(folder));
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QLatin1String(kUpdateJournalSuffix));
}

} // namespace

bool UpdateInstaller::isUpdaterJournal(const QString &path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_size > 64 * 1024)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    const QByteArray first = lines.value(0);
    const bool headed = first == kUpdateJournalHeading;
    // An older updater's journal has no heading but its process id: a file of the user's may start with a
    // number too, so it counts only with the lines that updater always wrote.
    if (!headed && (first.isEmpty() || !std::all_of(first.begin(), first.end(), [](char c) {
            return c >= '0' && c <= '9';
        })))
        return false;
    QSet<QByteArray> keys;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.isEmpty())
            continue;
        const QByteArray key = line.left(line.indexOf(' '));
        if (!line.contains(' ')
            || !QList<QByteArray> { "pid", "phase", "staged", "previous", "failed", "new", "started" }
                    .contains(key))
            return false;
        keys.insert(key);
    }
    return headed || (keys.contains("phase") && keys.contains("staged") && keys.contains("started"));
}

InstallRefusal UpdateInstaller::refusalOfInstallation(const UpdateInstallation &installation)
{
    InstallRefusal refusal;
    // A relative folder would be read against whatever folder the script happens to run in.
    if (installation.installedApplicationFolder.isEmpty()
        || !QDir::isAbsolutePath(installation.installedApplicationFolder)) {
        refusal.kind = InstallRefusal::Kind::NotApplicationFolder;
        refusal.detail = installation.installedApplicationFolder;
        return refusal;
    }
    const QString folder = QDir::cleanPath(installation.installedApplicationFolder);
    const QString program = folder + QLatin1Char('/') + QLatin1String(kUpdateProgramName);
    if (const QString list = packageListNaming(installation.packageDatabase, program); !list.isEmpty()) {
        refusal.kind = InstallRefusal::Kind::PackageManager;
        refusal.detail = list;
        return refusal;
    }
    // A folder that is not there is told as gone, not as one the user may not change.
    if (const QFileInfo info(folder); !info.exists() && !info.isSymLink()) {
        refusal.kind = InstallRefusal::Kind::FolderGone;
        refusal.detail = folder;
        return refusal;
    }
    for (const QString &needed : { folder, QFileInfo(folder).absolutePath() }) {
        if (!mayChangeFolder(needed)) {
            refusal.kind = InstallRefusal::Kind::FolderNotWritable;
            refusal.detail = needed;
            return refusal;
        }
    }
    refusal.detail = folder;
    if (!carriesApplicationMarker(folder)) {
        refusal.kind = InstallRefusal::Kind::NotApplicationFolder;
        return refusal;
    }
    // A marker alone does not make a folder the application's: the program must be there too.
    if (!holdsApplication(folder)) {
        refusal.kind = InstallRefusal::Kind::NoProgram;
        return refusal;
    }
    // The update replaces the folder whole: anything in it that the application did not put there would go.
    refusal.foreignEntries = foreignEntries(folder);
    refusal.kind = refusal.foreignEntries.isEmpty() ? InstallRefusal::Kind::None
                                                    : InstallRefusal::Kind::ForeignEntries;
    if (refusal.refused())
        return refusal;
    // The journal's name is fixed (a start looks for it there): a file of the user's under it is not taken.
    if (const QString journal = journalPathOf(folder);
        (QFileInfo::exists(journal) || QFileInfo(journal).isSymLink()) && !isUpdaterJournal(journal)) {
        refusal.kind = InstallRefusal::Kind::JournalTaken;
        refusal.detail = journal;
        return refusal;
    }
    refusal.detail.clear();
    return refusal;
}

QStringList UpdateInstaller::foreignEntries(const QString &folder)
{
    const std::optional<QList<QByteArray>> lines = applicationMarkerLines(folder);
    QSet<QString> named;
    for (const QByteArray &line : lines.value_or(QList<QByteArray>()))
        named.insert(QFile::decodeName(line));
    QStringList foreign;
    for (const QString &entry : entriesOf(folder)) {
        if (!(named.isEmpty() ? isKnownApplicationEntry(entry) : named.contains(entry)))
            foreign.append(entry);
    }
    return foreign;
}

// A build setting (VantryDesktop/CMakeLists.txt), given to this file alone.
#ifndef KELO_UPDATE_DOWNLOAD_CAP_MIB
#define KELO_UPDATE_DOWNLOAD_CAP_MIB 512
#endif

qint64 UpdateInstallation::standardDownloadCap()
{
    return qint64(KELO_UPDATE_DOWNLOAD_CAP_MIB) * 1024 * 1024;
}

UpdateInstallation UpdateInstallation::standard()
{
    UpdateInstallation installation;
    const QString overridden = qEnvironmentVariable(kUpdateInstallDirVariable);
    installation.installedApplicationFolder
        = overridden.isEmpty() ? QCoreApplication::applicationDirPath() : overridden;
    installation.temporaryFolder = QDir::tempPath();
    installation.startProcess = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
    return installation;
}

UpdateDownloadFolder UpdateInstaller::makeDownloadFolder(const QString &temporaryFolder)
{
    UpdateDownloadFolder download;
    // A folder of our own (0700): nobody else can put a file in place of the download or the script.
    QTemporaryDir made(
        QDir(temporaryFolder).filePath(QLatin1String(kUpdatePrivateFolderPrefix) + QLatin1String("XXXXXX")));
    if (!made.isValid()) {
        download.error = QStringLiteral("cannot make a private folder in %1: %2")
                             .arg(temporaryFolder, made.errorString());
        return download;
    }
    made.setAutoRemove(false);
    const QString folder = made.path();
    const QString image = QDir(folder).filePath(QString::fromLatin1(kUpdateImageFileName));
    const QString owners = QDir(folder).filePath(QString::fromLatin1(kUpdateOwnersFileName));
    if (!writePrivateFile(owners, QByteArray::number(QCoreApplication::applicationPid()) + '\n',
            QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || !writePrivateFile(image, QByteArray(), QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        QDir(folder).removeRecursively();
        download.error = QStringLiteral("cannot make the download's file %1").arg(image);
        return download;
    }
    download.privateFolder = folder;
    download.imagePath = image;
    return download;
}

void UpdateInstaller::discard(const UpdateDownloadFolder &folder)
{
    if (!folder.privateFolder.isEmpty())
        QDir(folder.privateFolder).removeRecursively();
}

PreparedUpdate UpdateInstaller::prepare(const UpdateDownloadFolder &download, const QString &expectedDigest)
{
    const QString folder = download.privateFolder;
    if (!download.isReady() || folder.isEmpty())
        return failed(folder, download.error.isEmpty() ? QStringLiteral("no download") : download.error);
    const QString image = download.imagePath;

    // In place of mounting the image: unpacking what was written, read through a mapping of the file in the
    // private folder, so that what is unpacked is what was checked and no second copy is held.
    QFile written(image);
    if (!written.open(QIODevice::ReadOnly))
        return failed(folder, QStringLiteral("cannot read the download back from %1").arg(image));
    const qint64 size = written.size();
    uchar *mapped = size > 0 ? written.map(0, size) : nullptr;
    if (size > 0 && mapped == nullptr)
        return failed(folder, QStringLiteral("cannot read the download back from %1").arg(image));
    const QByteArray archive = size > 0
        ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size))
        : QByteArray();
    if (const QString refusal = UpdateVerification::refusalOfDownload(archive, expectedDigest);
        !refusal.isEmpty()) {
        PreparedUpdate update = failed(folder, QStringLiteral("the download is refused: %1").arg(refusal));
        update.unverified = true;
        return update;
    }
    const QString unpacked = QDir(folder).filePath(QString::fromLatin1(kUpdateUnpackedFolderName));
    if (!QDir().mkdir(unpacked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return failed(folder, QStringLiteral("cannot make %1").arg(unpacked));
    const QString extracted = UpdateArchive::extract(archive, unpacked);
    if (mapped != nullptr)
        written.unmap(mapped);
    written.close();
    if (!extracted.isEmpty())
        return failed(folder, QStringLiteral("the update does not unpack: %1").arg(extracted), true);
    const QString application = QDir(unpacked).filePath(QString::fromLatin1(kUpdateApplicationFolderName));
    if (!holdsApplication(application))
        return failed(folder,
            QStringLiteral("the update holds no application (\"%1/%2\")")
                .arg(QLatin1String(kUpdateApplicationFolderName), QLatin1String(kUpdateProgramName)),
            true);
    if (const QString link = UpdateArchive::linkLeaving(application); !link.isEmpty())
        return failed(
            folder, QStringLiteral("a link in the application points out of it (%1)").arg(link), true);
    if (const QString refusal = markApplicationEntries(application); !refusal.isEmpty())
        return failed(
            folder, QStringLiteral("the update cannot be marked as the application's: %1").arg(refusal));
    if (!QFile::remove(image))
        return failed(folder, QStringLiteral("cannot remove the download %1").arg(image));

    loadUpdateResources();
    QFile resource(QString::fromLatin1(kUpdaterScriptResource));
    if (!resource.open(QIODevice::ReadOnly))
        return failed(folder, QStringLiteral("the updater script is missing from the application"));
    const QString script = QDir(folder).filePath(QString::fromLatin1(kUpdaterScriptName));
    if (!writePrivateFile(script, resource.readAll(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return failed(folder, QStringLiteral("cannot write the updater script to %1").arg(script));

    PreparedUpdate update;
    update.privateFolder = folder;
    update.unpackedFolder = unpacked;
    update.newApplication = application;
    update.scriptPath = script;
    return update;
}

QStringList UpdateInstaller::scriptArguments(const PreparedUpdate &update,
    const QString &installedApplicationFolder, const QString &relaunchArgument, qint64 processId)
{
    // The private folder goes as the unpacked one: the script removes it whole, script included.
    return { update.newApplication, installedApplicationFolder, relaunchArgument, QString::number(processId),
        QString::fromLatin1(kTemporaryApplicationName), update.privateFolder };
}

QString UpdateInstaller::quotedCommandLine(const QString &program, const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : QStringList(program) + arguments) {
        QString text = argument;
        text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
        quoted.append(QLatin1Char('\'') + text + QLatin1Char('\''));
    }
    return quoted.join(QLatin1Char(' '));
}

void UpdateInstaller::discard(const PreparedUpdate &update)
{
    if (!update.privateFolder.isEmpty())
        QDir(update.privateFolder).removeRecursively();
}

namespace {

// Whether the process runs (one of another user's counts: it cannot be signalled, but it is there).
bool processRuns(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max()
        && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Whether a private folder's users are all gone: its owners file names at least one process id, and none of
// them runs. A file that cannot be read, or names no process, keeps the folder.
bool ownersAllGone(const QString &folder)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(kUpdateOwnersFileName));
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool named = false;
    for (const QByteArray &line : file.read(4096).split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        bool isNumber = false;
        const qint64 pid = line.trimmed().toLongLong(&isNumber);
        if (!isNumber || pid <= 0)
            return false;
        if (processRuns(pid))
            return false;
        named = true;
    }
    return named;
}

} // namespace

QStringList UpdateInstaller::removeAbandonedPrivateFolders(const QString &temporaryFolder)
{
    QStringList removed;
    if (temporaryFolder.isEmpty())
        return removed;
    const QString prefix = QString::fromLatin1(kUpdatePrivateFolderPrefix);
    const QStringList names = QDir(temporaryFolder)
                                  .entryList({ prefix + QLatin1String("??????") },
                                      QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : names) {
        const QString folder = QDir(temporaryFolder).filePath(name);
        struct stat info { };
        if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::geteuid())
            continue;
        if (ownersAllGone(folder) && QDir(folder).removeRecursively())
            removed.append(folder);
    }
    return removed;
}

namespace {

// A name the journal gives for a folder beside the installed one, or the standard name when it gives none
// that is a plain name other than the installed folder's own (a damaged journal never names that one for
// removal).
QString journalName(const QMap<QByteArray, QByteArray> &journal, const char *key, const QString &standard,
    const QString &installedName)
{
    const QString name = QFile::decodeName(journal.value(key));
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String("..") || name == installedName)
        return standard;
    return name;
}

// A real folder (not a link) that carries the application's marker.
bool isApplicationFolder(const QString &path)
{
    return !QFileInfo(path).isSymLink() && QFileInfo(path).isDir() && carriesApplicationMarker(path);
}

// The folder's device and inode ("<device>:<inode>", as stat prints them), which a rename keeps; empty when
// there is none.
QByteArray folderIdentity(const QString &path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
}

// Puts the previous version back at the installed path: the two change places in one step where the system
// allows it, else the installed folder moves to aside first. The version replaced is then at previous or
// aside.
bool restorePrevious(const QString &previous, const QString &installed, const QString &aside)
{
    const QByteArray from = QFile::encodeName(previous);
    const QByteArray to = QFile::encodeName(installed);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return true;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const QByteArray asideName = QFile::encodeName(aside);
    if (::renameat2(AT_FDCWD, to.constData(), AT_FDCWD, asideName.constData(), RENAME_NOREPLACE) != 0)
        return false;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    ::renameat2(AT_FDCWD, asideName.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    return false;
}

// A journal the updater was writing when it was killed, under the name it writes it under before it renames
// it into place (the journal's name and six characters): removed once its updater is gone. Only a whole
// journal of the updater's, under its heading, naming its process; anything else under such a name stays.
QStringList removeUnfinishedJournals(const QDir &parent, const QString &journalName)
{
    QStringList removed;
    const QString prefix = journalName + QLatin1Char('.');
    const QStringList names = parent.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || name.size() != prefix.size() + 6)
            continue;
        const QString path = parent.filePath(name);
        if (!UpdateInstaller::isUpdaterJournal(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
        file.close();
        qint64 updater = 0;
        for (const QByteArray &line : lines) {
            if (line.startsWith("pid "))
                updater = line.mid(4).trimmed().toLongLong();
        }
        if (lines.value(0) != kUpdateJournalHeading || updater <= 0 || processRuns(updater))
            continue;
        if (QFile::remove(path))
            removed.append(path);
    }
    return removed;
}

} // namespace

UpdateInstaller::MendedUpdate UpdateInstaller::mendInterruptedUpdate(
    const QString &installedApplicationFolder)
{
    MendedUpdate mended;
    if (installedApplicationFolder.isEmpty() || !QDir::isAbsolutePath(installedApplicationFolder))
        return mended;
    const QFileInfo installedInfo(QDir::cleanPath(installedApplicationFolder));
    const QString installed = installedInfo.absoluteFilePath();
    const QDir parent = installedInfo.dir();
    const QString name = installedInfo.fileName();
    const QString journal = parent.filePath(QLatin1Char('.') + name + QLatin1String(kUpdateJournalSuffix));
    mended.removed
        = removeUnfinishedJournals(parent, QLatin1Char('.') + name + QLatin1String(kUpdateJournalSuffix));
    // A file of the user's under the journal's name is neither read as one nor removed.
    if (!isUpdaterJournal(journal))
        return mended;
    QFile journalFile(journal);
    if (!journalFile.open(QIODevice::ReadOnly))
        return mended;
    const QList<QByteArray> lines = journalFile.read(64 * 1024).split('\n');
    journalFile.close();
    QMap<QByteArray, QByteArray> entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i);
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            entries.insert(line.left(space), line.mid(space + 1));
    }
    // Its "pid" line, or an older journal's first line.
    bool isNumber = false;
    const qint64 updater = (lines.value(0) == kUpdateJournalHeading ? entries.value("pid") : lines.value(0))
                               .trimmed()
                               .toLongLong(&isNumber);
    // The updater still runs: it is waiting for this very program to start.
    if (isNumber && updater > 0 && (::kill(pid_t(updater), 0) == 0 || errno == EPERM))
        return mended;
    const QString previous = parent.filePath(journalName(
        entries, "previous", QLatin1Char('.') + name + QLatin1String(kReplacedApplicationSuffix), name));
    const QString staged = parent.filePath(
        journalName(entries, "staged", QString::fromLatin1(kTemporaryApplicationName), name));
    const QString failedFolder = parent.filePath(journalName(
        entries, "failed", QLatin1Char('.') + name + QLatin1String(kFailedApplicationSuffix), name));

    // The new version was on trial when the updater stopped: unless it had said that it started, it is not
    // known to start, and the version that did start before it comes back. So does the old version when the
    // installed path was left empty between two renames. The new version is known by its folder's identity
    // (device and inode, which a rename keeps), not by a name: an exchange of two folders changes no name.
    const QByteArray phase = entries.value("phase").trimmed();
    const QString startedFile = QFile::decodeName(entries.value("started"));
    const QByteArray newIdentity = entries.value("new").trimmed();
    const bool onTrial = (phase == "trial" || phase == "restoring")
        && (startedFile.isEmpty() || !QFileInfo::exists(startedFile));
    const bool installedMissing = !QFileInfo::exists(installed) && !QFileInfo(installed).isSymLink();
    const bool newAtInstalled = newIdentity.isEmpty() || folderIdentity(installed) == newIdentity;
    QString old;
    for (const QString &candidate : { previous, staged }) {
        if (old.isEmpty() && isApplicationFolder(candidate)
            && (newIdentity.isEmpty() || folderIdentity(candidate) != newIdentity))
            old = candidate;
    }
    const bool restore = ((onTrial && newAtInstalled) || installedMissing) && !old.isEmpty();
    if (restore)
        mended.restoredPrevious = restorePrevious(old, installed, failedFolder);
    // What is installed now, as the folders show it: the start tells that, not what the phase alone suggests
    // (a new version that had started when the updater was killed stays; one that was never swapped in
    // replaced nothing).
    using Outcome = MendedUpdate::Outcome;
    const bool newInstalled = newIdentity.isEmpty() ? phase == "proven" || (phase == "trial" && !onTrial)
                                                    : folderIdentity(installed) == newIdentity;
    if (restore)
        mended.outcome = mended.restoredPrevious ? Outcome::PreviousBack : Outcome::NotMended;
    // Whatever the journal says was done, a start that finds the installed path empty must not tell of a
    // version there.
    else if (installedMissing)
        mended.outcome = Outcome::NothingInstalled;
    else if (newInstalled)
        mended.outcome = Outcome::NewVersionStays;
    else if (phase == "restoring")
        mended.outcome = Outcome::PreviousBack;
    else
        mended.outcome = Outcome::NothingReplaced;

    // Only folders the updater names and that are the application's own, holding nothing else: a folder of
    // the user's that happens to bear such a name stays, and so does one a file of the user's reached.
    const std::pair<QString, QByteArray> leftovers[]
        = { { previous, "previous" }, { staged, "staged" }, { failedFolder, "failed" } };
    for (const auto &[leftover, key] : leftovers) {
        // An empty folder under a name the journal gives (one the updater made: it takes another name where a
        // folder of the user's is) is what a copy or a removal cut short between its folder and its marker
        // leaves. rmdir removes nothing else.
        if (const QFileInfo info(leftover); entries.contains(key) && info.isDir() && !info.isSymLink()
            && !isApplicationFolder(leftover)
            && QDir(leftover).isEmpty(
                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (QDir().rmdir(leftover))
                mended.removed.append(leftover);
            continue;
        }
        // The old version that could not be put back is the one known to start: it stays.
        if (!isApplicationFolder(leftover) || !UpdateInstaller::foreignEntries(leftover).isEmpty()
            || (restore && !mended.restoredPrevious && leftover == old))
            continue;
        if (QDir(leftover).removeRecursively())
            mended.removed.append(leftover);
    }
    // A previous version that could not be put back is tried again at the next start.
    if (!restore || mended.restoredPrevious)
        QFile::remove(journal);
    return mended;
}
