// Each instructor's last selected course, kept in a property list file in the cache folder.
#include "dashboard/LastSelectedCourseStore.h"

#include "frame/KeloCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks that the store keeps one course per user in an XML property list and recovers from a file
// it cannot read. The fixture points XDG_CACHE_HOME at a temporary folder before a test and puts
// the old value back afterwards, so the store's static functions, which take no folder, work on a
// file of the test's own. The tests save and read through the store, and write or read the file
// directly where its bytes matter.
const VantryID kAda = *VantryID::identifierFromString(u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s);
const VantryID kBen = *VantryID::identifierFromString(u"A3D5E7F9-1B2C-4D6E-8F0A-1C3E5A7B9D0F"_s);

// A cache folder of the test's own.
class LastSelectedCourseStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", m_dir.filePath(u"cache"_s).toUtf8());
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", m_oldCache); }

    void writeFile(const QByteArray &bytes)
    {
        // The path is asked for at the time of writing, so SetUp() must already have moved the
        // cache folder. WriteOnly truncates, so the bytes replace whatever an earlier save left.
        QFile file(LastSelectedCourseStore::path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldCache;
};

} // namespace

TEST_F(LastSelectedCourseStoreTest, TheFileLivesInTheApplicationsCacheFolderWhichIsCreated)
{
    const QString path = KeloCache::fullCoursePath();
    EXPECT_EQ(QFileInfo(path).fileName(), u"kelo.course"_s);
    EXPECT_TRUE(path.startsWith(m_dir.filePath(u"cache/"_s)));
    // Nothing has been saved yet, so the folder has to exist from asking for the path alone.
    EXPECT_TRUE(QFileInfo(path).dir().exists());
}

TEST_F(LastSelectedCourseStoreTest, EachInstructorGetsTheirOwnLatestCourseBack)
{
    EXPECT_TRUE(LastSelectedCourseStore::getLastSelectedCourseIdForUserId(kAda).isNull());

    LastSelectedCourseStore::saveLastSelectedCourse(u"course-1"_s, kAda);
    LastSelectedCourseStore::saveLastSelectedCourse(u"course-2"_s, kBen);
    // Ada's second save comes after Ben's: it has to replace her course-1 and leave his course-2,
    // which makes two entries and not three.
    LastSelectedCourseStore::saveLastSelectedCourse(u"course-3"_s, kAda);

    EXPECT_EQ(LastSelectedCourseStore::getLastSelectedCourseIdForUserId(kAda), u"course-3"_s);
    EXPECT_EQ(LastSelectedCourseStore::getLastSelectedCourseIdForUserId(kBen), u"course-2"_s);
    const QMap<QString, QString> expected { { kAda.description(), u"course-3"_s },
        { kBen.description(), u"course-2"_s } };
    EXPECT_EQ(LastSelectedCourseStore::getSavedCourseDictionary(), expected);

    // An XML property list keyed by the users' canonical ids.
    QFile file(LastSelectedCourseStore::path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.startsWith("<?xml"));
    EXPECT_TRUE(xml.contains("<key>" + kAda.description().toLatin1() + "</key>"));
    EXPECT_TRUE(xml.contains("<string>course-3</string>"));
}

TEST_F(LastSelectedCourseStoreTest, AMissingOrUnusableFileReadsEmptyAndIsReplacedOnSave)
{
    // In order: an empty file, bytes that are no XML, a sound list whose root is an array instead
    // of a dictionary, and a dictionary cut off inside a key.
    const QList<QByteArray> unusable {
        "",
        "not a property list at all \x01\x02",
        R"(<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>)",
        R"(<?xml version="1.0"?><plist version="1.0"><dict><key>)",
    };
    for (const QByteArray &bytes : unusable) {
        SCOPED_TRACE(bytes.constData());
        // Overwrites the course-1 saved in the round before, which would otherwise satisfy the
        // last check by itself.
        writeFile(bytes);
        EXPECT_TRUE(LastSelectedCourseStore::getSavedCourseDictionary().isEmpty());
        EXPECT_TRUE(LastSelectedCourseStore::getLastSelectedCourseIdForUserId(kAda).isNull());
        LastSelectedCourseStore::saveLastSelectedCourse(u"course-1"_s, kAda);
        EXPECT_EQ(LastSelectedCourseStore::getLastSelectedCourseIdForUserId(kAda), u"course-1"_s);
    }
}

TEST_F(LastSelectedCourseStoreTest, EntriesThatAreNoTextReadAsNothingAndSurviveOtherSaves)
{
    writeFile(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>)" + kAda.description().toLatin1()
        + R"(</key><integer>7</integer>
<key>someone-else</key><string>course-9</string>
</dict></plist>)");
    EXPECT_TRUE(LastSelectedCourseStore::getLastSelectedCourseIdForUserId(kAda).isNull());

    LastSelectedCourseStore::saveLastSelectedCourse(u"course-2"_s, kBen);
    // The file now holds three entries, but Ada's integer is no text and is left out of the map.
    const QMap<QString, QString> expected { { u"someone-else"_s, u"course-9"_s },
        { kBen.description(), u"course-2"_s } };
    EXPECT_EQ(LastSelectedCourseStore::getSavedCourseDictionary(), expected);
    QFile file(LastSelectedCourseStore::path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A save that wrote back just the text entries of the map would lose this 7.
    EXPECT_TRUE(file.readAll().contains("<integer>7</integer>"));
}
