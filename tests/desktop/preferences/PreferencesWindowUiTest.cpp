// The preferences window as the developer uses it: the choice shown on opening, typing an address, saving
// the local environment so that the next request reaches the service on loopback (the fake, standing in
// for the local one), the ways out that change nothing, and a typed address refused at its field.
#include "FakeService.h"
#include "PreferencesSandbox.h"

#include "frame/PreferencesPlist.h"
#include "frame/SettingsKeys.h"
#include "frame/TWDependencyResolver.h"
#include "preferences/TWPreferencesWindowController.h"
#include "records/KeloUpdateCheckResponseV2.h"
#include "service/FacilitatorUncredentialedRestApi.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using C = ServerEnvironmentChoice;

namespace {

// Joins the fake service with the sandbox and keeps one window at a time. The tests work the
// window through its widgets and then look at the resolver, the defaults and the settings file to
// see what was really saved.
class PreferencesWindowTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_sandbox.isValid());
        // Production is the starting point of every test, so an API address that still equals
        // PRODUCTION_SERVER_PATH shows that nothing was applied.
        const ServerEnvironment production = ServerEnvironments::production();
        m_resolver.initWithKeloServicesWithCurrentServer(production.server, production.searchServer,
            production.ltiServer, production.webInstructorLaunch, m_sandbox.filePath(u"launch.credentials"_s),
            std::nullopt);
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, the reverse of the order in SetUp.
        m_window.reset();
        FakeServiceTest::TearDown();
    }

    // The standard presets, with the local one on the fake service.
    QList<TWServerPreset> presetsWithLocalFake()
    {
        // A copy of the list is changed, and only in the API address of the Localhost preset, so
        // the standard presets stay as they are for other tests.
        QList<TWServerPreset> presets = TWPreferencesViewModel::standardPresets();
        for (TWServerPreset &preset : presets) {
            if (preset.choice == C::Localhost)
                preset.addresses.server = service().baseUrl();
        }
        return presets;
    }
    // A second call replaces the window of the first, so a reference returned earlier must not be
    // used after it. The new window reads the resolver and the defaults as they are at that time.
    TWPreferencesWindowController &open(
        QList<TWServerPreset> presets = TWPreferencesViewModel::standardPresets())
    {
        m_window
            = std::make_unique<TWPreferencesWindowController>(m_resolver, *m_defaults, std::move(presets));
        m_window->show();
        m_window->activateWindow();
        // Key clicks and the focus check depend on an active window. This is an EXPECT because a
        // fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        return *m_window;
    }
    // Finds the button by its object name. A name that no radio button has gives null, and the
    // callers use the result without a check.
    QRadioButton *radio(const char *name) const
    {
        return m_window->findChild<QRadioButton *>(QString::fromLatin1(name));
    }
    // Asks the resolver and not the window, so it tells what has been applied and not what is
    // merely typed or chosen.
    QString apiServer() const { return m_resolver.currentServerString(); }

    // The sandbox comes first because m_defaults is taken from it. The window comes last so that
    // it is destroyed before the resolver and the defaults it was built on.
    PreferencesSandbox m_sandbox;
    UserDefaults *m_defaults = &m_sandbox.defaults();
    TWDependencyResolver m_resolver;
    std::unique_ptr<TWPreferencesWindowController> m_window;
};

} // namespace

TEST_F(PreferencesWindowTest, OpensWithTheCurrentEnvironmentAndTypingAPresetsAddressSelectsIt)
{
    TWPreferencesWindowController &window = open();
    EXPECT_TRUE(radio("productionButton")->isChecked());
    EXPECT_EQ(window.customServerPathField()->text(), PRODUCTION_SERVER_PATH);
    // Neither version is stored in the fresh defaults, so both fields show the sandbox's
    // application version.
    EXPECT_EQ(window.ignoredVersionField()->text(), u"2.1.0"_s);
    EXPECT_EQ(window.updateVersionField()->text(), u"2.1.0"_s);
    EXPECT_EQ(window.findChild<QLabel *>(u"currentVersionLabel"_s)->text(), u"2.1.0"_s);
    EXPECT_TRUE(window.saveButton()->isDefault()) << "Return saves";

    QLineEdit *field = window.customServerPathField();
    // Key clicks insert into the text already there, so the field is emptied before each address
    // is typed.
    field->clear();
    QTest::keyClicks(field, u"http://10.0.0.7:8080/"_s);
    EXPECT_TRUE(radio("customButton")->isChecked());
    EXPECT_EQ(window.model()->serverSetting(), u"http://10.0.0.7:8080/"_s);
    field->clear();
    QTest::keyClicks(field, DEV_SERVER_PATH);
    EXPECT_TRUE(radio("developmentButton")->isChecked()) << "the development address selects development";

    // A click on a preset also changes the search address, which typing an address does not do.
    radio("qaButton")->click();
    EXPECT_EQ(window.model()->selectedEnvironment(), C::QA);
    EXPECT_EQ(window.model()->serverSearchSetting(), QA_SERVER_SEARCH_PATH);
}

TEST_F(PreferencesWindowTest, SavingTheLocalEnvironmentSendsTheNextRequestToTheLocalService)
{
    // The reply is scripted before anything is sent, so the update check at the end of the test
    // finds its answer waiting.
    service().script(u"POST"_s, u"/vantry/v2/update/check"_s,
        FakeReply::json(200, R"({"version":"2.1.0","versionCompare":21000,"optional":true})"));
    TWPreferencesWindowController &window = open(presetsWithLocalFake());
    radio("localhostButton")->click();
    window.findChild<QCheckBox *>(u"testUpdateCheckBox"_s)->click();
    // Return is pressed in a text field and not on the Save button, so the save has to come about
    // through the window's default button.
    QTest::keyClick(window.ignoredVersionField(), Qt::Key_Return);
    EXPECT_FALSE(window.isVisible()) << "Return saved and closed the window";

    EXPECT_EQ(apiServer(), service().baseUrl());
    EXPECT_EQ(m_resolver.currentSearchServerString(), PRODUCTION_SERVER_SEARCH_PATH) << "the others are kept";
    EXPECT_EQ(m_resolver.currentLtiServerString(), PRODUCTION_SERVER_LTI_PATH);
    EXPECT_EQ(m_resolver.currentWebInstructorLaunchString(), PROD_INSTRUCTOR_WEB_SERVER);
    EXPECT_TRUE(m_defaults->boolForKey(kDoTestUpdate));
    EXPECT_TRUE(QFile::exists(PreferencesPlist::getPlistFilePath()));

    // The answer comes later, through the callback, which fills these two by reference. The error
    // means something only once answered is true, which is why the test waits first.
    bool answered = false;
    VantryError error;
    m_resolver.getFacilitatorUncredentialedRestApiService()->checkUpdateRequiredForVersion(
        u"2.1.0"_s, [&](const KeloUpdateCheckResponseV2Ptr &, const VantryError &e) {
            answered = true;
            error = e;
        });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_FALSE(error) << qPrintable(error.message().value_or(QString()));
    // Exactly one recorded request shows that the check went to the address just saved, with no
    // restart between the save and the request.
    EXPECT_EQ(service().requests(u"POST"_s, u"/vantry/v2/update/check"_s).size(), 1);
}

TEST_F(PreferencesWindowTest, CancelEscapeAndTheCloseButtonChangeNothing)
{
    const auto ways = QList<QPair<const char *, std::function<void(TWPreferencesWindowController &)>>> {
        { "Cancel",
            [](TWPreferencesWindowController &w) {
                w.findChild<QPushButton *>(u"cancelButton"_s)->click();
            } },
        { "Escape", [](TWPreferencesWindowController &w) { QTest::keyClick(&w, Qt::Key_Escape); } },
        { "close button", [](TWPreferencesWindowController &w) { w.close(); } },
    };
    // The passes share one resolver and one defaults file, so a change that slipped through in one
    // pass would fail the later ones as well. Each pass alters the environment, a switch and a
    // version, to cover the different kinds of setting.
    for (const auto &[way, leave] : ways) {
        TWPreferencesWindowController &window = open(presetsWithLocalFake());
        radio("developmentButton")->click();
        window.findChild<QCheckBox *>(u"testUpdateCheckBox"_s)->click();
        window.ignoredVersionField()->clear();
        QTest::keyClicks(window.ignoredVersionField(), u"7.7.7"_s);
        leave(window);
        EXPECT_FALSE(window.isVisible()) << way;
        // The window object is still held by the fixture after it closes, but its model is gone,
        // so model() must be checked for null from then on.
        EXPECT_EQ(window.model(), nullptr) << way << ": the model goes with the window";
        EXPECT_EQ(apiServer(), PRODUCTION_SERVER_PATH) << way;
        // Asks whether the key exists and not what it holds, so that storing even a default value
        // would count as a change.
        EXPECT_FALSE(m_defaults->contains(QString::fromLatin1(kDoTestUpdate))) << way;
        EXPECT_FALSE(m_defaults->contains(QString::fromLatin1(kSkipVersion))) << way;
        EXPECT_FALSE(QFile::exists(PreferencesPlist::getPlistFilePath())) << way;
    }
}

TEST_F(PreferencesWindowTest, AnAddressThatIsNotHttpIsRefusedAtItsField)
{
    TWPreferencesWindowController &window = open();
    QLineEdit *field = window.customServerPathField();
    // Ticked before the refusal, so there is a second setting that must not be saved along with
    // the bad address.
    window.findChild<QCheckBox *>(u"testUpdateCheckBox"_s)->click();
    field->clear();
    QTest::keyClicks(field, u"ftp://files.example.invalid/"_s);
    // Typing alone does not bring up the message, even for an unusable address; it takes an
    // attempt to save.
    EXPECT_TRUE(window.customServerPathError()->isHidden());
    window.saveButton()->click();

    EXPECT_TRUE(window.isVisible()) << "the window stays open to mend the address";
    EXPECT_FALSE(window.customServerPathError()->isHidden());
    EXPECT_EQ(window.customServerPathError()->text(), QString::fromLatin1(kInvalidServerAddressMessage));
    EXPECT_TRUE(field->hasFocus());
    // The whole address is selected, so the next key replaces or deletes all of it.
    EXPECT_EQ(field->selectedText(), u"ftp://files.example.invalid/"_s);
    EXPECT_EQ(apiServer(), PRODUCTION_SERVER_PATH);
    EXPECT_FALSE(m_defaults->contains(QString::fromLatin1(kDoTestUpdate))) << "nothing is saved";
    EXPECT_FALSE(QFile::exists(PreferencesPlist::getPlistFilePath()));

    // Mending it clears the message, and the save goes through.
    QTest::keyClick(field, Qt::Key_Backspace);
    // One Backspace is enough to empty the field because the refusal left all of its text
    // selected.
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(window.customServerPathError()->isHidden());
    QTest::keyClicks(field, u"https://kelo.example.invalid"_s);
    window.saveButton()->click();
    EXPECT_FALSE(window.isVisible());
    // The address was typed without a last "/" and is saved with one.
    EXPECT_EQ(apiServer(), u"https://kelo.example.invalid/"_s);
    // The box was ticked before the refusal and not touched since, so this also shows that a
    // refused save keeps the other entries in the window.
    EXPECT_TRUE(m_defaults->boolForKey(kDoTestUpdate));
}
