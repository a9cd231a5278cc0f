// The application's cache folder: the paths of its files and the question images with their
// thumbnails, in a private cache folder.
#include "TelemetryTestSupport.h"

#include "dashboard/LastSelectedCourseStore.h"
#include "frame/KeloCache.h"
#include "frame/PreferencesPlist.h"
#include "frame/telemetry/KeloFennicExceptionPayload.h"
#include "frame/telemetry/TWFennic.h"

#include "bundle/BundleInfo.h"
#include "core/PrivateFiles.h"
#include "defaults/UserDefaults.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcessEnvironment>

#include "SpawnedProcess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class KeloCacheTest : public TelemetryFolderTest {
protected:
    QString dataFolder() const
    {
        return QDir(m_cache.path()).filePath(BundleInfo::bundleIdentifier() + "/data");
    }
    QStringList cachedImages() const { return QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden); }
    void writeRaw(const VantryID &id, const QByteArray &bytes) const
    {
        QDir().mkpath(dataFolder());
        QFile file(KeloCache::imagePathForQuestionId(id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    const VantryID m_question = VantryID::randomVantryID();
    QTemporaryDir m_data;
    ScopedEnvironment m_dataHome { "XDG_DATA_HOME", QFile::encodeName(m_data.path()) };
};

// The permission bits of a file or folder.
int modeOf(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST_F(KeloCacheTest, paths)
{
    const QString folder = QDir(m_cache.path()).filePath(BundleInfo::bundleIdentifier());
    EXPECT_EQ(KeloCache::userDataPath(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(KeloCache::fullCoursePath(), folder + "/kelo.course");

    // The secret key is no cache: it lives in the data folder, which only its owner may enter.
    const QString data = QDir(m_data.path()).filePath(BundleInfo::bundleIdentifier());
    const QString production = KeloCache::fullAccountCredentialsPathWithEnvironment("api.example.invalid");
    const QString local = KeloCache::fullAccountCredentialsPathWithEnvironment("127.0.0.1");
    EXPECT_EQ(production, data + "/keloAccount.credentials.api.example.invalid");
    EXPECT_EQ(local, data + "/keloAccount.credentials.127.0.0.1");
    EXPECT_EQ(KeloCache::fullAccountCredentialsPathWithEnvironment(QString()),
        data + "/keloAccount.credentials.(null)");
    EXPECT_EQ(modeOf(data), 0700);

    EXPECT_EQ(
        KeloCache::imagePathForQuestionId(m_question), dataFolder() + "/" + m_question.toString() + ".jpeg");
}

TEST_F(KeloCacheTest, aSecondSaveReplacesTheFirstImage)
{
    KeloCache::saveImageToCache(filled(40, 30, Qt::red), m_question);
    KeloCache::saveImageToCache(filled(40, 30, Qt::blue), m_question);

    EXPECT_EQ(cachedImages(), QStringList({ m_question.toString() + ".jpeg" }));
    const std::optional<QByteArray> bytes = KeloCache::getCachedImageDataForQuestionId(m_question, false);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->startsWith("\xFF\xD8")); // JPEG
    const QColor pixel = QImage::fromData(*bytes).pixelColor(20, 15);
    EXPECT_GT(pixel.blue(), 200);
    EXPECT_LT(pixel.red(), 60);

    // Encoded bytes take the same way.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    filled(40, 30, Qt::green).save(&buffer, "PNG");
    KeloCache::saveImageDataToCache(png, m_question);
    EXPECT_GT(QImage::fromData(*KeloCache::getCachedImageDataForQuestionId(m_question, false))
                  .pixelColor(20, 15)
                  .green(),
        200);
    EXPECT_EQ(cachedImages().size(), 1);
}

TEST_F(KeloCacheTest, thumbnailsAre500WideWithTheSameProportions)
{
    const struct {
        QSize source;
        QSize thumbnail;
    } cases[] = {
        { { 1000, 600 }, { 500, 300 } }, { { 250, 100 }, { 500, 200 } },
        { { 5000, 2 }, { 500, 1 } }, // never a height of 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.source.width()).arg(c.source.height()).toStdString());
        KeloCache::saveImageToCache(filled(c.source.width(), c.source.height(), Qt::darkCyan), m_question);
        const std::optional<QByteArray> bytes = KeloCache::getCachedImageDataForQuestionId(m_question, true);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(QImage::fromData(*bytes).size(), c.thumbnail);
    }
}

TEST_F(KeloCacheTest, missingOrCorruptFilesGiveNoThumbnail)
{
    EXPECT_FALSE(KeloCache::getCachedImageDataForQuestionId(m_question, false));
    EXPECT_FALSE(KeloCache::getCachedImageDataForQuestionId(m_question, true));

    for (const QByteArray &bytes :
        { QByteArray(), QByteArray("not an image at all"), QByteArray("\xFF\xD8\xFF\xE0") }) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        writeRaw(m_question, bytes);
        // The file's bytes are handed out as they are; only the thumbnail needs to decode them.
        EXPECT_EQ(KeloCache::getCachedImageDataForQuestionId(m_question, false), bytes);
        EXPECT_FALSE(KeloCache::getCachedImageDataForQuestionId(m_question, true));
    }
}

TEST_F(KeloCacheTest, anEmptyImageIsReportedAndWritesNothing)
{
    TWFennic::startSession(QStringLiteral("1.2.3"));
    const fennic::uuid session = *TWFennic::sessionID();
    const VantryID cachedBefore = VantryID::randomVantryID();
    KeloCache::saveImageToCache(filled(10, 10, Qt::red), cachedBefore);
    const QByteArray before = *KeloCache::getCachedImageDataForQuestionId(cachedBefore, false);

    KeloCache::saveImageToCache(QImage(), m_question);
    KeloCache::saveImageDataToCache(QByteArray("no image"), m_question);
    KeloCache::saveImageToCache(QImage(), cachedBefore);
    TWFennic::end();

    EXPECT_FALSE(QFile::exists(KeloCache::imagePathForQuestionId(m_question)));
    EXPECT_EQ(KeloCache::getCachedImageDataForQuestionId(cachedBefore, false), before);
    const QJsonArray events = sessionObject(session.toString() + ".json")["events"]
                                  .toObject()[QLatin1String(kFennicExceptionEvent)]
                                  .toArray();
    ASSERT_EQ(events.size(), 3);
    const QJsonObject payload = events[0].toObject()["payload"].toObject();
    EXPECT_FALSE(payload["exceptionMessage"].toString().isEmpty());
    EXPECT_TRUE(payload["applicationContext"].toString().endsWith(" saveImageToCache\n"));
}

TEST_F(KeloCacheTest, scaleImage)
{
    EXPECT_EQ(KeloCache::scaleImage(filled(100, 50, Qt::red), QSize(30, 20)).size(), QSize(30, 20));
    EXPECT_TRUE(KeloCache::scaleImage(QImage(), QSize(30, 20)).isNull());
    EXPECT_TRUE(KeloCache::scaleImage(filled(100, 50, Qt::red), QSize(0, 20)).isNull());
}

// Upgrading: a remembered sign-in an earlier version kept in the cache folder moves (owner-only) to the data
// folder and signs in from there; any other credentials file, there or in the cache, is deleted.
TEST_F(KeloCacheTest, credentialsLeftInTheCacheMoveWhenRememberedAndGoOtherwise)
{
    const QString cache = QDir(m_cache.path()).filePath(BundleInfo::bundleIdentifier());
    const QString data = QDir(m_data.path()).filePath(BundleInfo::bundleIdentifier());
    for (const bool remembered : { true, false }) {
        SCOPED_TRACE(remembered ? "remembered" : "not remembered");
        writeFile(cache + "/keloAccount.credentials.api.example.invalid", "old secret");
        writeFile(cache + "/keloAccount.credentials.127.0.0.1", "old local secret");
        // This server's file in the data folder is newer than the cache's and stays when remembered.
        writeFile(data + "/keloAccount.credentials.127.0.0.1", "current secret");
        writeFile(cache + "/kelo.course", "courses");

        const QStringList moved = KeloCache::settleCredentialsFiles(remembered);

        const auto read = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        EXPECT_EQ(QDir(cache).entryList({ "keloAccount.credentials.*" }, QDir::Files), QStringList());
        EXPECT_TRUE(QFile::exists(cache + "/kelo.course"));
        if (remembered) {
            EXPECT_EQ(moved, QStringList { data + "/keloAccount.credentials.api.example.invalid" });
            EXPECT_EQ(read(data + "/keloAccount.credentials.api.example.invalid"), "old secret");
            EXPECT_EQ(modeOf(data + "/keloAccount.credentials.api.example.invalid"), 0600);
            EXPECT_EQ(read(data + "/keloAccount.credentials.127.0.0.1"), "current secret");
        } else {
            EXPECT_EQ(moved, QStringList());
            EXPECT_EQ(QDir(data).entryList({ "keloAccount.credentials.*" }, QDir::Files), QStringList());
        }
        QDir(data).removeRecursively();
    }
}

// On a shared lab machine the cache holds the instructor's screens and the data folder their sign-in: every
// folder the program keeps there is 0700 and every file 0600, whatever the umask, and what an earlier
// version left open is tightened at start.
TEST_F(KeloCacheTest, whatTheProgramKeepsIsTheUsersAloneWhateverTheUmask)
{
    const QString cache = QDir(m_cache.path()).filePath(BundleInfo::bundleIdentifier());
    const QString data = QDir(m_data.path()).filePath(BundleInfo::bundleIdentifier());
    const mode_t before = ::umask(022);
    // An earlier version's picture and preferences, open to everyone.
    writeFile(cache + "/data/" + VantryID::randomVantryID().toString() + ".jpeg", "old picture");
    writeFile(data + "/preferences.plist", "old");
    ASSERT_EQ(modeOf(cache + "/data"), 0755);

    // As start-up does.
    PrivateFiles::tighten(cache);
    PrivateFiles::tighten(data);
    // A session with pictures: a screenshot cached, the course remembered, the telemetry session written.
    KeloCache::saveImageToCache(filled(64, 48, Qt::darkGreen), m_question);
    KeloCache::saveImageToCache(filled(64, 48, Qt::darkRed), m_question); // replaced
    LastSelectedCourseStore::saveLastSelectedCourse("course", VantryID::randomVantryID());
    TWFennic::startSession(QStringLiteral("1.0"));
    TWFennic::endSession();
    UserDefaults defaults(QDir(m_data.path()).filePath("defaults.conf"));
    PreferencesPlist::writePreferencesToPlist(defaults);
    KeloCache::fullAccountCredentialsPathWithEnvironment("127.0.0.1");
    ::umask(before);

    ASSERT_TRUE(QFile::exists(KeloCache::imagePathForQuestionId(m_question)));
    ASSERT_TRUE(QFile::exists(LastSelectedCourseStore::path()));
    ASSERT_FALSE(sessionFiles().isEmpty());
    int files = 0;
    for (const QString &root : { cache, data }) {
        EXPECT_EQ(modeOf(root), 0700) << qPrintable(root);
        QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QFileInfo entry = entries.nextFileInfo();
            files += entry.isFile() ? 1 : 0;
            EXPECT_EQ(modeOf(entry.filePath()), entry.isDir() ? 0700 : 0600) << qPrintable(entry.filePath());
        }
    }
    EXPECT_GE(files, 5);
}

namespace {

// Set inside a user and mount namespace of the test's own: the folder a small tmpfs is mounted on.
constexpr char kFullDataVariable[] = "KELO_TEST_FULL_DATA_FOLDER";
constexpr char kFullDataTest[] = "KeloCacheTest.aRememberedSignInThatCannotMoveToAFullDataDiskIsKept";

} // namespace

// The cache and the data folder on two disks (the rename cannot be done), the data folder's disk full: the
// copy fails, and the only copy of the remembered sign-in must stay where it was (a rename that falls back
// to a copy of its own, unchecked, leaves an empty file in its place). With room there, it moves across
// whole.
TEST_F(KeloCacheTest, aRememberedSignInThatCannotMoveToAFullDataDiskIsKept)
{
    const QString inside = qEnvironmentVariable(kFullDataVariable);
    if (inside.isEmpty()) {
        QTemporaryDir mount;
        ASSERT_TRUE(mount.isValid());
        const QString script
            = QStringLiteral("mount -t tmpfs -o size=256k tmpfs \"$1\" && exec \"$2\" \"$3\"");
        SpawnedProcess child;
        child.mergeErrorIntoOutput();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kFullDataVariable), mount.path());
        child.setEnvironment(environment);
        ASSERT_TRUE(child.start(QStringLiteral("unshare"),
            { QStringLiteral("--user"), QStringLiteral("--mount"), QStringLiteral("--map-root-user"),
                QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), mount.path(),
                QCoreApplication::applicationFilePath(),
                QStringLiteral("--gtest_filter=") + QLatin1String(kFullDataTest) }));
        const QByteArray output = child.readAll(QDeadlineTimer(120000));
        child.waitForExit();
        if (!output.contains("[ RUN      ]"))
            GTEST_SKIP() << "no filesystem of the test's own can be mounted here: " << output.constData();
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
        return;
    }
    const ScopedEnvironment dataHome { "XDG_DATA_HOME", QFile::encodeName(inside) };
    const QString cache = QDir(m_cache.path()).filePath(BundleInfo::bundleIdentifier());
    const QString name = QStringLiteral("keloAccount.credentials.api.example.invalid");
    const QString data = KeloCache::credentialsFolder();

    ASSERT_TRUE(data.startsWith(inside)) << qPrintable(data);
    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // With room on the data folder's disk, a sign-in moves across whole, owner-only, and leaves the cache.
    const QString roomy = QStringLiteral("keloAccount.credentials.127.0.0.1");
    writeFile(cache + u'/' + roomy, "roomy secret");
    EXPECT_EQ(KeloCache::settleCredentialsFiles(true), QStringList { QDir(data).filePath(roomy) });
    EXPECT_EQ(read(QDir(data).filePath(roomy)), "roomy secret");
    EXPECT_EQ(modeOf(QDir(data).filePath(roomy)), 0600);
    EXPECT_FALSE(QFile::exists(cache + u'/' + roomy));
    writeFile(cache + u'/' + name, "old secret");
    // Fill the data folder's disk.
    const int fd = ::open(QFile::encodeName(inside + QStringLiteral("/filler")).constData(),
        O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) { }
    ::close(fd);

    KeloCache::settleCredentialsFiles(true);

    EXPECT_TRUE(read(cache + u'/' + name) == "old secret" || read(QDir(data).filePath(name)) == "old secret")
        << "the remembered sign-in is gone from both folders";
}
