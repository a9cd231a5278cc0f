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
    const QString folder = QDir::cleanPath(installation.installedApplicationFolder);
    InstallRefusal refusal;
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
    return refusal;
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

PreparedUpdate UpdateInstaller::prepare(
    const QByteArray &download, const QString &temporaryFolder, const QString &expectedDigest)
{
    // A folder of our own (0700): nobody else can put a file in place of the download or the script.
    QTemporaryDir made(QDir(temporaryFolder).filePath(QStringLiteral("kelo-update-XXXXXX")));
    if (!made.isValid())
        return failed({},
            QStringLiteral("cannot make a private folder in %1: %2")
                .arg(temporaryFolder, made.errorString()));
    made.setAutoRemove(false);
    const QString folder = made.path();

    const QString image = QDir(folder).filePath(QString::fromLatin1(kUpdateImageFileName));
    if (!writePrivateFile(image, download, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed(folder, QStringLiteral("cannot write the download to %1").arg(image));

    // In place of mounting the image: unpacking what was written.
    QFile written(image);
    if (!written.open(QIODevice::ReadOnly))
        return failed(folder, QStringLiteral("cannot read the download back from %1").arg(image));
    const QByteArray archive = written.readAll();
    written.close();
    // What is unpacked is what was checked: the bytes read back, before anything of them is used.
    if (const QString refusal = UpdateVerification::refusalOfDownload(archive, expectedDigest);
        !refusal.isEmpty()) {
        PreparedUpdate update = failed(folder, QStringLiteral("the download is refused: %1").arg(refusal));
        update.unverified = true;
        return update;
    }
    const QString unpacked = QDir(folder).filePath(QString::fromLatin1(kUpdateUnpackedFolderName));
    if (!QDir().mkdir(unpacked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return failed(folder, QStringLiteral("cannot make %1").arg(unpacked));
    if (const QString error = UpdateArchive::extract(archive, unpacked); !error.isEmpty())
        return failed(folder, QStringLiteral("the update does not unpack: %1").arg(error));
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
