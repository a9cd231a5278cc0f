// The account-creation window against the fake service on loopback: the delayed institution search and
// its pick list, the keys of the institution field, the remote-ID field's filter, the service's refusals
// shown at their fields, and a created account that signs in and opens the window after sign-in.
#include "FakeService.h"
#include "LayoutChecks.h"

#include "SignedInWindowDouble.h"
#include "account/TWCreateAccountWindowController.h"
#include "account/TWInstructorRemoteFormatter.h"
#include "account/TWLoginWindowController.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/TWScrollListViewController.h"

#include "defaults/UserDefaults.h"
#include "doubles/RecordingUrlOpener.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kKey = u"7A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9"_s;
const QString kSearchPath = u"/vantry/v1/search"_s;
const QString kCreatePath = u"/vantry/v2/account/create/facilitator"_s;
const QString kProfilePath = u"/vantry/v3/profile"_s;
const QString kBergenId = u"5D0C6E4A-1B2F-4A3C-9D8E-7F6A5B4C3D2E"_s;

// Builds a search answer in which the first name gets kBergenId and the others get x1, x2 and so
// on by position. For "University of Bergen" and "Bergen College" the second has the id x1, which
// a later test looks for in the creation request. Names are inserted without escaping, so they
// must not contain quotes or backslashes.
QByteArray institutions(const QStringList &names)
{
    QStringList entries;
    for (int i = 0; i < names.size(); ++i)
        entries.append(
            u"{\"name\":\"%1\",\"id\":\"%2\"}"_s.arg(names.at(i), i == 0 ? kBergenId : u"x%1"_s.arg(i)));
    return (u"{\"institutions\":["_s + entries.join(u',') + u"]}"_s).toUtf8();
}

// The number is not used: the status is given to FakeReply::json(), and the body holds only the
// description, which is what the window has to tell the refusals apart by. It is not escaped
// either.
QByteArray serviceError(int, const char *desc)
{
    return u"{\"error\":{\"desc\":\"%1\"}}"_s.arg(QString::fromUtf8(desc)).toUtf8();
}

// Made from kUser and kKey when the program starts, so it must stay below them; constants in one
// file are initialised in the order they are written.
const QByteArray kCreated = u"{\"userid\":\"%1\",\"seckey\":\"%2\"}"_s.arg(kUser, kKey).toUtf8();
// The userid is written out again here and has to stay equal to kUser.
const QByteArray kProfile
    = R"({"userid":"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A","firstName":"Grace","lastName":"Hopper",
         "email":"grace@kelo.local","institutionName":"University of Bergen"})";

// Most tests open the account window alone through open(); one reaches it through the sign-in
// window instead. The helpers go through window(), so they serve both ways. The two scope members
// hold pointers to the doubles declared just before them and must stay after those.
class CreateAccountTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since the lines below already ask the service for its
        // address.
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // Sends the preferences to a file in the temporary directory, so that a test neither reads
        // nor changes the settings of the user running it.
        UserDefaults::setStandardUserDefaultsFile(m_dir.filePath(u"defaults.conf"_s));
        // The same user and key are in kCreated, so the fake service knows the account that signs
        // the profile request after a creation.
        service().addUser(kUser, kKey);
        m_resolver.initWithKeloServicesWithCurrentServer(service().baseUrl(), service().url(u"search/"_s),
            service().url(u"lti/"_s), u"https://web.example.invalid/#/"_s, credentialsPath(), std::nullopt);
    }
    void TearDown() override
    {
        // The windows go first, while the resolver they refer to and the service are still there.
        // The preferences then leave the temporary directory before it is deleted.
        m_window.reset();
        m_login.reset();
        UserDefaults::setStandardUserDefaultsFile(QString());
        FakeServiceTest::TearDown();
    }

    QString credentialsPath() const { return m_dir.filePath(u"keloAccount.credentials"_s); }

    // Opens a new window in place of any earlier one, which lets a test call it in a loop. The old
    // window is deleted once the new one has been constructed.
    TWCreateAccountWindowController &open()
    {
        m_window = std::make_unique<TWCreateAccountWindowController>(m_resolver);
        // The check reads m_reachable at the time it is asked, so a test can go offline without
        // building a new resolver or window.
        m_window->model()->setNetworkReachableCheck([this] { return m_reachable; });
        // A null profile means that the window closed without an account to go on with; m_closes
        // tells that apart from not having closed at all.
        m_window->setOnClose([this](const KeloProfileV2Ptr &profile) {
            ++m_closes;
            m_closedWith = profile;
        });
        m_window->show();
        return *m_window;
    }
    // With a sign-in window this is null once the account window has gone, so child() and the
    // helpers built on it may be used only while the form is open.
    QWidget *window() const { return m_login ? m_login->createAccountWindow() : m_window.get(); }
    // Looks widgets up by object name and gives null for an unknown one. Most callers use the
    // result directly, so renaming a widget breaks these tests.
    template <typename T> T *child(const char *name) const
    {
        return window()->findChild<T *>(QString::fromLatin1(name));
    }
    QLineEdit *field(const char *name) const { return child<QLineEdit>(name); }
    QLabel *mark(const char *name) const { return child<QLabel>(name); }
    QWidget *list() const { return child<QWidget>("institutionSearchListViewContainer"); }
    QString message() const { return child<QLabel>("errorLabel")->text(); }
    // Gives the complete request bodies in the order they are held by the service, not just the
    // words searched for.
    QStringList searchedTexts()
    {
        QStringList texts;
        for (const RecordedRequest &request : service().requests(u"POST"_s, kSearchPath))
            texts.append(QString::fromUtf8(request.body));
        return texts;
    }
    // The reply must be scripted before the keys are sent, as the search goes out by itself. A
    // failed ASSERT here leaves only this helper, and the calling test carries on.
    void pickInstitution()
    {
        service().script(
            u"POST"_s, kSearchPath, FakeReply::json(200, institutions({ u"University of Bergen"_s })));
        QTest::keyClicks(field("institutionField"), u"Berg"_s);
        ASSERT_TRUE(waitUntil([&] { return list()->isVisible(); }));
        // Return takes the highlighted row, and the first match is highlighted as soon as the list
        // shows.
        QTest::keyClick(field("institutionField"), Qt::Key_Return);
    }
    // The whole form, valid, with the institution picked from the list.
    void fillForm(const QString &remoteId = QString())
    {
        pickInstitution();
        QTest::keyClicks(field("firstNameField"), u"Grace"_s);
        QTest::keyClicks(field("lastNameField"), u"Hopper"_s);
        QTest::keyClicks(field("emailField"), u"grace@kelo.local"_s);
        QTest::keyClicks(field("passwordField"), u"compiler"_s);
        QTest::keyClicks(field("confirmPasswordField"), u"compiler"_s);
        QTest::keyClicks(field("instructorRemoteIdField"), remoteId);
        // Create stays disabled until the terms are agreed, so without this a click on it would do
        // nothing.
        child<QCheckBox>("iAgreeCheckboxButton")->setChecked(true);
    }
    // Waits for the error label and gives false if it never shows. Only the label counts, so the
    // caller still has to check which message it holds.
    bool failed()
    {
        return waitUntil([&] { return child<QLabel>("errorLabel")->isVisible(); });
    }

    QTemporaryDir m_dir;
    TWDependencyResolver m_resolver;
    std::unique_ptr<TWCreateAccountWindowController> m_window;
    std::unique_ptr<TWLoginWindowController> m_login;
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_alertScope { &m_alerts };
    RecordingUrlOpener m_urls;
    ScopedCurrent<UrlOpener> m_urlScope { &m_urls };
    bool m_reachable = true;
    int m_closes = 0;
    KeloProfileV2Ptr m_closedWith;
};

} // namespace

TEST_F(CreateAccountTest, QuickKeysSendOneSearchForTheWholeTextAfterThePause)
{
    service().script(u"POST"_s, kSearchPath,
        FakeReply::json(200, institutions({ u"University of Bergen"_s, u"Bergen College"_s })));
    open();
    QTest::keyClicks(field("institutionField"), u"Ber"_s);
    // The keys arrive faster than the pause, so the search is still waiting at this point and the
    // service has seen nothing.
    EXPECT_TRUE(m_window->isInstitutionSearchPending());
    EXPECT_TRUE(searchedTexts().isEmpty()) << "nothing goes out while the keys come";
    ASSERT_TRUE(waitUntil([&] { return list()->isVisible(); }));
    const QStringList texts = searchedTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().contains(u"\"type\":\"institute\""_s)) << qPrintable(texts.first());
    // The closing quote matters: it shows that the search was for the whole of "Ber" and not for
    // "B" or "Be".
    EXPECT_TRUE(texts.first().contains(u"\"value\":\"Ber\""_s));
    EXPECT_TRUE(texts.first().contains(u"\"limit\":25"_s));
    // There is no account yet at this point, so the search has to go out unsigned.
    EXPECT_FALSE(service().lastRequest(u"POST"_s, kSearchPath).header("Authorization").has_value());
    auto *table = m_window->institutionListViewController()->tableView();
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(m_window->institutionListViewController()->selectedRow(), 0)
        << "the first match is highlighted";

    // Emptying the field hides the list at once.
    field("institutionField")->selectAll();
    QTest::keyClick(field("institutionField"), Qt::Key_Backspace);
    // Checked without waiting, so hiding the list must not depend on another search or its answer.
    EXPECT_FALSE(list()->isVisible());
}

// A full page of matches: the list, its last row and its scroll arrow stay inside the window, clear of
// Create.
TEST_F(CreateAccountTest, AFullListStaysInsideTheWindow)
{
    QStringList names;
    // 25 is the limit that the search request itself asks for, so the list cannot be given a
    // longer answer than this by a service that keeps to it.
    for (int i = 0; i < 25; ++i)
        names.append(u"University %1"_s.arg(i));
    service().script(u"POST"_s, kSearchPath, FakeReply::json(200, institutions(names)));
    open();
    QTest::keyClicks(field("institutionField"), u"Uni"_s);
    ASSERT_TRUE(waitUntil([&] { return list()->isVisible(); }));
    EXPECT_TRUE(isInside(list(), window()));
    auto *table = m_window->institutionListViewController()->tableView();
    EXPECT_TRUE(isInside(table, window()));
    // The scroll bar is checked on its own because a table can lie within the window while a bar
    // placed at its edge is cut off.
    EXPECT_TRUE(isInside(table->verticalScrollBar(), window())) << "the scroll arrow";
    EXPECT_TRUE(areApart(list(), child<QWidget>("createButton"))) << "Create stays in sight";
}

TEST_F(CreateAccountTest, AnAnswerForAnEarlierTextIsDroppedEvenWhenItIsTheOnlyOne)
{
    // The replies are used in turn. The first comes 400 ms after its request, long enough to
    // change the text in between, and the second takes 800 ms, so the outdated answer has time to
    // arrive while the newer one is still awaited.
    service().script(u"POST"_s, kSearchPath,
        { FakeReply::json(200, institutions({ u"Bergen College"_s })).after(400ms),
            FakeReply::json(200, institutions({ u"Bergamo University"_s })).after(800ms) });
    open();
    // Records each change of the completions instead of just the final state, since a wrong list
    // that showed for a moment would be gone by the end.
    QList<QStringList> shown;
    QObject::connect(m_window->model(), &TWCreateAccountViewModel::autoCompletionsChanged, m_window.get(),
        [&] { shown.append(m_window->model()->autoCompletions()); });
    QTest::keyClicks(field("institutionField"), u"Berg"_s);
    // The first search must have reached the service before another key is sent; otherwise the
    // pause would start again and both texts would end up in one search.
    ASSERT_TRUE(waitUntil([&] { return searchedTexts().size() == 1; }));
    // The first answer is still on its way when the text changes.
    QTest::keyClicks(field("institutionField"), u"a"_s);
    ASSERT_TRUE(waitUntil([&] { return list()->isVisible(); }));
    EXPECT_EQ(searchedTexts().size(), 2);
    // Exactly one change is allowed, so even an empty list in between would fail the test.
    EXPECT_EQ(shown, QList<QStringList>({ { u"Bergamo University"_s } }));
}

TEST_F(CreateAccountTest, ReturnPicksWhileTheListShowsAndPressesCreateWhenItIsHidden)
{
    // Creation is scripted to fail so that a press of Create is recorded while the window stays
    // open.
    service().script(u"PUT"_s, kCreatePath, FakeReply::json(500, serviceError(500, "down")));
    open();
    fillForm();
    EXPECT_EQ(field("institutionField")->text(), u"University of Bergen"_s);
    // The picked row has to bring its id along with its name, as the creation request sends the
    // id.
    EXPECT_EQ(m_window->model()->institutionId(), kBergenId);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_TRUE(service().requests(u"PUT"_s, kCreatePath).isEmpty()) << "picking did not press Create";

    // The arrow keys move through the list; Return picks the row they reached.
    service().script(u"POST"_s, kSearchPath,
        FakeReply::json(200, institutions({ u"University of Bergen"_s, u"Bergen College"_s })));
    field("institutionField")->setFocus();
    // Selecting everything makes the new keys replace the picked name instead of being added to
    // it.
    field("institutionField")->selectAll();
    QTest::keyClicks(field("institutionField"), u"Berg"_s);
    ASSERT_TRUE(waitUntil([&] { return list()->isVisible(); }));
    // The highlight begins on row 0, so one step down reaches row 1, "Bergen College", whose id is
    // x1.
    QTest::keyClick(field("institutionField"), Qt::Key_Down);
    QTest::keyClick(field("institutionField"), Qt::Key_Return);
    EXPECT_EQ(field("institutionField")->text(), u"Bergen College"_s);
    EXPECT_EQ(m_window->model()->institution(), u"Bergen College"_s);
    EXPECT_TRUE(service().requests(u"PUT"_s, kCreatePath).isEmpty());

    // With the list hidden Return is the Create button.
    ASSERT_TRUE(child<QPushButton>("createButton")->isEnabled());
    QTest::keyClick(field("institutionField"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return service().requests(u"PUT"_s, kCreatePath).size() == 1; }));
    // The id proves that the second pick replaced the first in the model and not just in the
    // visible text.
    EXPECT_TRUE(service().lastRequest(u"PUT"_s, kCreatePath).body.contains("\"institutionId\":\"x1\""));
}

TEST_F(CreateAccountTest, TheRemoteIdFieldTakesOnlyHexadecimalDigitsUpperCasedAndEight)
{
    open();
    QLineEdit *remote = field("instructorRemoteIdField");
    // The letter g is refused by itself and the keys before it stay, with the a turned into a
    // capital.
    QTest::keyClicks(remote, u"a1g"_s);
    EXPECT_EQ(remote->text(), u"A1"_s);
    // insert() passes through the validator as a paste does, and the text is taken whole or not at
    // all, so the good digits in it are lost too.
    remote->insert(u"B2 C3"_s);
    EXPECT_EQ(remote->text(), u"A1"_s) << "a paste with a blank is refused whole";
    remote->insert(u"b2-c3"_s);
    EXPECT_EQ(remote->text(), u"A1"_s) << "a paste with a hyphen is refused whole";
    // A1 and the first six keys make eight digits; the 9 would be a ninth and is refused.
    QTest::keyClicks(remote, u"b2c3d09"_s);
    EXPECT_EQ(remote->text(), u"A1B2C3D0"_s);
    EXPECT_EQ(m_window->model()->instructorRemoteId(), u"A1B2C3D0"_s);

    // Leaving the field with too few digits shows the message at once.
    remote->clear();
    QTest::keyClicks(remote, u"12345"_s);
    // The signal is sent by hand in place of moving the focus, so the check does not depend on
    // which window is active.
    emit remote->editingFinished();
    EXPECT_EQ(message(), QString::fromUtf8(kNotAValidRemoteIdMessage));
    EXPECT_TRUE(mark("instructorRemoteErrorMark")->isVisible());
    QTest::keyClick(remote, Qt::Key_Backspace);
    EXPECT_FALSE(child<QLabel>("errorLabel")->isVisible()) << "an edit clears the message";
    EXPECT_FALSE(mark("instructorRemoteErrorMark")->isVisible());
}

// Each case gets its own window and reply, and then checks the message, the marked field, that no
// account came of it, and that the form still holds its text.
TEST_F(CreateAccountTest, TheServiceRefusalsShowAtTheirFieldsAndKeepWhatWasTyped)
{
    struct Case {
        const char *name;
        FakeReply reply;
        bool reachable;
        const char *markName; // none: no field is marked
        const char *shown;
    };
    // The window finds the field from the description, not from the status: 400 leads to three
    // different fields. The refused remote ID is shown in other words than the service used, while
    // the known e-mail and password messages are shown as they came. Anything unknown marks no
    // field, and its message depends on whether the network can be reached. In the last case the
    // reply has a userid but no key, so status 200 alone is not enough.
    const Case cases[] = {
        { "remote id", FakeReply::json(400, serviceError(400, kServiceInvalidRemoteIdMessage)), true,
            "instructorRemoteErrorMark", kInvalidRemoteIdShownMessage },
        { "email in use", FakeReply::json(400, serviceError(400, kServiceEmailInUseMessage)), true,
            "emailErrorMark", kServiceEmailInUseMessage },
        { "email invalid", FakeReply::json(422, serviceError(422, kServiceInvalidEmailMessage)), true,
            "emailErrorMark", kServiceInvalidEmailMessage },
        { "password", FakeReply::json(400, serviceError(400, kPasswordTooShortMessage)), true,
            "passwordErrorMark", kPasswordTooShortMessage },
        { "unknown", FakeReply::json(500, serviceError(500, "Internal")), true, nullptr,
            kCouldNotConnectShortMessage },
        { "unknown, offline", FakeReply::json(500, "not json", u"text/plain"_s), false, nullptr,
            kOfflineMessage },
        { "dropped", FakeReply::dropped(), true, nullptr, kCouldNotConnectShortMessage },
        // A reply that names no account signs nothing in.
        { "no identifiers", FakeReply::json(200, R"({"userid":"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"})"),
            true, nullptr, kCouldNotConnectShortMessage },
    };
    const char *marks[] = { "institutionErrorMark", "firstNameErrorMark", "lastNameErrorMark",
        "emailErrorMark", "passwordErrorMark", "confirmPasswordErrorMark", "instructorRemoteErrorMark" };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // This has to come before the replies are scripted, here and in fillForm(), or they would
        // be dropped with the old ones.
        service().reset();
        service().script(u"PUT"_s, kCreatePath, c.reply);
        m_reachable = c.reachable;
        open();
        fillForm(u"a1b2c3d0"_s);
        QTest::mouseClick(child<QPushButton>("createButton"), Qt::LeftButton);
        // The reply cannot have been handled yet, because no events have been processed since the
        // click, so the progress indicator must be showing now.
        EXPECT_FALSE(m_window->model()->isProgressIndicatorHidden());
        ASSERT_TRUE(failed());
        EXPECT_EQ(message(), QString::fromUtf8(c.shown));
        // Goes through all the marks, so a mark shown at a wrong field fails as surely as a
        // missing one. Without a markName they must all be hidden.
        for (const char *name : marks)
            EXPECT_EQ(mark(name)->isVisible(), c.markName != nullptr && qstrcmp(name, c.markName) == 0)
                << name;
        EXPECT_FALSE(child<QPushButton>("createButton")->isEnabled());
        EXPECT_TRUE(m_window->model()->isProgressIndicatorHidden());
        EXPECT_TRUE(m_window->isVisible());
        // A refused creation must leave nothing behind: no credentials in use, no profile request
        // and no file that a later start could sign in with.
        EXPECT_EQ(m_resolver.getCredentialService(), nullptr);
        EXPECT_TRUE(service().requests(u"GET"_s, kProfilePath).isEmpty());
        EXPECT_FALSE(QFile::exists(credentialsPath()));
        EXPECT_EQ(field("institutionField")->text(), u"University of Bergen"_s);
        EXPECT_EQ(field("firstNameField")->text(), u"Grace"_s);
        EXPECT_EQ(field("lastNameField")->text(), u"Hopper"_s);
        EXPECT_EQ(field("emailField")->text(), u"grace@kelo.local"_s);
        EXPECT_EQ(field("passwordField")->text(), u"compiler"_s);
        EXPECT_EQ(field("confirmPasswordField")->text(), u"compiler"_s);
        // The ID was typed in small letters; both the field and the request have it in capitals.
        EXPECT_EQ(field("instructorRemoteIdField")->text(), u"A1B2C3D0"_s);
        EXPECT_TRUE(
            service().lastRequest(u"PUT"_s, kCreatePath).body.contains("\"instructorRemote\":\"A1B2C3D0\""));
    }
}

TEST_F(CreateAccountTest, ACreatedAccountSignsInAndOpensTheDashboardWithItsProfile)
{
    service().script(u"PUT"_s, kCreatePath, FakeReply::json(200, kCreated));
    service().script(u"GET"_s, kProfilePath, FakeReply::json(200, kProfile));
    QList<DashboardStart> starts;
    const DashboardWindowFactory standIn = SignedInWindowDouble::factory();
    m_login = std::make_unique<TWLoginWindowController>(
        LoginWindowMode::Form, QString(), TWLoginWindowController::MenuActions {},
        [&](DashboardStart start, const std::optional<VantryID> &course, DashboardWindowDelegate *delegate,
            TWDependencyResolver &resolver) {
            starts.append(start);
            return standIn(start, course, delegate, resolver);
        },
        m_resolver);
    m_login->attemptInitializeAutoLogin();
    QTest::mouseClick(m_login->findChild<QPushButton *>(u"createAccountButton"_s), Qt::LeftButton);
    ASSERT_NE(m_login->createAccountWindow(), nullptr);
    // The sign-in form steps aside while the account window is open.
    EXPECT_FALSE(m_login->isVisible());
    fillForm();
    QTest::mouseClick(child<QPushButton>("createButton"), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return m_login->dashboardWindowController() != nullptr; }));
    EXPECT_EQ(m_login->createAccountWindow(), nullptr);
    EXPECT_FALSE(m_login->isVisible());
    EXPECT_EQ(starts, QList<DashboardStart>({ DashboardStart::Plain }));
    // The cast is valid because the factory given above makes only this type.
    auto *dashboard = static_cast<SignedInWindowDouble *>(m_login->dashboardWindowController());
    EXPECT_TRUE(dashboard->text().contains(u"Grace Hopper"_s));

    const RecordedRequest create = service().lastRequest(u"PUT"_s, kCreatePath);
    EXPECT_FALSE(create.header("Authorization").has_value());
    EXPECT_FALSE(create.body.contains("instructorRemote")) << "an empty remote id is not sent";
    for (const char *part : { "\"email\":\"grace@kelo.local\"", "\"password\":\"compiler\"",
             "\"firstName\":\"Grace\"", "\"lastName\":\"Hopper\"" })
        EXPECT_TRUE(create.body.contains(part)) << part;
    EXPECT_TRUE(create.body.contains(u"\"institutionId\":\"%1\""_s.arg(kBergenId).toUtf8()));
    // The creation went out unsigned, but the profile request is signed, so the new key must have
    // been taken into use between the two.
    EXPECT_TRUE(service().lastRequest(u"GET"_s, kProfilePath).signatureValid());
    EXPECT_TRUE(QFile::exists(credentialsPath()));
    EXPECT_FALSE(UserDefaults::standardUserDefaults().contains(u"keloAutoLogin"_s))
        << "account creation remembers nothing";
}

// The account exists once the service said so, even when its profile did not come: Create then fetches that
// account's profile again (sending the creation again would only hear "Email address already in use"), and
// Cancel signs the new account out rather than leave its key in use behind the sign-in form.
TEST_F(CreateAccountTest, AfterAFailedProfileFetchCreateRetriesTheFetchAndCancelSignsOut)
{
    // Both passes use the same resolver, and the first ends signed in. The counters, the recorded
    // requests and the scripted replies are therefore set again at the start of each.
    for (const bool retry : { true, false }) {
        SCOPED_TRACE(retry ? "retry" : "cancel");
        m_closes = 0;
        m_closedWith.reset();
        service().clearRequests();
        service().script(u"PUT"_s, kCreatePath, FakeReply::json(200, kCreated));
        service().script(u"GET"_s, kProfilePath, FakeReply::json(500, serviceError(500, "down")));
        open();
        fillForm();
        QTest::mouseClick(child<QPushButton>("createButton"), Qt::LeftButton);
        ASSERT_TRUE(failed());
        EXPECT_EQ(message(), QString::fromUtf8(kProfileFetchFailedMessage));
        EXPECT_TRUE(m_window->isVisible());
        EXPECT_EQ(m_closes, 0);
        EXPECT_NE(m_resolver.getCredentialService(), nullptr) << "the new account stays signed in";
        if (retry) {
            service().script(u"GET"_s, kProfilePath, FakeReply::json(200, kProfile));
            // After a refused creation Create is disabled until the next edit. Here it has to stay
            // enabled, as there is nothing in the form to correct and a press repeats the fetch.
            EXPECT_TRUE(child<QPushButton>("createButton")->isEnabled());
            QTest::mouseClick(child<QPushButton>("createButton"), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return m_closes == 1; }));
            ASSERT_NE(m_closedWith, nullptr);
            EXPECT_EQ(m_closedWith->firstName(), u"Grace"_s);
            // One creation and two fetches: the second press did not send the account again.
            EXPECT_EQ(service().requests(u"PUT"_s, kCreatePath).size(), 1);
            EXPECT_EQ(service().requests(u"GET"_s, kProfilePath).size(), 2);
            EXPECT_TRUE(QFile::exists(credentialsPath()));
        } else {
            QTest::mouseClick(child<QPushButton>("cancelButton"), Qt::LeftButton);
            // Checked without waiting: Cancel closes at once and does not depend on an answer from
            // the service.
            EXPECT_EQ(m_closes, 1);
            EXPECT_EQ(m_closedWith, nullptr);
            // Signing out covers both places, the credentials in use and the file on disk; with
            // the file left, the account could come back at the next start.
            EXPECT_EQ(m_resolver.getCredentialService(), nullptr);
            EXPECT_FALSE(QFile::exists(credentialsPath()));
        }
    }
}

TEST_F(CreateAccountTest, TheLinksOpenTheServicePages)
{
    open();
    for (const char *name : { "cantFindYourInstitutionLabel", "cantFindClickerIdLabel", "privacyPolicyLabel",
             "termsOfUseLabel" }) {
        auto *link = child<QLabel>(name);
        ASSERT_NE(link, nullptr) << name;
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
    }
    // The first two pages stand directly under the web address given in SetUp(), without its "#/"
    // part. The other two come from the resolver, and the order is that of the clicks.
    EXPECT_EQ(m_urls.urls(),
        QList<QUrl>({ QUrl(u"https://web.example.invalid/institution-request"_s),
            QUrl(u"https://web.example.invalid/find-clicker-id"_s), m_resolver.privacyPolicyUrl(),
            m_resolver.termsOfSericeUrl() }));
}

TEST_F(CreateAccountTest, TheWindowCanBeDeletedWhileAFieldHasTheFocus)
{
    // The login window deletes an account window still open when it goes itself.
    open();
    m_window->activateWindow();
    // Two digits are an invalid ID, so if the field reports the end of editing while it is being
    // destroyed, the form has something to complain about at a moment when parts of it may be
    // gone.
    QTest::keyClicks(field("instructorRemoteIdField"), u"12"_s);
    field("instructorRemoteIdField")->setFocus();
    // A field has the focus only in an active window, and without the focus the deletion below
    // would not test anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    ASSERT_TRUE(field("instructorRemoteIdField")->hasFocus());
    m_window.reset();
    // Deleting the window is not the same as closing it: the callback must stay silent, because
    // its receiver may be going away as well.
    EXPECT_EQ(m_closes, 0);
}
