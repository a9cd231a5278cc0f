// Signing in through the login window against the fake service on loopback: the request sequence of
// each start mode, the inline errors and their telemetry, the remembered flag and the credentials file,
// the spinner and overlay that follow the running requests, the profile-failure alert's answers, the
// hand-over to the window after sign-in and signing out back to an empty form.
#include "FakeService.h"
#include "LogCapture.h"

#include "SignedInWindowDouble.h"
#include "account/TWLoginWindowController.h"
#include "frame/SettingsKeys.h"
#include "frame/TWDependencyResolver.h"
#include "frame/TWWebLaunchService.h"
#include "service/CredentialStorageService.h"
#include "widgets/TWSpinningProgressIndicator.h"

#include "defaults/UserDefaults.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kKey = u"7A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9"_s;
const QString kCourse = u"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"_s;
// The text is distinctive so that searching the captured log for it finds a leak and nothing else.
// It is part of the look-up's path, so logging a request address would already give it away.
const QString kToken = u"ONE-TIME-TOKEN-4711"_s;
const QString kLoginPath = u"/vantry/v2/account/login"_s;
const QString kProfilePath = u"/vantry/v3/profile"_s;
const QString kTokenPath = u"/lti/v1/account/autologintoken/"_s + kToken;
const QString kAutoLoginPath = u"/lti/v1/account/autologin"_s;

// Serves both the password sign-in and the web launch. The defaults match the user registered in
// SetUp(), so requests signed with the returned key pass the service's signature check.
QByteArray loginReply(const QString &userId = kUser, const QString &key = kKey)
{
    return u"{\"userid\":\"%1\",\"seckey\":\"%2\",\"firstName\":\"Ada\"}"_s.arg(userId, key).toUtf8();
}

const QByteArray kProfile
    = R"({"userid":"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A","firstName":"Ada","lastName":"Lovelace",
         "email":"ada@kelo.local","institutionName":"Uni"})";

class SignInTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // Settings go to a file in the temporary directory, so the tests neither read nor change
        // those of the person running them, and a remembered flag does not carry over to the next
        // test.
        UserDefaults::setStandardUserDefaultsFile(m_dir.filePath(u"defaults.conf"_s));
        service().addUser(kUser, kKey);
    }
    void TearDown() override
    {
        // The window is destroyed while its resolver, its settings file and the service still
        // exist, so anything it does on the way out still finds them.
        m_window.reset();
        UserDefaults::setStandardUserDefaultsFile(QString());
        FakeServiceTest::TearDown();
    }

    QString credentialsPath() const { return m_dir.filePath(u"keloAccount.credentials"_s); }

    // Builds the window for a start mode and sets the automatic sign-in going. A test may call it
    // repeatedly: the resolver is initialised again and the new window replaces the old, but
    // m_starts, m_alerts and m_quits keep what earlier calls left.
    TWLoginWindowController &open(
        LoginWindowMode mode, const std::optional<QString> &webLaunch = std::nullopt)
    {
        m_resolver.initWithKeloServicesWithCurrentServer(service().baseUrl(), service().url(u"search/"_s),
            service().url(u"lti/"_s), u"https://web.example.invalid/#/"_s, credentialsPath(), webLaunch);
        QString token;
        // The token is taken out of the web-launch service here and passed to the window by value.
        // Without a launch string or a token it stays empty.
        if (const auto webLaunchService = m_resolver.getWebLaunchService())
            token = webLaunchService->consumeLoginToken().value_or(QString());
        // A remembered start needs credentials in the resolver before attemptInitializeAutoLogin()
        // runs, since its profile request has to be signed. The constants are dereferenced
        // unchecked, so they must remain valid identifiers.
        if (mode == LoginWindowMode::AutoSignin) {
            m_resolver.startCredentialsServiceWithCredentials(VantryCredentials::vantryCredentialsWithUserID(
                *VantryID::identifierFromString(kUser), *VantryID::identifierFromString(kKey)));
        }
        TWLoginWindowController::MenuActions actions;
        actions.quit = [this] { ++m_quits; };
        // The factory is copied into the lambda below because the window calls it after open() has
        // returned. The lambda notes the start and the course first and then lets the double build
        // the window.
        const DashboardWindowFactory standIn = SignedInWindowDouble::factory();
        m_window = std::make_unique<TWLoginWindowController>(
            mode, token, actions,
            [this, standIn](DashboardStart start, const std::optional<VantryID> &course,
                DashboardWindowDelegate *delegate, TWDependencyResolver &resolver) {
                m_starts.append({ start, course });
                return standIn(start, course, delegate, resolver);
            },
            m_resolver);
        m_window->attemptInitializeAutoLogin();
        return *m_window;
    }

    // Finds a widget by its object name and gives null if the name or the type does not match, so
    // renaming a widget in the login window means changing the strings in these tests.
    template <typename T> T *child(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }
    // setText() emits textChanged, which is enough for the form to follow: the tests rely on it to
    // enable the button and to clear an error.
    void type(const QString &email, const QString &password)
    {
        child<QLineEdit>("emailField")->setText(email);
        child<QLineEdit>("passwordField")->setText(password);
    }
    // The number of requests the model counts as running; zero means the form is idle again.
    qint64 count() const { return m_window->viewModel()->getModel()->networkRequestCount(); }
    QStringList paths()
    {
        QStringList list;
        for (const RecordedRequest &request : service().requests())
            list.append(request.method + u" "_s + request.path);
        return list;
    }
    bool signedIn()
    {
        // Both halves matter: the hand-over is complete when the new window exists and the login
        // window has gone from the screen.
        return waitUntil(
            [&] { return m_window->dashboardWindowController() != nullptr && !m_window->isVisible(); });
    }
    bool formShown()
    {
        // Visibility alone is not enough, because the form is also on show while a password
        // sign-in is running.
        return waitUntil([&] { return m_window->isVisible() && count() == 0; });
    }
    bool autoLogin() const
    {
        return UserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(kKeloAutoLogin));
    }

    QTemporaryDir m_dir;
    TWDependencyResolver m_resolver;
    // Declared after the resolver it refers to, so it would be destroyed first even without the
    // reset in TearDown().
    std::unique_ptr<TWLoginWindowController> m_window;
    QList<std::pair<DashboardStart, std::optional<VantryID>>> m_starts;
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_alertScope { &m_alerts };
    LogCapture m_log;
    int m_quits = 0;
};

} // namespace

TEST_F(SignInTest, PasswordSignInSendsTheFormUnsignedThenFetchesTheProfileAndHandsOver)
{
    service().script(u"PUT"_s, kLoginPath, FakeReply::json(200, loginReply()));
    service().script(u"GET"_s, kProfilePath, FakeReply::json(200, kProfile));
    open(LoginWindowMode::Form);
    EXPECT_TRUE(m_window->isVisible());
    type(u"ada@kelo.local"_s, u"secret"_s);
    child<QCheckBox>("rememberMeCheckBox")->setChecked(false);
    QTest::mouseClick(child<QPushButton>("signInButton"), Qt::LeftButton);
    // These checks follow the click directly. The event loop has not run in between, so no answer
    // can have hidden the spinner yet.
    EXPECT_FALSE(child<TWSpinningProgressIndicator>("progressIndicator")->isHidden());
    EXPECT_TRUE(child<TWSpinningProgressIndicator>("progressIndicator")->isAnimating());

    ASSERT_TRUE(signedIn());
    EXPECT_EQ(paths(), QStringList({ u"PUT "_s + kLoginPath, u"GET "_s + kProfilePath }));
    const RecordedRequest login = service().lastRequest(u"PUT"_s, kLoginPath);
    // At this point there is no key to sign with. The profile request that follows is signed with
    // the key from the login reply, which the last check of this group confirms.
    EXPECT_FALSE(login.header("Authorization").has_value());
    EXPECT_TRUE(login.body.contains("\"email\":\"ada@kelo.local\"")) << login.body.toStdString();
    EXPECT_TRUE(login.body.contains("\"password\":\"secret\""));
    EXPECT_TRUE(service().lastRequest(u"GET"_s, kProfilePath).signatureValid());

    // Remember-me off still stores the credentials (the signer reads them), and says so.
    EXPECT_TRUE(QFile::exists(credentialsPath()));
    // contains() tells a stored false from a key that was not written at all, which a plain read
    // of the flag may not.
    EXPECT_TRUE(UserDefaults::standardUserDefaults().contains(QString::fromLatin1(kKeloAutoLogin)));
    EXPECT_FALSE(autoLogin());
    EXPECT_EQ(m_starts.size(), 1);
    EXPECT_EQ(m_starts.first().first, DashboardStart::Plain);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(m_window->viewModel()->email(), u""_s);
    EXPECT_EQ(m_window->viewModel()->password(), u""_s);
    EXPECT_EQ(m_log.telemetryEvents(), 0);
    // The cast holds because the factory passed in by open() builds this double and nothing else.
    auto *dashboard = static_cast<SignedInWindowDouble *>(m_window->dashboardWindowController());
    EXPECT_TRUE(dashboard->isVisible());
    EXPECT_TRUE(dashboard->text().contains(u"Ada Lovelace"_s));

    // Sign Out: the credentials go, and an empty form comes back.
    dashboard->signOut();
    // Signing out takes effect within the call, so no wait is needed. The resolver must have given
    // up its credentials and the services built on them, or the next user would meet the previous
    // one's session.
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_window->dashboardWindowController(), nullptr);
    EXPECT_FALSE(QFile::exists(credentialsPath()));
    EXPECT_EQ(m_resolver.getCredentialService(), nullptr);
    EXPECT_EQ(m_resolver.getRestRequestService(), nullptr);
    EXPECT_EQ(m_resolver.getFacilitatorCredentialedRestApiService(), nullptr);
    EXPECT_EQ(child<QLineEdit>("emailField")->text(), u""_s);
    EXPECT_FALSE(child<QPushButton>("signInButton")->isEnabled());
}

TEST_F(SignInTest, RememberMeIsWrittenOnlyWhenASignInSucceeds)
{
    // Starting from a stored false means that a true at the end can only come from the second
    // sign-in, and that the false after the failure shows the ticked box alone writes nothing.
    UserDefaults::standardUserDefaults().setBool(false, QString::fromLatin1(kKeloAutoLogin));
    service().script(u"PUT"_s, kLoginPath,
        { FakeReply::json(500, R"({"error":{"desc":"down"}})"), FakeReply::json(200, loginReply()) });
    service().script(u"GET"_s, kProfilePath, FakeReply::json(200, kProfile));
    open(LoginWindowMode::Form);
    type(u"ada@kelo.local"_s, u"secret"_s);
    child<QCheckBox>("rememberMeCheckBox")->setChecked(true);
    m_window->signin();
    ASSERT_TRUE(waitUntil([&] { return m_window->viewModel()->isError(); }));
    EXPECT_FALSE(autoLogin());
    EXPECT_FALSE(QFile::exists(credentialsPath()));

    // Nothing is typed again: a failed attempt leaves the address and the password in the form, so
    // the second call can send them.
    m_window->signin();
    ASSERT_TRUE(signedIn());
    EXPECT_TRUE(autoLogin());
}

TEST_F(SignInTest, FailedPasswordSignInsShowTheirMessageAndLogTelemetryUnlessTheAccountIsUnknown)
{
    struct Case {
        const char *name;
        std::optional<FakeReply> reply; // none: nobody listens
        const char *message;
        int telemetry;
    };
    // Status 400 is the one failure with its own message and no telemetry; the other four share
    // the connection message and log one event each.
    const Case cases[] = {
        { "unknown account", FakeReply::json(400, R"({"error":{"desc":"no"}})"), kAccountNotFoundMessage, 0 },
        { "unauthorised", FakeReply::json(401, R"({"error":{"desc":"no"}})"), kCouldNotConnectMessage, 1 },
        { "server error", FakeReply::json(500, R"({"error":{"desc":"down"}})"), kCouldNotConnectMessage, 1 },
        // A reply without both identifiers cannot sign anything: it is no success.
        { "no key", FakeReply::json(200, R"({"userid":"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"})"),
            kCouldNotConnectMessage, 1 },
        { "refused", std::nullopt, kCouldNotConnectMessage, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Scripts and recorded requests go, so the final check that no profile was fetched speaks
        // for this case alone. The log is not cleared, hence the count taken next.
        service().reset();
        const int before = m_log.telemetryEvents();
        if (c.reply)
            service().script(u"PUT"_s, kLoginPath, *c.reply);
        open(LoginWindowMode::Form);
        // The switch has to follow open(), which points the resolver at the live service. The
        // window holds a reference to that same resolver, so signin() then uses the dead address.
        if (!c.reply) {
            // The same service addresses with nobody listening.
            m_resolver.initWithKeloServicesWithCurrentServer(u"http://127.0.0.1:9/"_s,
                u"http://127.0.0.1:9/"_s, u"http://127.0.0.1:9/"_s, u"https://web.example.invalid/#/"_s,
                credentialsPath(), std::nullopt);
        }
        type(u"ada@kelo.local"_s, u"wrong"_s);
        m_window->signin();
        ASSERT_TRUE(waitUntil([&] { return m_window->viewModel()->isError(); }));
        EXPECT_EQ(child<QLabel>("errorLabel")->text(), QString::fromLatin1(c.message));
        EXPECT_TRUE(child<QLabel>("errorLabel")->isVisible());
        EXPECT_EQ(m_log.telemetryEvents() - before, c.telemetry);
        // Whatever the cause, a failure ends in the same state: nothing running, spinner and
        // overlay gone, and no credentials in memory or on disk.
        EXPECT_EQ(count(), 0);
        EXPECT_TRUE(m_window->viewModel()->isProgressIndicatorHidden());
        EXPECT_TRUE(m_window->viewModel()->isBlockingOverlayHidden());
        EXPECT_EQ(m_resolver.getCredentialService(), nullptr);
        EXPECT_FALSE(QFile::exists(credentialsPath()));
        EXPECT_TRUE(service().requests(u"GET"_s, kProfilePath).isEmpty());
    }
}

TEST_F(SignInTest, WebLaunchTokenSignsInOnTheLtiServerAndStartsTheNamedPoll)
{
    // The debug log too: what a user turns on to report a fault must not hand on the token.
    QLoggingCategory::setFilterRules(u"vantry.*.debug=true\nkelo.*.debug=true"_s);
    // The rules apply to the whole process. The guard puts them back even when a failed assertion
    // leaves the test early.
    const auto restoreRules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    // Set to true beforehand so that the false after the sign-in proves it was overwritten, not
    // just missing.
    UserDefaults::standardUserDefaults().setBool(true, QString::fromLatin1(kKeloAutoLogin));
    service().script(u"GET"_s, kTokenPath,
        FakeReply::json(
            200, R"({"userId":"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A","impersonatorUserId":"x"})"));
    service().script(u"POST"_s, kAutoLoginPath, FakeReply::json(200, loginReply()));
    service().script(u"GET"_s, kProfilePath, FakeReply::json(200, kProfile));
    // The link names the course for a poll and for a quiz, as both places take the second
    // argument. The start recorded below is StartPoll, so the poll wins when both are present.
    open(LoginWindowMode::WebLaunchToken, u"login/%1/startpoll/%2/startquiz/%2"_s.arg(kToken, kCourse));
    EXPECT_FALSE(m_window->isVisible());

    ASSERT_TRUE(signedIn());
    EXPECT_EQ(paths(),
        QStringList({ u"GET "_s + kTokenPath, u"POST "_s + kAutoLoginPath, u"GET "_s + kProfilePath }));
    // No user is known during the look-up, so the request carries an API key in place of a user's
    // signature. The user it returns is then sent in the body of the second step.
    const RecordedRequest lookUp = service().lastRequest(u"GET"_s, kTokenPath);
    EXPECT_TRUE(lookUp.header("Authorization").value_or(QByteArray()).startsWith("ApiKey "));
    EXPECT_TRUE(service()
                    .lastRequest(u"POST"_s, kAutoLoginPath)
                    .body.contains("\"userId\":\"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A\""));
    // A web launch never remembers the account.
    EXPECT_FALSE(autoLogin());
    ASSERT_EQ(m_starts.size(), 1);
    EXPECT_EQ(m_starts.first().first, DashboardStart::StartPoll);
    EXPECT_EQ(m_starts.first().second, VantryID::identifierFromString(kCourse));
    // A finished web launch uses up the right to start another; after a failed one the same call
    // still returns true.
    EXPECT_FALSE(m_window->viewModel()->getModel()->canWebLaunch());
    // The one-time token reaches no log.
    EXPECT_TRUE(m_log.lines().filter(kToken).isEmpty()) << qPrintable(m_log.lines().join(u'\n'));
}

TEST_F(SignInTest, AFailedTokenShowsTheFormAndDropsTheSessionItAskedFor)
{
    UserDefaults::standardUserDefaults().setBool(true, QString::fromLatin1(kKeloAutoLogin));
    service().script(u"GET"_s, kTokenPath, FakeReply::json(404, R"({"error":{"desc":"gone"}})"));
    // The password sign-in is prepared as well, because the second half of the test uses the form
    // that the failure brings up.
    service().script(u"PUT"_s, kLoginPath, FakeReply::json(200, loginReply()));
    service().script(u"GET"_s, kProfilePath, FakeReply::json(200, kProfile));
    open(LoginWindowMode::WebLaunchToken, u"login/%1/startquiz/%2"_s.arg(kToken, kCourse));

    ASSERT_TRUE(formShown());
    EXPECT_EQ(child<QLabel>("errorLabel")->text(), QString::fromLatin1(kAutoLoginFailedMessage));
    EXPECT_EQ(m_log.telemetryEvents(), 1);
    EXPECT_TRUE(service().requests(u"POST"_s, kAutoLoginPath).isEmpty());
    // The quiz from the link is dropped together with the failed token. If it were kept, the later
    // password sign-in would open it instead of the plain window.
    EXPECT_TRUE(m_resolver.getWebLaunchService()->webArgs().isEmpty());
    EXPECT_TRUE(m_window->viewModel()->getModel()->canWebLaunch());
    // Unlike a web launch that succeeds, a failed one leaves the remembered flag as it was.
    EXPECT_TRUE(autoLogin());
    EXPECT_TRUE(m_log.lines().filter(kToken).isEmpty())
        << qPrintable(m_log.lines().filter(kToken).join(u"\n"_s));

    // Typing clears the error; the later password sign-in opens the plain window.
    type(u"ada@kelo.local"_s, u"secret"_s);
    EXPECT_FALSE(child<QLabel>("errorLabel")->isVisible());
    m_window->signin();
    ASSERT_TRUE(signedIn());
    ASSERT_EQ(m_starts.size(), 1);
    EXPECT_EQ(m_starts.first().first, DashboardStart::Plain);
}

// The look-up uses the one-time token up and the sign-in the look-up: a step whose connection closes before
// its answer (or whose gateway answers 502) was perhaps carried out, is sent once, and the form says the link
// may be used, not "try again".
TEST_F(SignInTest, AWebLaunchStepLeftUnansweredIsSentOnceAndToldSo)
{
    const QByteArray lookedUp = R"({"userId":"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"})";
    struct Case {
        const char *name;
        std::optional<FakeReply> lookUp; // no value: answered
        std::optional<FakeReply> signIn;
    };
    const Case cases[] = {
        { "look-up closed", FakeReply::dropped(), std::nullopt },
        { "look-up 502", FakeReply::json(502, R"({"error":{"desc":"Bad gateway"}})"), std::nullopt },
        { "sign-in closed", std::nullopt, FakeReply::dropped() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        // The second answer in each list is there for a request that must not come. If a step were
        // repeated it would get a definite refusal, the form would show a different message, and
        // the counts below would be two.
        service().script(u"GET"_s, kTokenPath,
            { c.lookUp.value_or(FakeReply::json(200, lookedUp)),
                FakeReply::json(404, R"({"error":{"desc":"used"}})") });
        service().script(u"POST"_s, kAutoLoginPath,
            { c.signIn.value_or(FakeReply::json(200, loginReply())),
                FakeReply::json(401, R"({"error":{"desc":"no look-up"}})") });
        open(LoginWindowMode::WebLaunchToken, u"login/%1"_s.arg(kToken));

        ASSERT_TRUE(formShown());
        EXPECT_EQ(child<QLabel>("errorLabel")->text(), QString::fromLatin1(kAutoLoginUnknownMessage));
        EXPECT_EQ(service().requests(u"GET"_s, kTokenPath).size(), 1);
        // When the look-up goes unanswered there is no user to sign in, so the second step is not
        // sent. In the last case the look-up succeeds and exactly one sign-in goes out.
        EXPECT_EQ(service().requests(u"POST"_s, kAutoLoginPath).size(), c.lookUp ? 0 : 1);
        EXPECT_EQ(m_window->dashboardWindowController(), nullptr);
    }
}

TEST_F(SignInTest, RememberedCredentialsFetchTheProfileWithoutShowingTheForm)
{
    service().script(u"GET"_s, kProfilePath, FakeReply::json(200, kProfile));
    open(LoginWindowMode::AutoSignin);
    EXPECT_FALSE(m_window->isVisible());
    // The request is already counted when open() returns, so the overlay is in place before the
    // first event is handled.
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(m_window->viewModel()->isBlockingOverlayHidden());
    ASSERT_TRUE(waitUntil([&] { return m_window->dashboardWindowController() != nullptr; }));
    EXPECT_EQ(paths(), QStringList({ u"GET "_s + kProfilePath }));
    EXPECT_TRUE(service().lastRequest(u"GET"_s, kProfilePath).signatureValid());
    EXPECT_EQ(count(), 0);
}

TEST_F(SignInTest, TheProfileFailureAlertRetriesLogsOutOrQuits)
{
    // Retry after a remembered start fetches the profile again (the form is empty).
    service().script(u"GET"_s, kProfilePath,
        { FakeReply::json(500, R"({"error":{"desc":"down"}})"), FakeReply::json(200, kProfile) });
    // The number is the position among the alert's buttons: 0 is Retry, 1 Log out and 2 Quit. It
    // is set before open() because the double answers as soon as the alert comes up.
    m_alerts.answerWith(0);
    open(LoginWindowMode::AutoSignin);
    ASSERT_TRUE(signedIn());
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().first().messageText, QString::fromLatin1(kLoginProblemMessage));
    EXPECT_EQ(m_alerts.alerts().first().buttons, QStringList({ u"Retry"_s, u"Log out"_s, u"Quit"_s }));
    // One failed fetch and one repeat. The retry must not go through the password sign-in, which
    // would have empty fields to send.
    EXPECT_EQ(service().requests(u"GET"_s, kProfilePath).size(), 2);
    EXPECT_TRUE(service().requests(u"PUT"_s, kLoginPath).isEmpty());
    EXPECT_EQ(m_log.telemetryEvents(), 1);
    EXPECT_EQ(count(), 0);

    // Log out deletes the credentials and leaves a usable form.
    service().reset();
    // The reset clears the service for the second part, so the user is registered again before
    // signed requests arrive.
    service().addUser(kUser, kKey);
    service().script(u"GET"_s, kProfilePath, FakeReply::json(500, R"({"error":{"desc":"down"}})"));
    m_alerts.answerWith(1);
    open(LoginWindowMode::AutoSignin);
    ASSERT_TRUE(formShown());
    EXPECT_FALSE(QFile::exists(credentialsPath()));
    EXPECT_EQ(m_resolver.getCredentialService(), nullptr);
    type(u"ada@kelo.local"_s, u"secret"_s);
    EXPECT_TRUE(child<QPushButton>("signInButton")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>("emailField")->isEnabled());
    EXPECT_EQ(m_quits, 0);

    // Quit asks the application to end.
    m_alerts.answerWith(2);
    // Log out removed the credentials, but open() starts them afresh in this mode, so the
    // remembered start can be repeated.
    open(LoginWindowMode::AutoSignin);
    ASSERT_TRUE(waitUntil([&] { return m_quits == 1; }));
    EXPECT_EQ(count(), 0);
}

TEST_F(SignInTest, TheQuitItemAndClosingTheFormAskTheApplicationToQuit)
{
    TWLoginWindowController &window = open(LoginWindowMode::Form);
    ASSERT_TRUE(formShown());
    QAction *quit = nullptr;
    // The item is found by its shortcut, so the test depends on Ctrl+Q and not on an object name
    // or the exact wording.
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->shortcut() == QKeySequence(u"Ctrl+Q"_s))
            quit = action;
    }
    ASSERT_NE(quit, nullptr);
    EXPECT_TRUE(quit->text().contains(u"Quit"_s));
    quit->trigger();
    EXPECT_EQ(m_quits, 1);
    // Closing the form goes through the same quit action as the menu item. In the fixture that
    // action only counts, so the test process runs on and the total goes from one to two.
    window.close();
    EXPECT_EQ(m_quits, 2);
}

TEST_F(SignInTest, SignInIsEnabledOnlyWithBothFieldsAndTypingClearsTheError)
{
    open(LoginWindowMode::Form);
    auto *button = child<QPushButton>("signInButton");
    EXPECT_FALSE(button->isEnabled());
    QTest::keyClicks(child<QLineEdit>("emailField"), u"ada@kelo.local"_s);
    EXPECT_FALSE(button->isEnabled());
    // Return with the password empty sends nothing.
    QTest::keyClick(child<QLineEdit>("emailField"), Qt::Key_Return);
    // Nothing should happen, so there is no event to wait for; the pause gives an unwanted request
    // time to arrive.
    QTest::qWait(50);
    EXPECT_TRUE(service().requests().isEmpty());
    QTest::keyClicks(child<QLineEdit>("passwordField"), u"x"_s);
    EXPECT_TRUE(button->isEnabled());

    auto *rememberMe = child<QCheckBox>("rememberMeCheckBox");
    // Layout changes are applied by the event loop, so it runs before each reading of the
    // position. Without that y() could still give the old place.
    QCoreApplication::processEvents();
    const int rememberMeTop = rememberMe->y();
    // The handler is called directly with a 400, which shows the error without a service answer.
    m_window->loginFailed(VantryError::vantryErrorWithStatusCode(400, u"no"_s, nullptr));
    EXPECT_TRUE(child<QLabel>("errorLabel")->isVisible());
    QCoreApplication::processEvents();
    EXPECT_GT(rememberMe->y(), rememberMeTop) << "the error shows between the fields and the options";
    // One key does two things: the change clears the error, and removing the single letter empties
    // the password, which disables the button again.
    QTest::keyClick(child<QLineEdit>("passwordField"), Qt::Key_Backspace);
    EXPECT_FALSE(child<QLabel>("errorLabel")->isVisible());
    EXPECT_FALSE(button->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(rememberMe->y(), rememberMeTop) << "a cleared error gives its room back";
}

TEST_F(SignInTest, AFailedFirstLoadAfterARememberedStartBringsTheFormBack)
{
    open(LoginWindowMode::Form);
    // Recreates the situation after the hand-over, with the form out of sight, and then reports
    // the failure directly. The alert and the returning form are checked without a wait, so both
    // must happen within that call.
    m_window->hide();
    m_window->initializationFailed();
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().first().buttons, QStringList({ u"OK"_s }));
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_window->dashboardWindowController(), nullptr);
}

TEST_F(SignInTest, ClosingTheAccountWindowBringsBackAnEmptyForm)
{
    open(LoginWindowMode::Form);
    // The fields are filled first, so the empty address at the end shows that the form was cleared
    // and not merely shown again.
    type(u"ada@kelo.local"_s, u"secret"_s);
    QTest::mouseClick(child<QPushButton>("createAccountButton"), Qt::LeftButton);
    ASSERT_NE(m_window->createAccountWindow(), nullptr);
    EXPECT_FALSE(m_window->isVisible());
    m_window->createAccountWindow()->close();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(child<QLineEdit>("emailField")->text(), u""_s);
}
