// The preferences model: which choice an API address selects, what each choice changes, the version
// fallbacks, and what saving leaves in the resolver, the user defaults and the settings file (all in a
// temporary folder).
#include "frame/KeloCache.h"
#include "frame/PreferencesPlist.h"
#include "frame/SettingsKeys.h"
#include "frame/TWDependencyResolver.h"
#include "frame/TWWebLaunchService.h"
#include "preferences/TWPreferencesViewModel.h"
#include "service/CredentialStorageService.h"

#include "PreferencesSandbox.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using C = ServerEnvironmentChoice;

namespace {

// The four development addresses in the member order of ServerEnvironment: API, search, LTI, web
// launch. The save test starts from them, so an address that a choice leaves alone can be told
// from the production ones every test is first set up with.
ServerEnvironment development()
{
    return { DEV_SERVER_PATH, DEV_SERVER_SEARCH_PATH, DEV_SERVER_LTI_PATH, DEV_INSTRUCTOR_WEB_SERVER };
}

class PreferencesModelTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp and keeps the test body from running, so the resolver is
    // never given a credentials path in a folder that could not be made.
    void SetUp() override
    {
        ASSERT_TRUE(m_sandbox.isValid());
        setUpEnvironment(ServerEnvironments::production());
    }

    // A test may call this again to start the resolver over from another environment, and must
    // then make a new model to see it. The last argument, "login/T", gives the run a web-launch
    // argument, so that the save test has something to find dropped.
    void setUpEnvironment(const ServerEnvironment &environment)
    {
        m_resolver.initWithKeloServicesWithCurrentServer(environment.server, environment.searchServer,
            environment.ltiServer, environment.webInstructorLaunch,
            m_sandbox.filePath(u"launch.credentials"_s), u"login/T"_s);
    }
    // Reads the four addresses back in the same order as development(), so a test can compare the
    // whole environment as one value.
    ServerEnvironment resolverEnvironment() const
    {
        return { m_resolver.currentServerString(), m_resolver.currentSearchServerString(),
            m_resolver.currentLtiServerString(), m_resolver.currentWebInstructorLaunchString() };
    }
    // Each call builds a fresh model from what the resolver and the defaults hold at that moment,
    // so a test changes those first and calls this afterwards. The model works on the fixture's
    // own objects and must not outlive them.
    std::unique_ptr<TWPreferencesViewModel> model()
    {
        return std::make_unique<TWPreferencesViewModel>(m_resolver, *m_defaults);
    }

    // The order of these members matters: m_defaults is initialised from the sandbox, so the
    // sandbox has to come first. It is also destroyed last, after the resolver that was given a
    // path in its folder.
    PreferencesSandbox m_sandbox;
    UserDefaults *m_defaults = &m_sandbox.defaults();
    TWDependencyResolver m_resolver;
};

} // namespace

TEST_F(PreferencesModelTest, OpensWithTheResolversEnvironmentAndItsChoice)
{
    auto preferences = model();
    EXPECT_EQ(preferences->selectedEnvironment(), C::Production);
    EXPECT_TRUE(preferences->isProductionSelected());
    EXPECT_EQ(preferences->serverSetting(), PRODUCTION_SERVER_PATH);
    EXPECT_EQ(preferences->serverSearchSetting(), PRODUCTION_SERVER_SEARCH_PATH);
    EXPECT_EQ(preferences->serverLtiSetting(), PRODUCTION_SERVER_LTI_PATH);
    EXPECT_EQ(preferences->webInstructorUrlSetting(), PROD_INSTRUCTOR_WEB_SERVER);
    EXPECT_EQ(preferences->customServerPath(), PRODUCTION_SERVER_PATH);
    // The version as the update check names versions (the skipped one is compared with it), not the build.
    EXPECT_EQ(preferences->currentVersion(), u"2.1.0"_s);

    setUpEnvironment({ u"http://10.1.2.3:8080/"_s, {}, {}, {} });
    EXPECT_EQ(model()->selectedEnvironment(), C::Custom) << "an address of no preset";
}

TEST_F(PreferencesModelTest, AnAddressSelectsThePresetWithExactlyThatApiAddress)
{
    auto preferences = model();
    // One model takes all the addresses in turn, so each choice has to replace the one before it.
    // The comparison is by exact text: a missing last "/" or a change to upper case already makes
    // the address custom.
    const QList<QPair<QString, C>> cases {
        { DEV_SERVER_PATH, C::Development },
        { QA_SERVER_PATH, C::QA },
        { TEST1_SERVER_PATH, C::Test1 },
        { TEST2_SERVER_PATH, C::Test2 },
        { PRODUCTION_SERVER_PATH, C::Production },
        { LOCAL_SERVER_PATH, C::Localhost },
        { BETA_SERVER_PATH, C::Beta },
        { DEV_SERVER_PATH.chopped(1), C::Custom }, // no "/": not the same text
        { DEV_SERVER_PATH.toUpper(), C::Custom },
        { u""_s, C::Custom },
    };
    for (const auto &[address, expected] : cases) {
        preferences->setServerSetting(address);
        EXPECT_EQ(preferences->selectedEnvironment(), expected) << qPrintable(address);
        // The text is kept just as it was given, even when it is empty or matches no preset.
        EXPECT_EQ(preferences->serverSetting(), address);
    }
    EXPECT_EQ(preferences->serverSearchSetting(), PRODUCTION_SERVER_SEARCH_PATH)
        << "typing sets the API alone";
}

TEST_F(PreferencesModelTest, PresetsSetTheirFourAddressesAndLocalhostOnlyTheApi)
{
    auto preferences = model();
    // Development goes first so that the three addresses Localhost leaves alone come from an
    // earlier choice and not from the environment the model opened with.
    preferences->choosePreset(C::Development);
    EXPECT_EQ(preferences->selectedEnvironment(), C::Development);
    EXPECT_EQ(preferences->serverSetting(), DEV_SERVER_PATH);
    EXPECT_EQ(preferences->serverSearchSetting(), DEV_SERVER_SEARCH_PATH);
    EXPECT_EQ(preferences->serverLtiSetting(), DEV_SERVER_LTI_PATH);
    EXPECT_EQ(preferences->webInstructorUrlSetting(), DEV_INSTRUCTOR_WEB_SERVER);

    preferences->choosePreset(C::Localhost);
    EXPECT_EQ(preferences->selectedEnvironment(), C::Localhost);
    EXPECT_EQ(preferences->serverSetting(), LOCAL_SERVER_PATH);
    EXPECT_EQ(preferences->serverSearchSetting(), DEV_SERVER_SEARCH_PATH) << "kept from development";
    EXPECT_EQ(preferences->serverLtiSetting(), DEV_SERVER_LTI_PATH);
    EXPECT_EQ(preferences->webInstructorUrlSetting(), DEV_INSTRUCTOR_WEB_SERVER);

    // Here the choice does not follow from the address: the API address is still the one of the
    // Localhost preset, yet the choice becomes Custom because it was made directly.
    preferences->chooseCustom();
    EXPECT_EQ(preferences->selectedEnvironment(), C::Custom);
    EXPECT_EQ(preferences->serverSetting(), LOCAL_SERVER_PATH) << "custom keeps the addresses until typed";
}

TEST_F(PreferencesModelTest, VersionsFallBackToTheApplicationsVersionWhenAbsentOrNull)
{
    struct Case {
        const char *name;
        QVariant stored; // invalid: absent
        QString expected;
    };
    // The text "(null)" counts as no version and gives the sandbox's "2.1.0", while an empty text
    // is a stored value and stays empty.
    const QList<Case> cases {
        { "absent", {}, u"2.1.0"_s },
        { "(null)", u"(null)"_s, u"2.1.0"_s },
        { "a version", u"3.0.1"_s, u"3.0.1"_s },
        { "empty", u""_s, u""_s },
    };
    for (const Case &c : cases) {
        // Both versions follow the same rule, so both keys get the same value. The model is made
        // only after they are stored, as it has to pick them up on opening.
        for (const char *key : { kSkipVersion, kTestUpdateVersion })
            m_defaults->setObject(c.stored, QString::fromLatin1(key));
        auto preferences = model();
        EXPECT_EQ(preferences->ignoredVersion(), c.expected) << c.name;
        EXPECT_EQ(preferences->testUpdateVersion(), c.expected) << c.name;
    }
}

TEST_F(PreferencesModelTest, SaveSetsTheResolverUpAndWritesTheDefaultsAndTheFile)
{
    // Starting in development makes the expected result a mixture: the local API address with the
    // search, LTI and web-launch addresses of development.
    setUpEnvironment(development());
    auto preferences = model();
    preferences->choosePreset(C::Localhost);
    preferences->setIsTestUpdate(true);
    preferences->setIsTestUpdateRequired(true);
    preferences->setTestUpdateVersion(u"9.0.0"_s);
    // All the checks below read what this save left behind, so the test stops here if it fails.
    ASSERT_TRUE(preferences->save());

    const ServerEnvironment expected { LOCAL_SERVER_PATH, DEV_SERVER_SEARCH_PATH, DEV_SERVER_LTI_PATH,
        DEV_INSTRUCTOR_WEB_SERVER };
    EXPECT_EQ(resolverEnvironment(), expected);
    EXPECT_EQ(m_resolver.getCredentialStorageService()->instructorCredentialsPath(),
        KeloCache::fullAccountCredentialsPathWithEnvironment(u"127.0.0.1"_s))
        << "remembered credentials are those of the chosen server";
    EXPECT_TRUE(m_resolver.getWebLaunchService()->originalWebArgs().isEmpty())
        << "the run's web-launch arguments are dropped";

    // The defaults as the next launch and the update check read them; "skipVersion" was absent and is
    // now the application's version the window showed.
    UserDefaults reread(m_defaults->filePath());
    EXPECT_TRUE(reread.boolForKey(kDoTestUpdate));
    EXPECT_TRUE(reread.boolForKey(kTestUpdateIsRequired));
    EXPECT_EQ(reread.stringForKey(kTestUpdateVersion), u"9.0.0"_s);
    EXPECT_EQ(reread.stringForKey(kSkipVersion), u"2.1.0"_s);

    // The settings file mirrors them: a fresh defaults file loaded from it gets the same switches.
    ASSERT_TRUE(QFile::exists(PreferencesPlist::getPlistFilePath()));
    // This file has another name than the sandbox's own defaults, so the values read from it below
    // can only have come through the settings file.
    UserDefaults loaded(m_sandbox.filePath(u"loaded.conf"_s));
    PreferencesPlist::registerDefaultSettingsFromFile(loaded);
    EXPECT_TRUE(loaded.boolForKey(kDoTestUpdate));
    EXPECT_TRUE(loaded.boolForKey(kTestUpdateIsRequired));
    EXPECT_EQ(loaded.stringForKey(kTestUpdateVersion), u"9.0.0"_s);
    EXPECT_EQ(loaded.stringForKey(kSkipVersion), u"2.1.0"_s);
}

TEST_F(PreferencesModelTest, ATypedAddressIsSavedAsABaseAddress)
{
    auto preferences = model();
    preferences->setServerSetting(u" https://kelo.example.invalid:8443/api "_s);
    ASSERT_TRUE(preferences->save());
    EXPECT_EQ(m_resolver.currentServerString(), u"https://kelo.example.invalid:8443/api/"_s)
        << "requests are made under it by appending their paths";
    EXPECT_EQ(m_resolver.privacyPolicyUrl().toString(),
        u"https://kelo.example.invalid:8443/api/vantry/v1/portal/privacy-policy"_s);
    EXPECT_EQ(m_resolver.getCredentialStorageService()->instructorCredentialsPath(),
        KeloCache::fullAccountCredentialsPathWithEnvironment(u"kelo.example.invalid"_s));
}

TEST_F(PreferencesModelTest, AnAddressThatIsNotHttpIsRefusedAndNothingChanges)
{
    // The switch is stored as false and then set to true in each model, so a save that wrote the
    // defaults before it checked the address would be noticed.
    m_defaults->setBool(false, QString::fromLatin1(kDoTestUpdate));
    const ServerEnvironment before = resolverEnvironment();
    // Kept to compare identity: setting the resolver up again would put another storage service in
    // its place, even if the addresses came out the same.
    const auto storageBefore = m_resolver.getCredentialStorageService();
    for (const QString &address : { u"ftp://files.example.invalid/"_s, u"localhost:8080"_s,
             u"http:///no-host"_s, u"kelo.example.invalid"_s, u"https://user@kelo.example.invalid/"_s,
             u"http://kelo.example.invalid/?q=1"_s, u""_s }) {
        // A new model for each address starts again from the resolver's unchanged environment, so
        // no refused text carries over to the next pass.
        auto preferences = model();
        preferences->setServerSetting(address);
        preferences->setIsTestUpdate(true);
        EXPECT_FALSE(preferences->serverSettingIsUsable()) << qPrintable(address);
        EXPECT_FALSE(preferences->save()) << qPrintable(address);
        EXPECT_EQ(resolverEnvironment(), before) << qPrintable(address);
        EXPECT_EQ(m_resolver.getCredentialStorageService(), storageBefore) << "no new services";
        EXPECT_FALSE(m_defaults->boolForKey(kDoTestUpdate)) << qPrintable(address);
        EXPECT_FALSE(QFile::exists(PreferencesPlist::getPlistFilePath())) << qPrintable(address);
    }
}
