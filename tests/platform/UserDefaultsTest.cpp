// User defaults in a temporary file: absent is not false, typed values survive a new
// reading of the file, registered defaults stay behind stored values and are never written.

#include "defaults/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

// Every test gets a temporary folder of its own, removed with the fixture, and a path in it where
// no file exists until defaults are written. reopened() builds a second UserDefaults on the same
// path, so it shows what reached the file and not what the first object holds in memory.
class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("defaults.conf"); }
    std::unique_ptr<UserDefaults> reopened() { return std::make_unique<UserDefaults>(path()); }
};

TEST_F(UserDefaultsTest, AbsentIsNotFalse)
{
    UserDefaults defaults(path());
    EXPECT_FALSE(defaults.contains("keloAutoLogin"));
    EXPECT_FALSE(defaults.objectForKey("keloAutoLogin").isValid());
    // An absent key reads as false, exactly like a stored false; contains() is what tells the two
    // apart.
    EXPECT_FALSE(defaults.boolForKey("keloAutoLogin"));
    EXPECT_TRUE(defaults.stringForKey("skipVersion").isNull());
    EXPECT_FALSE(defaults.dateForKey("dateToRemindUserToUpdateSoftware").isValid());

    defaults.setBool(false, "keloAutoLogin");
    EXPECT_TRUE(defaults.contains("keloAutoLogin")) << "a stored false is present";
    EXPECT_FALSE(defaults.boolForKey("keloAutoLogin"));
}

TEST_F(UserDefaultsTest, TypedValuesSurviveTheFile)
{
    // The 250 ms are there on purpose: a stored form that stops at whole seconds would fail the
    // comparison after reopening.
    const QDateTime remind = QDateTime(QDate(2024, 3, 1), QTime(12, 30, 15, 250), Qt::UTC);
    {
        UserDefaults defaults(path());
        defaults.setBool(true, "doTestUpdate");
        defaults.setInteger(-42, "count");
        defaults.setDouble(0.001, "interval");
        defaults.setString("2.1.0", "skipVersion");
        // An empty text is a value and stays present. A null QString, as in the next test, removes
        // the key instead.
        defaults.setString("", "emptyText");
        defaults.setDate(remind, "dateToRemindUserToUpdateSoftware");
        EXPECT_TRUE(defaults.synchronize());
    }
    auto defaults = reopened();
    EXPECT_TRUE(defaults->boolForKey("doTestUpdate"));
    EXPECT_EQ(defaults->integerForKey("count"), -42);
    EXPECT_DOUBLE_EQ(defaults->doubleForKey("interval"), 0.001);
    EXPECT_EQ(defaults->stringForKey("skipVersion"), "2.1.0");
    EXPECT_TRUE(defaults->contains("emptyText"));
    EXPECT_EQ(defaults->stringForKey("emptyText"), "");
    EXPECT_EQ(defaults->dateForKey("dateToRemindUserToUpdateSoftware"), remind);
    EXPECT_FALSE(defaults->dateForKey("skipVersion").isValid()) << "a text is no date";
}

TEST_F(UserDefaultsTest, RemovingAndNoValues)
{
    UserDefaults defaults(path());
    defaults.setString("1.0.0", "skipVersion");
    // Storing a null text over "1.0.0" removes the key; an invalid date does the same below.
    defaults.setString(QString(), "skipVersion");
    EXPECT_FALSE(defaults.contains("skipVersion")) << "a null text is no value";
    defaults.setDate(QDateTime::currentDateTimeUtc(), "date");
    defaults.setDate(QDateTime(), "date");
    EXPECT_FALSE(defaults.contains("date"));
    defaults.setInteger(3, "n");
    defaults.removeObjectForKey("n");
    // Written out first, so that reopened() reads the state after the removal.
    defaults.synchronize();
    EXPECT_FALSE(reopened()->contains("n"));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsStayBehindStoredValues)
{
    {
        UserDefaults defaults(path());
        defaults.setString("stored", "skipVersion");
        defaults.synchronize();
    }
    auto defaults = reopened();
    // One key has a stored value and the other has none, so the first must keep "stored" and the
    // second must show the registered true.
    defaults->registerDefaults({ { "skipVersion", "registered" }, { "keloAutoLogin", true } });
    EXPECT_EQ(defaults->stringForKey("skipVersion"), "stored");
    EXPECT_TRUE(defaults->contains("keloAutoLogin"));
    EXPECT_TRUE(defaults->boolForKey("keloAutoLogin"));

    // A stored false hides the registered true, and removing it uncovers the registered value
    // again.
    defaults->setBool(false, "keloAutoLogin");
    EXPECT_FALSE(defaults->boolForKey("keloAutoLogin"));
    defaults->removeObjectForKey("keloAutoLogin");
    EXPECT_TRUE(defaults->boolForKey("keloAutoLogin")) << "the registered value shows again";
    defaults->synchronize();
    // The new object registers nothing, so the key could only come from the file.
    EXPECT_FALSE(reopened()->contains("keloAutoLogin")) << "registered values are not written";
}

TEST_F(UserDefaultsTest, StandardDefaultsFollowTheirFile)
{
    UserDefaults::setStandardUserDefaultsFile(path());
    UserDefaults::standardUserDefaults().setString("x", "key");
    // No synchronize() was called for "key": changing the file has to write it to the old one,
    // which reopened() then reads.
    UserDefaults::setStandardUserDefaultsFile(dir.filePath("other.conf"));
    EXPECT_FALSE(UserDefaults::standardUserDefaults().contains("key"));
    EXPECT_EQ(reopened()->stringForKey("key"), "x") << "moving away wrote the pending value";
    // A null path goes back to the usual file, so later tests do not use a folder that is about to
    // be removed.
    UserDefaults::setStandardUserDefaultsFile(QString());
    EXPECT_TRUE(UserDefaults::standardUserDefaultsFile().endsWith("com.talwerk.kelo.conf"));
}

} // namespace

// The settings are the user's alone whatever the umask: a new file is made 0600, and one an earlier
// version left more open is tightened when it is opened.
TEST_F(UserDefaultsTest, TheFileIsTheUsersAloneWhateverTheUmask)
{
    // The mask drops the file type and leaves the permission bits, such as 0600. A file that
    // cannot be read with stat gives -1, which matches no mode.
    const auto modeOf = [](const QString &file) {
        struct stat info { };
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // With this umask a file created with the common 0666 would end as 0644, so 0600 can only come
    // from the defaults themselves. The umask is process-wide and is put back below.
    const mode_t before = ::umask(022);
    {
        UserDefaults defaults(path());
        defaults.setString("https://example.invalid/", "serverURL");
        ASSERT_TRUE(defaults.synchronize());
    }
    EXPECT_EQ(modeOf(path()), 0600);
    // Opens the existing file up to 0644.
    ASSERT_TRUE(QFile::setPermissions(path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    {
        UserDefaults defaults(path());
        EXPECT_EQ(defaults.stringForKey("serverURL"), "https://example.invalid/");
        // A write follows the opening, so the mode checked below is the one left after the file
        // was tightened and saved again.
        defaults.setBool(true, "keloAutoLogin");
        ASSERT_TRUE(defaults.synchronize());
    }
    ::umask(before);
    EXPECT_EQ(modeOf(path()), 0600);
    EXPECT_TRUE(reopened()->boolForKey("keloAutoLogin"));
}
