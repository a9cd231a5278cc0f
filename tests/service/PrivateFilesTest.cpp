// Records written through PrivateFiles on a disk that fills up: the old record stays whole, and the caller
// hears of it (and the log says so). Run on a real full filesystem: a small tmpfs the test mounts in a user
// and mount namespace of its own, so that no privilege is needed; where none can be had, the test says why
// and skips.
#include "core/PrivateFiles.h"

#include "SpawnedProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Set in the namespace: the folder the small filesystem is mounted on.
constexpr char kFullDiskVariable[] = "KELO_TEST_FULL_DISK_FOLDER";
constexpr char kFullDiskTest[] = "PrivateFiles.AWriteOnAFullDiskKeepsTheOldFileAndSaysSo";

QStringList s_warnings;

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Fills the filesystem of folder until it has no block left.
void fill(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(QDir(folder).filePath(QStringLiteral("filler"))).constData(),
        O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'f');
    ssize_t n = 0;
    while ((n = ::write(fd, block.constData(), size_t(block.size()))) > 0) { }
    const int error = errno;
    ::close(fd);
    ASSERT_EQ(error, ENOSPC) << "the disk did not fill";
}

void runOnFullDisk(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("records/live.record"));
    const QByteArray old("{\"session\":\"the record before the disk filled\"}");
    ASSERT_TRUE(PrivateFiles::write(path, old));
    fill(folder);

    s_warnings.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
              if (type == QtWarningMsg)
                  s_warnings.append(message);
          });
    // Small enough to wait in the file's buffer until its flush, and too big for it.
    for (const qsizetype size : { qsizetype(300), qsizetype(200 * 1024) }) {
        SCOPED_TRACE(size);
        s_warnings.clear();
        QString error;
        EXPECT_FALSE(PrivateFiles::write(path, QByteArray(size, 'x'), &error)) << "told as written";
        EXPECT_FALSE(error.isEmpty()) << "the caller is told why";
        EXPECT_EQ(contentsOf(path), old) << "the old record is kept whole";
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("live.record") })
            << "no temporary file is left to fill the disk further";
        EXPECT_EQ(s_warnings.filter(path).size(), 1) << qPrintable(s_warnings.join(u'\n'));
    }
    qInstallMessageHandler(previous);

    // Room again: the same write goes through.
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("filler"))));
    EXPECT_TRUE(PrivateFiles::write(path, QByteArray(300, 'x')));
    EXPECT_EQ(contentsOf(path), QByteArray(300, 'x'));
}

// Runs sh's script in a user and mount namespace of its own, with the arguments after it; its output.
std::optional<QByteArray> inNamespace(const QString &script, const QStringList &arguments, int *exitCode)
{
    SpawnedProcess child;
    child.mergeErrorIntoOutput();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFullDiskVariable), arguments.value(0));
    child.setEnvironment(environment);
    if (!child.start(QStringLiteral("unshare"),
            QStringList { QStringLiteral("--user"), QStringLiteral("--mount"),
                QStringLiteral("--map-root-user"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                QStringLiteral("sh") }
                + arguments))
        return std::nullopt;
    // Read while it runs: its output may not fit in the pipe.
    const QByteArray output = child.readAll(QDeadlineTimer(120000));
    child.waitForExit();
    *exitCode = child.exitCode();
    return output;
}

} // namespace

TEST(PrivateFiles, AWriteOnAFullDiskKeepsTheOldFileAndSaysSo)
{
    const QString inside = qEnvironmentVariable(kFullDiskVariable);
    if (!inside.isEmpty()) {
        runOnFullDisk(inside);
        return;
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString mount = QStringLiteral("mount -t tmpfs -o size=256k tmpfs \"$1\"");
    int exitCode = -1;
    const std::optional<QByteArray> probe = inNamespace(mount, { folder.path() }, &exitCode);
    if (!probe || exitCode != 0)
        GTEST_SKIP() << "no filesystem of the test's own can be mounted here (unshare --user --mount "
                        "--map-root-user, then mount -t tmpfs): "
                     << (probe ? probe->constData() : "unshare cannot be started");
    const std::optional<QByteArray> output = inNamespace(mount + QStringLiteral(" && exec \"$2\" \"$3\""),
        { folder.path(), QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=") + QLatin1String(kFullDiskTest) },
        &exitCode);
    ASSERT_TRUE(output);
    EXPECT_EQ(exitCode, 0) << output->constData();
    EXPECT_TRUE(output->contains("[  PASSED  ] 1 test")) << output->constData();
}
