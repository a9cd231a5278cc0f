// The settings file in a temporary application-support folder: what a launch copies into the user
// defaults from each kind of file, and what the write-back leaves in the file.
#include "frame/PreferencesPlist.h"
#include "frame/SettingsKeys.h"

#include "bundle/BundleInfo.h"
#include "defaults/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

namespace {

// Goes into the bundle's info dictionary in SetUp; the first-start test expects it back as the
// test version written to the file.
const char *const kVersion = "4.2.7";

// A value read back from the file: a boolean, a text, or absent.
struct Entry {
    // A value of another type, such as an integer, leaves both members empty, but its key still
    // stands in the map, so an unexpected key breaks a comparison.
    std::optional<bool> boolean;
    std::optional<QString> text;
    // Comparing both members checks the type as well as the value: the text "false" is not equal
    // to the boolean false.
    bool operator==(const Entry &) const = default;
};

// Each test gets its own temporary folder, bundle identity and defaults file. The data folder and
// the bundle information are process-wide, so TearDown has to put them back before another test
// runs.
class PreferencesPlistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test works on an invalid
        // folder.
        ASSERT_TRUE(m_dir.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        // Moves the application-support folder into the temporary one; without this the tests
        // would read and write the user's own settings file. The "data" folder itself does not
        // exist yet.
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        BundleInfo::setInfoDictionaryForTesting({ { kCFBundleIdentifier, "com.example.settings" },
            { kCFBundleShortVersionString, QString::fromLatin1(kVersion) } });
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath("defaults.conf"));
    }
    void TearDown() override
    {
        BundleInfo::reset();
        // A variable that was unset before comes back empty, which the XDG rules treat like unset.
        qputenv("XDG_DATA_HOME", m_oldDataHome);
    }

    QString plistPath() const { return PreferencesPlist::getPlistFilePath(); }

    // ASSERT needs a void function and leaves only this helper, so a test goes on after a failure
    // here, though it is marked as failed. The file is closed when the function ends, so the bytes
    // are on disk before the code under test opens it.
    void writeFile(const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir().mkpath(PreferencesPlist::getPlistDirectory()));
        QFile file(plistPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that is missing or cannot be opened gives the same empty array as an empty file.
    QByteArray fileBytes() const
    {
        QFile file(plistPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The file's dictionary keys and values; nothing when it is not a property-list dictionary.
    std::optional<std::map<QString, Entry>> fileEntries() const
    {
        const QByteArray bytes = fileBytes();
        plist_t root = nullptr;
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
        // Frees the whole tree on both ways out of the function; a null root is not passed to
        // plist_free.
        std::unique_ptr<void, void (*)(plist_t)> owned(root, plist_free);
        if (!root || plist_get_node_type(root) != PLIST_DICT)
            return std::nullopt;
        // A sorted map makes the comparison independent of the order in which the keys stand in
        // the file.
        std::map<QString, Entry> entries;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(root, &it);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            // The key is a copy the caller must free, while the value still belongs to the tree
            // and must not be freed. After the last item the key stays null, which ends the loop.
            plist_dict_next_item(root, it, &key, &value);
            if (!key)
                break;
            Entry entry;
            if (plist_get_node_type(value) == PLIST_BOOLEAN) {
                uint8_t b = 0;
                plist_get_bool_val(value, &b);
                entry.boolean = b != 0;
            } else if (plist_get_node_type(value) == PLIST_STRING) {
                char *text = nullptr;
                // libplist hands out a copy of the text, hence the free once QString has taken it
                // over.
                plist_get_string_val(value, &text);
                entry.text = QString::fromUtf8(text);
                free(text);
            }
            entries[QString::fromUtf8(key)] = entry;
            free(key);
        }
        free(it);
        return entries;
    }

    // Declared before m_defaults and so destroyed after it: the folder is still there while the
    // defaults object is torn down.
    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
    std::unique_ptr<UserDefaults> m_defaults;
};

// The body must be one complete root element, a dict or an array, since only the plist element is
// put around it.
QByteArray xmlPlist(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n"
        + body + "\n</plist>\n";
}

TEST_F(PreferencesPlistTest, LivesInTheBundleFolderOfApplicationSupport)
{
    EXPECT_EQ(PreferencesPlist::getPlistDirectory(), m_dir.filePath("data/com.example.settings"));
    EXPECT_EQ(PreferencesPlist::getPlistFilePath(),
        m_dir.filePath("data/com.example.settings/KELO-Dedezeraz-settings.plist"));
}

TEST_F(PreferencesPlistTest, FirstStartWritesTheFileAndCopiesThreeValues)
{
    // Differs from the "1.0.0" that the new file receives, so the last check can tell a kept value
    // from a copied one.
    m_defaults->setString("2.0.0", kSkipVersion);
    PreferencesPlist::registerDefaultSettingsFromFile(*m_defaults);

    EXPECT_TRUE(fileBytes().startsWith("<?xml")) << "an XML property list";
    const std::map<QString, Entry> expected { { kTWDoTestUpdate, { false, {} } },
        { kTWTestUpdateIsRequired, { false, {} } }, { kTWTestUpdateVersion, { {}, kVersion } },
        { kTWSkipVersion, { {}, "1.0.0" } } };
    EXPECT_EQ(fileEntries(), expected);

    // contains tells a stored false from a key that was never written.
    EXPECT_TRUE(m_defaults->contains(kDoTestUpdate));
    EXPECT_FALSE(m_defaults->boolForKey(kDoTestUpdate));
    EXPECT_TRUE(m_defaults->contains(kTestUpdateIsRequired));
    EXPECT_FALSE(m_defaults->boolForKey(kTestUpdateIsRequired));
    EXPECT_EQ(m_defaults->stringForKey(kTestUpdateVersion), kVersion);
    EXPECT_EQ(m_defaults->stringForKey(kSkipVersion), "2.0.0") << "not copied while the test switch is off";
}

struct LoadCase {
    // Also becomes the last part of the test's name, so it must be unique and hold only letters
    // and digits.
    const char *name;
    QByteArray file;
    bool doTestUpdate;
    bool isRequired;
    // The text "(null)" is expected literally where the file gives no version.
    QString testVersion;
    QString skipVersion; // what "skipVersion" holds after the launch; it held "2.0.0" before
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LoadCase. Failures then show the case name.
void PrintTo(const LoadCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring a second Test base beside
// the one from the fixture.
class PreferencesPlistLoad : public PreferencesPlistTest, public ::testing::WithParamInterface<LoadCase> { };

TEST_P(PreferencesPlistLoad, CopiesTheFileIntoTheDefaults)
{
    const LoadCase &c = GetParam();
    writeFile(c.file);
    // With a value already there, the cases can tell three outcomes apart: kept "2.0.0", replaced
    // by the file's version, or replaced by "(null)".
    m_defaults->setString("2.0.0", kSkipVersion);
    PreferencesPlist::registerDefaultSettingsFromFile(*m_defaults);

    EXPECT_EQ(fileBytes(), c.file) << "an existing file is only read";
    EXPECT_EQ(m_defaults->boolForKey(kDoTestUpdate), c.doTestUpdate);
    EXPECT_TRUE(m_defaults->contains(kDoTestUpdate));
    EXPECT_EQ(m_defaults->boolForKey(kTestUpdateIsRequired), c.isRequired);
    EXPECT_EQ(m_defaults->stringForKey(kTestUpdateVersion), c.testVersion);
    EXPECT_EQ(m_defaults->stringForKey(kSkipVersion), c.skipVersion);

    // The values outlive a new reading of the defaults file.
    m_defaults = std::make_unique<UserDefaults>(m_dir.filePath("defaults.conf"));
    // The new object is built before the old one is destroyed, so the values must have reached the
    // disk during the launch, not in a destructor.
    EXPECT_EQ(m_defaults->stringForKey(kTestUpdateVersion), c.testVersion);
}

// The test switch decides about the skip version: with it on, "3.0.0" replaces "2.0.0"; with it
// off, "2.0.0" stays. If it is on and the file has no versions, both become "(null)", even over
// the old "2.0.0". Other types are converted: the text "YES" counts as true, the integer 0 as
// false, and the integer 3 becomes the text "3". A file without a readable dictionary acts like
// one with the switch off and no test version.
INSTANTIATE_TEST_SUITE_P(Files, PreferencesPlistLoad,
    ::testing::Values(
        LoadCase { "TestSwitchOn",
            xmlPlist("<dict><key>TWDoTestUpdate</key><true/><key>TWTestUpdateIsRequired</key><true/>"
                     "<key>TWTestUpdateVersion</key><string>9.9.9</string>"
                     "<key>TWSkipVersion</key><string>3.0.0</string></dict>"),
            true, true, "9.9.9", "3.0.0" },
        LoadCase { "TestSwitchOffKeepsSkipVersion",
            xmlPlist("<dict><key>TWDoTestUpdate</key><false/><key>TWTestUpdateIsRequired</key><true/>"
                     "<key>TWTestUpdateVersion</key><string>9.9.9</string>"
                     "<key>TWSkipVersion</key><string>3.0.0</string></dict>"),
            false, true, "9.9.9", "2.0.0" },
        LoadCase { "MissingVersions", xmlPlist("<dict><key>TWDoTestUpdate</key><true/></dict>"), true, false,
            "(null)", "(null)" },
        LoadCase { "SwitchWrittenAsText",
            xmlPlist("<dict><key>TWDoTestUpdate</key><string>YES</string>"
                     "<key>TWTestUpdateIsRequired</key><integer>0</integer>"
                     "<key>TWTestUpdateVersion</key><integer>3</integer></dict>"),
            true, false, "3", "(null)" },
        LoadCase { "NotADictionary", xmlPlist("<array><string>TWDoTestUpdate</string><true/></array>"), false,
            false, "(null)", "2.0.0" },
        LoadCase { "NotAPropertyList", "this is no property list", false, false, "(null)", "2.0.0" },
        LoadCase { "EmptyFile", "", false, false, "(null)", "2.0.0" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PreferencesPlistTest, WriteBackReplacesTheFileAndReadsBackTheSame)
{
    // Not a property list, so the write-back cannot depend on parsing what was there before.
    writeFile("old content");
    m_defaults->setBool(true, kDoTestUpdate);
    m_defaults->setBool(true, kTestUpdateIsRequired);
    m_defaults->setString("5.0.1", kTestUpdateVersion);
    m_defaults->setString("5.0.0", kSkipVersion);
    ASSERT_TRUE(PreferencesPlist::writePreferencesToPlist(*m_defaults));

    const std::map<QString, Entry> expected { { kTWDoTestUpdate, { true, {} } },
        { kTWTestUpdateIsRequired, { true, {} } }, { kTWTestUpdateVersion, { {}, "5.0.1" } },
        { kTWSkipVersion, { {}, "5.0.0" } } };
    EXPECT_EQ(fileEntries(), expected);
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    EXPECT_EQ(QDir(PreferencesPlist::getPlistDirectory()).entryList(QDir::Files | QDir::Hidden),
        QStringList { "KELO-Dedezeraz-settings.plist" })
        << "no temporary file left behind";

    // A separate, empty defaults file, so the values checked below can come only from the property
    // list. The skip version arrives too because the test switch was written as true.
    UserDefaults fresh(m_dir.filePath("fresh.conf"));
    PreferencesPlist::registerDefaultSettingsFromFile(fresh);
    EXPECT_TRUE(fresh.boolForKey(kDoTestUpdate));
    EXPECT_TRUE(fresh.boolForKey(kTestUpdateIsRequired));
    EXPECT_EQ(fresh.stringForKey(kTestUpdateVersion), "5.0.1");
    EXPECT_EQ(fresh.stringForKey(kSkipVersion), "5.0.0");
}

TEST_F(PreferencesPlistTest, WriteBackLeavesOutAbsentVersions)
{
    // Nothing was set and no folder made before this call. The versions must be missing as keys,
    // not stored as empty texts: the map may hold just the two switches.
    ASSERT_TRUE(PreferencesPlist::writePreferencesToPlist(*m_defaults));
    const std::map<QString, Entry> expected { { kTWDoTestUpdate, { false, {} } },
        { kTWTestUpdateIsRequired, { false, {} } } };
    EXPECT_EQ(fileEntries(), expected) << "the folder is made and absent switches are written false";
}

TEST_F(PreferencesPlistTest, FolderFailureWritesNothing)
{
    // The bundle folder's name is taken by a file, so the folder cannot be made.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("data")));
    QFile blocker(PreferencesPlist::getPlistDirectory());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("in the way");
    // Closing flushes the text and lets the same object be opened again for reading below.
    blocker.close();

    m_defaults->setString("5.0.0", kSkipVersion);
    EXPECT_FALSE(PreferencesPlist::writePreferencesToPlist(*m_defaults));
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocker.readAll(), "in the way");
    EXPECT_EQ(m_defaults->stringForKey(kSkipVersion), "5.0.0") << "the defaults keep the new values";

    // A launch in the same state writes nothing and copies nothing.
    PreferencesPlist::registerDefaultSettingsFromFile(*m_defaults);
    // Differs from an unreadable file, for which the launch still stores the switches as false.
    EXPECT_FALSE(m_defaults->contains(kDoTestUpdate));
}

} // namespace

namespace {

// The settings file's identity: it is rewritten through a new file renamed over it.
ino_t inodeOf(const QString &path)
{
    struct stat info { };
    // Zero stands for a file that is missing or cannot be examined, so callers must rule it out
    // before they compare two results.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(PreferencesPlistTest, AStartWithNothingNewLeavesTheSettingsFileAlone)
{
    const QString settings = m_dir.filePath("defaults.conf");
    writeFile(xmlPlist("<dict><key>TWDoTestUpdate</key><true/><key>TWTestUpdateIsRequired</key><false/>"
                       "<key>TWTestUpdateVersion</key><string>5.0.1</string>"
                       "<key>TWSkipVersion</key><string>5.0.0</string></dict>"));
    PreferencesPlist::registerDefaultSettingsFromFile(*m_defaults);
    const ino_t written = inodeOf(settings);
    // Without this check, two missing files would both give 0 and pass as unchanged.
    ASSERT_NE(written, ino_t(0)) << "the first start stores the values";

    // A new object has to load the stored values from disk, as a real second start would; the
    // comparison with the property list then rests on what was saved.
    m_defaults = std::make_unique<UserDefaults>(settings);
    PreferencesPlist::registerDefaultSettingsFromFile(*m_defaults);
    EXPECT_EQ(inodeOf(settings), written) << "the same values again: nothing written";

    // One value changed in the file: stored, with the others as they were.
    m_defaults = std::make_unique<UserDefaults>(settings);
    // Makes the defaults differ from the property list in one key. Its switch is on, so the next
    // start has to store "5.0.0" again.
    m_defaults->removeObjectForKey(kSkipVersion);
    PreferencesPlist::registerDefaultSettingsFromFile(*m_defaults);
    EXPECT_NE(inodeOf(settings), written);
    // Read from disk once more, so the checks see what was saved, including the required switch as
    // a stored false.
    m_defaults = std::make_unique<UserDefaults>(settings);
    EXPECT_TRUE(m_defaults->boolForKey(kDoTestUpdate));
    EXPECT_TRUE(m_defaults->contains(kTestUpdateIsRequired));
    EXPECT_FALSE(m_defaults->boolForKey(kTestUpdateIsRequired));
    EXPECT_EQ(m_defaults->stringForKey(kTestUpdateVersion), "5.0.1");
    EXPECT_EQ(m_defaults->stringForKey(kSkipVersion), "5.0.0");
}

} // namespace
