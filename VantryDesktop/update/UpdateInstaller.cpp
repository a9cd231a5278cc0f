#include "update/UpdateInstaller.h"

#include "update/UpdateArchive.h"
#include "update/UpdateLog.h"
#include "update/UpdateVerification.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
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

PreparedUpdate failed(const QString &privateFolder, const QString &error)
{
    if (!privateFolder.isEmpty())
        QDir(privateFolder).removeRecursively();
    PreparedUpdate update;
    update.error = error;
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

// Whether folder carries the application's marker: a real file whose line names the application.
bool carriesApplicationMarker(const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(kApplicationMarkerFileName);
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    QFile marker(path);
    if (!marker.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = marker.readLine(256).trimmed();
    const QByteArray name(kUpdateApplicationFolderName);
    return line == name || line.startsWith(name + ' ');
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

} // namespace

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
    for (const QString &needed : { folder, QFileInfo(folder).absolutePath() }) {
        if (!mayChangeFolder(needed)) {
            refusal.kind = InstallRefusal::Kind::FolderNotWritable;
            refusal.detail = needed;
            return refusal;
        }
    }
    if (!carriesApplicationMarker(folder)) {
        refusal.kind = InstallRefusal::Kind::NotApplicationFolder;
        refusal.detail = folder;
    }
    return refusal;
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
    QTemporaryDir made(QDir(temporaryFolder).filePath(QStringLiteral("kelo-update-XXXXXX")));
    if (!made.isValid()) {
        download.error = QStringLiteral("cannot make a private folder in %1: %2")
                             .arg(temporaryFolder, made.errorString());
        return download;
    }
    made.setAutoRemove(false);
    const QString folder = made.path();
    const QString image = QDir(folder).filePath(QString::fromLatin1(kUpdateImageFileName));
    if (!writePrivateFile(image, QByteArray(), QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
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
        return failed(folder, QStringLiteral("the update does not unpack: %1").arg(extracted));
    const QString application = QDir(unpacked).filePath(QString::fromLatin1(kUpdateApplicationFolderName));
    if (!holdsApplication(application))
        return failed(folder,
            QStringLiteral("the update holds no application (\"%1/%2\")")
                .arg(QLatin1String(kUpdateApplicationFolderName), QLatin1String(kUpdateProgramName)));
    if (const QString link = UpdateArchive::linkLeaving(application); !link.isEmpty())
        return failed(folder, QStringLiteral("a link in the application points out of it (%1)").arg(link));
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

QStringList UpdateInstaller::mendInterruptedUpdate(const QString &installedApplicationFolder)
{
    QStringList removed;
    if (installedApplicationFolder.isEmpty() || !QDir::isAbsolutePath(installedApplicationFolder))
        return removed;
    const QFileInfo installed(QDir::cleanPath(installedApplicationFolder));
    const QDir parent = installed.dir();
    const QString name = installed.fileName();
    const QString journal = parent.filePath(QLatin1Char('.') + name + QLatin1String(kUpdateJournalSuffix));
    QFile journalFile(journal);
    if (!journalFile.open(QIODevice::ReadOnly))
        return removed;
    bool isNumber = false;
    const qint64 updater = journalFile.readLine(64).trimmed().toLongLong(&isNumber);
    journalFile.close();
    // The updater still runs: it is waiting for this very program to start.
    if (isNumber && updater > 0 && (::kill(pid_t(updater), 0) == 0 || errno == EPERM))
        return removed;
    // Only folders the updater names and that are the application's own: a folder of the user's that happens
    // to bear such a name stays.
    for (const QString &leftover :
        { parent.filePath(QLatin1Char('.') + name + QLatin1String(kReplacedApplicationSuffix)),
            parent.filePath(QString::fromLatin1(kTemporaryApplicationName)),
            parent.filePath(QLatin1Char('.') + name + QStringLiteral(".failed")) }) {
        if (QFileInfo(leftover).isSymLink() || !QFileInfo(leftover).isDir()
            || !carriesApplicationMarker(leftover))
            continue;
        if (QDir(leftover).removeRecursively())
            removed.append(leftover);
    }
    QFile::remove(journal);
    return removed;
}
