// Credentials, their stored text, and the credentials file in a temporary folder.

#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "signing/VantryCredentials.h"

#include "core/VantryJSON.h"

#include "SpawnedProcess.h"
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Checks credentials at three levels: the text a credentials object renders, the parsing of such
// an object from a dictionary, and the property-list file that maps a server address to that text.
// The file tests share a fixture whose temporary folder gives each test its own path, and most of
// their steps build a new storage object, so that a read leans on nothing kept by the object that
// wrote. The last test puts the service on top of one storage and changes the file behind it.
const QString kServerA = QStringLiteral("https://api.example.com/");
const QString kServerB = QStringLiteral("http://localhost:8080/");

// Both texts are dereferenced as soon as they are parsed, so callers must pass well-formed
// identifiers. Tests that need two users vary the first argument only and share the default key,
// which is why they compare user ids.
VantryCredentialsPtr makeCredentials(const char *userID = "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3",
    const char *secKey = "00010203-0405-0607-0809-0A0B0C0D0E0F")
{
    return VantryCredentials::vantryCredentialsWithUserID(
        *VantryID::identifierFromCString(userID), *VantryID::identifierFromCString(secKey));
}

class CredentialsFileTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a path inside a
    // folder that was not created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path() const { return m_dir.filePath(QStringLiteral("keloAccount.credentials.production")); }
    // Each call makes a new object on the same path; only the server address, which picks the
    // entry in the file, differs between callers.
    CredentialStorageService store(const QString &server) const
    {
        return CredentialStorageService(path(), server);
    }

    // A file that cannot be opened reads as empty bytes, so the callers' searches for a key then
    // fail as plain expectations.
    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes the file with Python's plistlib, another writer than ours; `json` gives the top level.
    void writeWithPlistlib(const QByteArray &json) const
    {
        // With "-c" the script sees the path as sys.argv[1] and the JSON text as sys.argv[2]. The
        // JSON's top level becomes the plist's top level, so a list such as [1, 2] gives a plist
        // that holds no dictionary.
        SpawnedProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"),
                QStringLiteral(
                    "import json, plistlib, sys\n"
                    "with open(sys.argv[1], 'wb') as f: plistlib.dump(json.loads(sys.argv[2]), f)"),
                path(), QString::fromUtf8(json) });
        // Its error, if any, is in the test's own output.
        ASSERT_TRUE(python.waitForExit());
        ASSERT_EQ(python.exitCode(), 0);
    }

    QTemporaryDir m_dir;
};

TEST(VantryCredentials, StoredTextHasFiveKeysWhenAllNamesArePresentElseTwo)
{
    const auto credentials = makeCredentials();
    EXPECT_EQ(credentials->description(),
        QStringLiteral("{ \"userid\": \"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3\", \"seckey\": "
                       "\"00010203-0405-0607-0809-0A0B0C0D0E0F\" }"));

    // Two of the three names are set here and the text still has its two-key form; the e-mail set
    // below is what completes the set.
    credentials->setFirstName(QStringLiteral("Ada"));
    credentials->setLastName(QStringLiteral("Lovelace"));
    EXPECT_FALSE(credentials->description().contains(QStringLiteral("firstName")))
        << "all three names or none";

    credentials->setEmail(QStringLiteral("ada@example.edu"));
    // The remote id is set before the text is compared and is missing from the expected text: it
    // is not among the stored keys.
    credentials->setRemoteID(QStringLiteral("01020300"));
    EXPECT_EQ(credentials->description(),
        QStringLiteral(
            "{ \"userid\": \"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3\", \"seckey\": "
            "\"00010203-0405-0607-0809-0A0B0C0D0E0F\", "
            "\"firstName\": \"Ada\", \"lastName\": \"Lovelace\", \"email\": \"ada@example.edu\" }"));

    // Empty texts count as present.
    const auto empty = makeCredentials();
    // A null QString passed to a setter still counts as a name that was given, so presence depends
    // on the setter having run and not on the text's length.
    empty->setFirstName(QString());
    empty->setLastName(QString());
    empty->setEmail(QString());
    EXPECT_TRUE(empty->description().endsWith(
        QStringLiteral("\"firstName\": \"\", \"lastName\": \"\", \"email\": \"\" }")));
}

TEST(VantryCredentials, FromDictionary)
{
    // The user id goes in with lower-case letters and comes out in upper case. The remote id is
    // read from the key "instructorRemote", and the missing last name reads as an empty text.
    const auto full = VantryCredentials::vantryCredentialsFromDictionary(
        VantryJSON::loadFromJSON("{\"userid\":\"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3\",\"seckey\":\"00010203-"
                                 "0405-0607-0809-0A0B0C0D0E0F\","
                                 "\"firstName\":\"Ada\",\"instructorRemote\":\"0A0B0C01\"}")
            .toDictionary());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->userID().description(), QStringLiteral("0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3"));
    EXPECT_EQ(full->firstName(), QStringLiteral("Ada"));
    EXPECT_EQ(full->lastName(), QString());
    EXPECT_EQ(full->remoteID(), QStringLiteral("0A0B0C01"));
    // Missing names read as empty texts, so the stored text takes the five-key form.
    EXPECT_TRUE(full->description().contains(QStringLiteral("\"lastName\": \"\"")));

    EXPECT_FALSE(VantryCredentials::vantryCredentialsFromDictionary(nullptr));
    // Each text breaks one thing: no user id, a user id that does not parse, and a key that is a
    // number where a text is needed. One bad field is enough to get no credentials at all.
    for (const char *json : { "{\"seckey\":\"00010203-0405-0607-0809-0A0B0C0D0E0F\"}",
             "{\"userid\":\"not-an-id\",\"seckey\":\"00010203-0405-0607-0809-0A0B0C0D0E0F\"}",
             "{\"userid\":\"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3\",\"seckey\":7}" })
        EXPECT_FALSE(
            VantryCredentials::vantryCredentialsFromDictionary(VantryJSON::loadFromJSON(json).toDictionary()))
            << json;
}

TEST_F(CredentialsFileTest, SavedCredentialsReadBackWithoutTheRemoteId)
{
    auto credentials = makeCredentials();
    credentials->setFirstName(QStringLiteral("Zoë"));
    credentials->setLastName(QStringLiteral("Ng"));
    credentials->setEmail(QStringLiteral("zoe@example.edu"));
    credentials->setRemoteID(QStringLiteral("0A0B0C01"));
    // The save returns an error value that converts to false on success, so EXPECT_FALSE here
    // means the credentials were written.
    EXPECT_FALSE(store(kServerA).saveLoginCredentialsToKeychain(credentials));

    const auto read = store(kServerA).loadLoginFromKeychain();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->userID(), credentials->userID());
    EXPECT_EQ(read->secKey(), credentials->secKey());
    EXPECT_EQ(read->firstName(), QStringLiteral("Zoë"));
    EXPECT_EQ(read->email(), QStringLiteral("zoe@example.edu"));
    EXPECT_EQ(read->remoteID(), QString());

    // Two-key credentials read back with empty names.
    EXPECT_FALSE(store(kServerA).saveLoginCredentialsToKeychain(makeCredentials()));
    // The second save went to the same server's entry, so the name from the first must be gone: an
    // entry is replaced, not merged.
    const auto bare = store(kServerA).loadLoginFromKeychain();
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->firstName(), QString());

    const QByteArray xml = fileBytes();
    EXPECT_TRUE(xml.startsWith("<?xml")) << xml.constData();
    EXPECT_TRUE(xml.contains("<plist version=\"1.0\">"));
    EXPECT_TRUE(xml.contains("<key>https://api.example.com/</key>"));
}

TEST_F(CredentialsFileTest, TheFileIsReadableByItsOwnerOnly)
{
    // An older file left open to others is tightened on the next write.
    QFile old(path());
    // The file is created empty with mode 0644, which makes the save below overwrite an existing
    // file. That is a different path from creating one, which the second half covers.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);

    EXPECT_FALSE(store(kServerA).saveLoginCredentialsToKeychain(makeCredentials()));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // With the file removed, the save has to create it, and the mode must come out as 0600 this
    // way too.
    QFile::remove(path());
    EXPECT_FALSE(store(kServerA).saveLoginCredentialsToKeychain(makeCredentials()));
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(CredentialsFileTest, TwoServersShareOneFileAndRemovalDeletesBoth)
{
    const auto forA = makeCredentials("AAAAAAAA-0000-0000-0000-000000000001");
    const auto forB = makeCredentials("BBBBBBBB-0000-0000-0000-000000000002");
    // The second save must read the file and add to it. Were it to write a dictionary of its own
    // entry only, the first server's credentials would be lost and the read for kServerB below
    // would find none.
    EXPECT_FALSE(store(kServerB).saveLoginCredentialsToKeychain(forB));
    EXPECT_FALSE(store(kServerA).saveLoginCredentialsToKeychain(forA));
    EXPECT_EQ(store(kServerA).loadLoginFromKeychain()->userID(), forA->userID());
    EXPECT_EQ(store(kServerB).loadLoginFromKeychain()->userID(), forB->userID());

    // Removal through one server's storage deletes the whole file, so the other server's
    // credentials go with it.
    EXPECT_FALSE(store(kServerA).removeLoginCredentialsFromKeychain());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_FALSE(store(kServerA).loadLoginFromKeychain());
    EXPECT_FALSE(store(kServerB).loadLoginFromKeychain());
    EXPECT_FALSE(store(kServerA).removeLoginCredentialsFromKeychain()) << "removing nothing is no error";
}

TEST_F(CredentialsFileTest, AFileFromAnotherPlistWriterIsReadAndItsOtherEntriesKept)
{
    const QString text = makeCredentials()->description();
    writeWithPlistlib(
        QJsonDocument::fromVariant(QVariantMap { { kServerA, text }, { QStringLiteral("other"), 42 } })
            .toJson());
    const auto read = store(kServerA).loadLoginFromKeychain();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->userID().description(), QStringLiteral("0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3"));

    // Saving for the second server rewrites a file that holds an entry of another type, the
    // integer 42. Both that entry and the first server's text must come through the rewrite.
    EXPECT_FALSE(store(kServerB).saveLoginCredentialsToKeychain(makeCredentials()));
    EXPECT_TRUE(fileBytes().contains("<key>other</key>"));
    EXPECT_TRUE(fileBytes().contains("<integer>42</integer>"));
    EXPECT_TRUE(store(kServerA).loadLoginFromKeychain());
}

TEST_F(CredentialsFileTest, MalformedEntriesReadAsNoCredentials)
{
    // The cases fail at different depths: an entry that is no text, a text that is no JSON, JSON
    // that is no dictionary, an id that does not parse, an entry for another server only, and a
    // top level that is a list.
    const char *cases[] = {
        R"({"https://api.example.com/": 7})",
        R"({"https://api.example.com/": "not json"})",
        R"({"https://api.example.com/": "[1, 2]"})",
        R"({"https://api.example.com/": "{ \"userid\": \"nope\", \"seckey\": \"00010203-0405-0607-0809-0A0B0C0D0E0F\" }"})",
        R"({"http://localhost:8080/": "{}"})",
        R"([1, 2])",
    };
    for (const char *json : cases) {
        SCOPED_TRACE(json);
        writeWithPlistlib(json);
        EXPECT_FALSE(store(kServerA).loadLoginFromKeychain());
    }
    QFile garbage(path());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write("this is not a property list");
    garbage.close();
    EXPECT_FALSE(store(kServerA).loadLoginFromKeychain());
    // Writing over an unreadable file starts a fresh dictionary.
    EXPECT_FALSE(store(kServerA).saveLoginCredentialsToKeychain(makeCredentials()));
    EXPECT_TRUE(store(kServerA).loadLoginFromKeychain());
}

TEST_F(CredentialsFileTest, NamesThatJsonMustEscapeSurviveTheFile)
{
    // These texts are escaped inside the JSON text, which is itself stored as a string in the XML
    // file. A quote, a backslash and a line break must survive both layers on the way out and
    // back.
    auto credentials = makeCredentials();
    credentials->setFirstName(QStringLiteral("Jean \"JJ\""));
    credentials->setLastName(QStringLiteral("back\\slash"));
    credentials->setEmail(QStringLiteral("line\nbreak@example.edu"));
    EXPECT_FALSE(store(kServerA).saveLoginCredentialsToKeychain(credentials));
    const auto read = store(kServerA).loadLoginFromKeychain();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->firstName(), credentials->firstName());
    EXPECT_EQ(read->lastName(), credentials->lastName());
    EXPECT_EQ(read->email(), credentials->email());
}

TEST_F(CredentialsFileTest, WriteFailuresAreReportedAndChangeNothing)
{
    // The folder is made when missing.
    const CredentialStorageService nested(
        m_dir.filePath(QStringLiteral("com.talwerk.kelo/keloAccount.credentials.x")), kServerA);
    EXPECT_FALSE(nested.saveLoginCredentialsToKeychain(makeCredentials()));
    EXPECT_TRUE(nested.loadLoginFromKeychain());

    // A path that cannot be written.
    const CredentialStorageService blocked(m_dir.path(), kServerA);
    EXPECT_TRUE(blocked.saveLoginCredentialsToKeychain(makeCredentials()));

    // Saving nothing leaves the stored credentials alone.
    EXPECT_FALSE(store(kServerA).saveLoginCredentialsToKeychain(makeCredentials()));
    // Saving null is an error and must be caught before the file is touched, since the credentials
    // stored just above are still expected afterwards.
    const VantryError error = store(kServerA).saveLoginCredentialsToKeychain(nullptr);
    EXPECT_TRUE(error);
    EXPECT_TRUE(store(kServerA).loadLoginFromKeychain());
}

TEST_F(CredentialsFileTest, TheServiceSavesAtOnceAndReadsTheFileAfreshEachTime)
{
    auto storage = std::make_shared<CredentialStorageService>(path(), kServerA);
    // Constructing the service is enough to write the file; no further call is made before the
    // check that it exists.
    const CredentialsService service(makeCredentials(), storage);
    EXPECT_TRUE(QFileInfo::exists(path()));
    EXPECT_EQ(service.credentials()->userID().description(),
        QStringLiteral("0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3"));

    // Another writer changes the file: the next read sees it.
    CredentialStorageService(path(), kServerA)
        .saveLoginCredentialsToKeychain(makeCredentials("CCCCCCCC-0000-0000-0000-000000000003"));
    EXPECT_EQ(service.credentials()->userID().description(),
        QStringLiteral("CCCCCCCC-0000-0000-0000-000000000003"));

    // The storage is shared with the service, yet the removal shows through the file:
    // credentials() finds nothing there and returns null instead of the last value it gave.
    storage->removeLoginCredentialsFromKeychain();
    EXPECT_FALSE(service.credentials());
}

} // namespace
