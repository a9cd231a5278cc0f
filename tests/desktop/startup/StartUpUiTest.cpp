// Start-up as the application delegate runs it: launch arguments and addresses, the update-check
// decision, which way the login window signs in, the base-station watch, the preferences key, the menu's
// preferences and about windows and the splash window. Windows come from recording factories; settings and
// credentials live in a temporary folder.
#include "about/TWAboutMenuWindowController.h"
#include "frame/TWDependencyResolver.h"
#include "frame/TWWebLaunchService.h"
#include "preferences/TWPreferencesWindowController.h"
#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "startup/KeloLaunchArguments.h"
#include "startup/SplashSpinner.h"
#include "startup/TWAppDelegate.h"
#include "startup/TWSplashScreenWindowController.h"
#include "update/UpdateInstaller.h"
#include "widgets/ApplicationMenu.h"
#include "widgets/TWColor.h"

#include "LogCapture.h"
#include "ScopedClock.h"
#include "bundle/BundleInfo.h"
#include "defaults/UserDefaults.h"
#include "doubles/FakeGatewayPort.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"
#include "observation/Observation.h"
#include "usb/UsbDeviceWatch.h"

#include <QKeyEvent>
#include <QNetworkReply>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Drives the application delegate inside the test process and checks what it decides: which window
// opens, in which mode, with which alerts, and what stays in settings and on disk. StartUpTest
// hands the delegate window factories that count, log or keep what they are given, so most tests
// either call its launch methods or pass a finished update check straight to
// updateCheckDidFinish(), then read the records. Settings, credentials and the gateway are shared
// by all steps of a test, so tables reset them between cases. The addresses here point at a
// loopback port where nothing is expected to listen, so a real check fails quickly.
const ServerEnvironment kEnvironment { QStringLiteral("http://127.0.0.1:9/"),
    QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("http://127.0.0.1:9/kelo/lti/"),
    QStringLiteral("https://web.example.invalid/#/") };

// Records what the delegate asks of its login window.
class RecordingLoginWindow : public LoginWindow {
public:
    // The log belongs to the fixture and is only pointed to, so it must outlive the window. Mode
    // and token are kept as the delegate passed them, for the tests to compare.
    RecordingLoginWindow(LoginWindowMode mode, QString token, QStringList *log)
        : m_mode(mode)
        , m_token(std::move(token))
        , m_log(log)
    {
    }
    void attemptInitializeAutoLogin() override { m_log->append(QStringLiteral("attempt")); }
    void isMoviraGatewayConnectedUpdated(bool connected) override
    {
        // arg() writes the bool as a number, so the entries read "gateway 1" and "gateway 0".
        m_log->append(QStringLiteral("gateway %1").arg(connected));
    }
    // Answers with a switch that a test can turn off, to see whether the delegate respects a login
    // window that refuses to quit.
    bool applicationShouldTerminate() override { return m_mayQuit; }
    bool handlesApplicationReopen() override { return true; }
    void performClose() override { m_log->append(QStringLiteral("close")); }
    LoginWindowMode mode() const override { return m_mode; }
    QString token() const { return m_token; }
    bool m_mayQuit = true;

private:
    LoginWindowMode m_mode;
    QString m_token;
    QStringList *m_log;
};

class StartUpTest : public ::testing::Test {
protected:
    // The members are already built when this body runs: defaults needs dir's path and delegate
    // needs resolver, so their order of declaration matters. The body then gives the delegate its
    // settings, environment and factories before a test can launch it.
    StartUpTest()
        : defaults(dir.filePath(QStringLiteral("defaults.ini")))
        , alerts(&presenter)
    {
        GatewayPort::setCurrent(&gateway);
        // Fixes the program's own version at 2.1.0, which compares as 21000. The update tests
        // depend on this number: 21001 is newer, 21000 is not.
        BundleInfo::setInfoDictionaryForTesting(
            { { QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1.0") },
                { QStringLiteral("CFBundleVersion"), QStringLiteral("210") },
                { QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.kelo.test") } });
        delegate.setUserDefaults(&defaults);
        delegate.setLaunchEnvironment(kEnvironment);
        delegate.setRunsProcessServices(false);
        StartUpWindowFactories factories;
        // A plain widget stands for the splash; the counter tells whether and how often start-up
        // asked for one.
        factories.splash = [this] {
            ++splashes;
            return std::make_unique<QWidget>();
        };
        factories.login = [this](LoginWindowMode mode, const QString &token,
                              TWDependencyResolver &given) -> std::unique_ptr<LoginWindow> {
            // Logged when the window is made, so that the log shows the creation before anything
            // the delegate then asks of the window.
            log.append(QStringLiteral("login"));
            windowResolvers.append(&given);
            return std::make_unique<RecordingLoginWindow>(mode, token, &log);
        };
        factories.update
            = [this](const KeloUpdateCheckResponseV2Ptr &reply, bool isTest, SoftwareUpdateWindowDelegate *,
                  TWDependencyResolver &given) -> std::unique_ptr<QWidget> {
            // Keeps the reply as the delegate passes it on, after any test switches were applied.
            // A null offered therefore means that no update window was asked for.
            offered = reply;
            offeredAsTest = isTest;
            windowResolvers.append(&given);
            return std::make_unique<QWidget>();
        };
        factories.preferences = [this](TWDependencyResolver &, UserDefaults &) {
            ++preferencesOpened;
            return std::make_unique<QWidget>();
        };
        delegate.setWindowFactories(factories);
    }
    ~StartUpTest() override
    {
        // An update check still on its way (the test's addresses refuse it at once) is let end, so
        // that nothing of its request outlives the test.
        const bool ended = QTest::qWaitFor(
            [] {
                // Looks for replies among the application object's descendants and waits until
                // each has finished. With none left, all_of() is true at once and the wait costs
                // nothing.
                const auto replies = QCoreApplication::instance()->findChildren<QNetworkReply *>();
                return std::all_of(
                    replies.begin(), replies.end(), [](QNetworkReply *reply) { return reply->isFinished(); });
            },
            5000);
        EXPECT_TRUE(ended) << "an update check never ended";
        // Objects given to deleteLater() go away only when their event is delivered. Delivering
        // those events here lets them be destroyed while the gateway and the bundle information
        // are still in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The gateway is a member of this fixture, so the global pointer to it must be cleared
        // before the member is destroyed.
        GatewayPort::setCurrent(nullptr);
        BundleInfo::reset();
    }

    RecordingLoginWindow *login() const
    {
        // The cast is unchecked. It holds because the fixture's login factory makes nothing but
        // RecordingLoginWindow; a test that installs another login factory must not use this
        // helper for its windows. Null stays null.
        return static_cast<RecordingLoginWindow *>(delegate.loginWindow());
    }
    // Start-up up to the update check, then the check answered as given.
    void answerUpdateCheck(qint64 versionCompare, const QString &version = QStringLiteral("9.9.9"))
    {
        // Goes around the network: the reply is built here and given to the delegate together with
        // an empty error. The version text matters only for comparing with skipVersion, while
        // versionCompare decides whether the offer is newer.
        auto reply = std::make_shared<KeloUpdateCheckResponseV2>();
        reply->setVersionCompare(versionCompare);
        reply->setVersion(version);
        delegate.updateCheckDidFinish(reply, {});
    }
    void setUpEnvironment()
    {
        // Gives the resolver its services with the credentials file in the temporary folder. The
        // web-launch path is read at the time of the call, so an address must be handed to the
        // delegate before this runs to be included.
        resolver.initWithKeloServicesWithCurrentServer(kEnvironment.server, kEnvironment.searchServer,
            kEnvironment.ltiServer, kEnvironment.webInstructorLaunch,
            dir.filePath(QStringLiteral("account.credentials")), delegate.webLaunchUrl());
    }

    QTemporaryDir dir;
    UserDefaults defaults;
    TWDependencyResolver resolver;
    FakeGatewayPort gateway;
    ScriptedAlertPresenter presenter;
    ScopedCurrent<AlertPresenter> alerts;
    TWAppDelegate delegate { resolver };
    QStringList log;
    int splashes = 0;
    int preferencesOpened = 0;
    KeloUpdateCheckResponseV2Ptr offered;
    bool offeredAsTest = false;
    // What the login and update windows were given to sign in and reach the service with.
    QList<TWDependencyResolver *> windowResolvers;
};

} // namespace

TEST(StartUpVersions, ComputeVersionCompare)
{
    // The first part counts 10000, the second 1000 and the third 1: 1.2.3 gives 10000 + 2000 + 3 =
    // 12003. So 1.10.0 and 2.0.0 both come to 20000. Anything but three parts gives 0, and a part
    // counts by its leading digits: "1a" is 1 and "x" is 0.
    const QList<QPair<QString, qint64>> cases { { "1.2.3", 12003 }, { "1.10.0", 20000 }, { "2.0.0", 20000 },
        { "1.2", 0 }, { "1.2.3.4", 0 }, { "1a.2.3", 12003 }, { "x.2.3", 2003 }, { "", 0 } };
    for (const auto &[version, expected] : cases)
        EXPECT_EQ(TWAppDelegate::computeVersionCompare(version), expected) << version.toStdString();
}

TEST(StartUpLaunchArguments, ArgumentTable)
{
    struct Case {
        QStringList arguments;
        bool autoUpdate;
        std::optional<QString> path;
    };
    // The colon-separated parts are taken in pairs of key and value, the marker itself being the
    // first key. A last key without a value is dropped: of keloLaunchArgs, updated and login only
    // the first two remain. The marker alone leaves no path but still counts as found. With two
    // such arguments the first wins, and an ordinary kelo address is not a launch argument.
    const QList<Case> cases {
        { { "keloLaunchArgs:updated:login:T" }, true, QStringLiteral("keloLaunchArgs/updated/login/T") },
        { { "keloLaunchArgs" }, true, std::nullopt },
        { { "keloLaunchArgs:updated:login" }, true, QStringLiteral("keloLaunchArgs/updated") },
        { { "-x", "keloLaunchArgs:a:b:c", "keloLaunchArgs:d:e" }, true,
            QStringLiteral("keloLaunchArgs/a/b/c") },
        { { "other", "kelo://login/T" }, false, std::nullopt },
    };
    for (const Case &c : cases) {
        const auto argument = KeloLaunchArguments::findLaunchArgument(c.arguments);
        EXPECT_EQ(argument.has_value(), c.autoUpdate) << c.arguments.join(' ').toStdString();
        // The path is compared only when an argument was found; for the last case the expectation
        // above says all there is to say.
        if (argument) {
            EXPECT_EQ(KeloLaunchArguments::webLaunchPathFromLaunchArgument(*argument), c.path);
        }
    }
}

// The update check's round trip runs while the splash is built and shown: the service sees the
// request's connection before the event loop has run again.
TEST_F(StartUpTest, TheUpdateCheckIsOnItsWayBeforeTheEventLoopRunsAgain)
{
    QTcpServer service;
    // No port is named, so the system picks a free one; the address is built from it afterwards.
    ASSERT_TRUE(service.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(service.serverPort());
    // Replaces the fixture's refusing addresses. This must come before the launch, which reads the
    // environment for its request.
    delegate.setLaunchEnvironment(
        { address, address, address + QStringLiteral("kelo/lti/"), kEnvironment.webInstructorLaunch });
    delegate.applicationDidFinishLaunching({});
    EXPECT_EQ(splashes, 1);
    // Waiting blocks this thread: the application's events are not delivered meanwhile.
    ASSERT_TRUE(service.waitForNewConnection(5000));
    // The check then fails on dropped connections (the network layer tries more than once) and ends,
    // leaving nothing of the request behind.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Each connection is dropped without an answer. The loop runs on every poll because a
            // retry arrives as a new connection; the alert is the sign that the check has given
            // up.
            while (service.hasPendingConnections())
                delete service.nextPendingConnection();
            return !presenter.alerts().isEmpty();
        },
        5000));
}

TEST_F(StartUpTest, TheLaunchArgumentReplacesAnAddressAndSkipsTheUpdateCheck)
{
    delegate.applicationWillFinishLaunching();
    // Arrives before launching is finished, so at first it is the stored address. The argument
    // given to the next call must then win, which is why the two tokens differ.
    delegate.handleKeloProtocolUrl(QStringLiteral("kelo://login/FROMADDRESS"));
    delegate.applicationDidFinishLaunching({ QStringLiteral("keloLaunchArgs:updated:login:T") });
    EXPECT_TRUE(delegate.didAutoUpdate());
    EXPECT_EQ(delegate.webLaunchUrl(), QStringLiteral("keloLaunchArgs/updated/login/T"));
    // Without an update check there is nothing to wait for, so no splash is made and the login
    // window exists as soon as the launch call returns.
    EXPECT_EQ(splashes, 0);
    ASSERT_NE(login(), nullptr);
    EXPECT_EQ(login()->mode(), LoginWindowMode::WebLaunchToken);
    EXPECT_EQ(login()->token(), QStringLiteral("T"));
    // The window is made first and asked to sign in second, each exactly once.
    EXPECT_EQ(log, (QStringList { "login", "attempt" }));
}

// The updater starts the old version this way when it could not install the update: before anything else
// the instructor is told that the update could not be installed, why and what to do; then the web launch goes
// on, and so does the update check (a required update is offered again, not gone around; an optional one
// waits for the next start rather than come back as new at once). A start that says no reason (a caller that
// does not give one) is told that the update did not finish.
TEST_F(StartUpTest, AfterAFailedUpdateTheInstructorIsToldWhyBeforeAnythingElse)
{
    // Records how many splash windows there were when each alert came.
    class OrderedPresenter : public ScriptedAlertPresenter {
    public:
        // Holds a reference to the counter, not a copy, so that each alert sees the count of that
        // moment.
        explicit OrderedPresenter(const int &splashes)
            : m_splashes(splashes)
        {
        }
        int runModal(const Alert &alert) override
        {
            // Noted before the base class answers the alert, since the splash may be made as soon
            // as runModal() returns.
            splashesBefore.append(m_splashes);
            return ScriptedAlertPresenter::runModal(alert);
        }
        QList<int> splashesBefore;

    private:
        const int &m_splashes;
    };
    struct Case {
        const char *name;
        QStringList arguments;
        bool optional;
        QString told;
    };
    // The folder's name holds a space and its parent does not, so the expected texts show which is
    // meant: a failed copy names the parent, where writing is needed, and a failed start names the
    // folder itself.
    const QString folder = QStringLiteral("/opt/kelo/KELO Dedezeraz");
    const QList<Case> cases {
        { "the copy failed, an optional update",
            { QStringLiteral("keloLaunchArgs:updateFailed:login:T"),
                QStringLiteral("keloUpdateFailure:copy:") + folder },
            true,
            QStringLiteral(
                "The new version could not be copied into /opt/kelo (the disk may be full, or you may "
                "not write there), so nothing was replaced. Make sure you can write to /opt/kelo and "
                "try again, or install the update by hand from the download page.") },
        { "the new version did not start, a required update",
            { QStringLiteral("keloLaunchArgs:updateFailed"),
                QStringLiteral("keloUpdateFailure:startEnded:") + folder },
            false,
            QStringLiteral(
                "The new version ended before its first window was up, so the version you had was put "
                "back in ")
                + folder },
        { "no reason given", { QStringLiteral("keloLaunchArgs:updateFailed:login:T") }, true,
            QStringLiteral("The update did not finish.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OrderedPresenter ordered(splashes);
        // This case's alerts go to its own presenter, so the count of one below is not mixed with
        // alerts from earlier cases.
        ScopedCurrent<AlertPresenter> orderedAlerts(&ordered);
        // A new delegate for each case, because launching is a one-time step with state of its
        // own. It shares the fixture's resolver and settings but needs its own factories.
        TWAppDelegate started(resolver);
        started.setUserDefaults(&defaults);
        started.setLaunchEnvironment(kEnvironment);
        started.setRunsProcessServices(false);
        StartUpWindowFactories factories;
        factories.splash = [this] {
            ++splashes;
            return std::make_unique<QWidget>();
        };
        int logins = 0;
        factories.login = [this, &logins](LoginWindowMode mode, const QString &token,
                              TWDependencyResolver &) -> std::unique_ptr<LoginWindow> {
            ++logins;
            return std::make_unique<RecordingLoginWindow>(mode, token, &log);
        };
        KeloUpdateCheckResponseV2Ptr shown;
        factories.update
            = [&shown](const KeloUpdateCheckResponseV2Ptr &reply, bool, SoftwareUpdateWindowDelegate *,
                  TWDependencyResolver &) -> std::unique_ptr<QWidget> {
            shown = reply;
            return std::make_unique<QWidget>();
        };
        started.setWindowFactories(factories);
        // The counter is shared by all cases and read by the presenter through its reference, so
        // it must be back at 0 before the launch.
        splashes = 0;
        started.applicationWillFinishLaunching();
        started.applicationDidFinishLaunching(c.arguments);
        // The argument is found, but "updateFailed" is not "updated": the delegate must not take
        // this start for a successful update, which would skip the check.
        EXPECT_FALSE(started.didAutoUpdate());
        // The splash shows that start-up went on after the alert; only then is the list of alerts
        // complete enough to count.
        ASSERT_TRUE(QTest::qWaitFor([&] { return splashes == 1; }, 5000));
        ASSERT_EQ(ordered.alerts().size(), 1);
        // A single entry of 0 means one alert, shown before any splash was made.
        EXPECT_EQ(ordered.splashesBefore, QList<int> { 0 });
        EXPECT_EQ(ordered.alerts().first().messageText, QStringLiteral("The update could not be installed"));
        // Only the beginning is compared, so each text may go on after the part that matters here.
        EXPECT_TRUE(ordered.alerts().first().informativeText.startsWith(c.told))
            << ordered.alerts().first().informativeText.toStdString();
        EXPECT_EQ(ordered.alerts().first().buttons, QStringList { QStringLiteral("OK") });

        auto reply = std::make_shared<KeloUpdateCheckResponseV2>();
        // 99999 is far above the program's own 21000, so the reply counts as newer and only the
        // optional flag decides between the cases.
        reply->setVersionCompare(99999);
        reply->setVersion(QStringLiteral("9.9.9"));
        reply->setOptional(c.optional);
        started.updateCheckDidFinish(reply, {});
        // A required update opens the update window and no login window; an optional one is passed
        // over and the login window opens.
        EXPECT_EQ(shown != nullptr, !c.optional);
        EXPECT_EQ(logins, c.optional ? 1 : 0);
        // Still the one alert from the start: the answered check adds none.
        EXPECT_EQ(ordered.alerts().size(), 1);
    }
}

TEST_F(StartUpTest, AddressesAreTakenBeforeLaunchOnlyAndInTheRightCase)
{
    delegate.applicationWillFinishLaunching();
    // The scheme is compared with its case, so the capital form is ignored and no path is stored.
    delegate.handleKeloProtocolUrl(QStringLiteral("KELO://login/UPPER"));
    EXPECT_EQ(delegate.webLaunchUrl(), std::nullopt);
    // Too short to hold a path after the scheme. Like the missing address on the next line, it
    // leaves the stored path empty and raises no alert.
    delegate.handleKeloProtocolUrl(QStringLiteral("kelo:/"));
    delegate.handleKeloProtocolUrl(std::nullopt);
    EXPECT_EQ(delegate.webLaunchUrl(), std::nullopt);
    delegate.handleKeloProtocolUrl(QStringLiteral("kelo://login/T"));
    // What is kept is the part after the scheme and its slashes.
    EXPECT_EQ(delegate.webLaunchUrl(), QStringLiteral("login/T"));
    EXPECT_TRUE(presenter.alerts().isEmpty());

    delegate.applicationDidFinishLaunching({});
    EXPECT_EQ(splashes, 1);
    ASSERT_NE(delegate.splashScreenWindow(), nullptr);
    EXPECT_TRUE(delegate.splashScreenWindow()->isVisible());
    // A compare value of 0 is below the program's 21000, so there is no offer: the splash goes and
    // the login window takes over.
    answerUpdateCheck(0);
    EXPECT_EQ(delegate.splashScreenWindow(), nullptr);
    ASSERT_NE(login(), nullptr);
    EXPECT_EQ(login()->mode(), LoginWindowMode::WebLaunchToken);

    // Once running, an address only brings the alert: the login window and the path stay.
    auto *running = login();
    delegate.handleKeloProtocolUrl(QStringLiteral("kelo://login/OTHER"));
    ASSERT_EQ(presenter.alerts().size(), 1);
    EXPECT_EQ(presenter.alerts().first().messageText, QStringLiteral("KELO is already running"));
    EXPECT_EQ(presenter.alerts().first().informativeText, QString());
    EXPECT_EQ(presenter.alerts().first().buttons, QStringList { QStringLiteral("OK") });
    // The same pointer means that the window was neither closed nor made again.
    EXPECT_EQ(login(), running);
    EXPECT_EQ(delegate.webLaunchUrl(), QStringLiteral("login/T"));
}

// A one-time token may hold any character; the relaunch argument must carry it through unchanged.
TEST(StartUpLaunchArguments, RelaunchArgumentKeepsTokensWithSeparators)
{
    // Each token holds something that a careless round trip would change: the argument's own
    // separator, the path's slash, a percent sign, a text that already looks like an encoded colon
    // and must not be decoded once too often, and letters outside ASCII.
    for (const QString &token : { QStringLiteral("a:b/c%d"), QStringLiteral("%3A"),
             QStringLiteral("plainToken1"), QStringLiteral("é/ü") }) {
        // The token is encoded once, as it would be in an address; a raw slash in it would
        // otherwise split the path in the wrong place.
        TWWebLaunchService original(
            QStringLiteral("login/%1/startpoll/X").arg(QString::fromLatin1(QUrl::toPercentEncoding(token))));
        const QString argument = KeloLaunchArguments::relaunchArgument(original.originalWebArgs());
        EXPECT_TRUE(argument.startsWith(QLatin1String("keloLaunchArgs:updated:"))) << argument.toStdString();
        // Follows the route of a real relaunch: the old program writes the argument, the new one
        // turns it back into a path and reads the token from that.
        const auto path = KeloLaunchArguments::webLaunchPathFromLaunchArgument(argument);
        ASSERT_TRUE(path.has_value());
        TWWebLaunchService relaunched(path);
        EXPECT_EQ(relaunched.consumeLoginToken(), token) << argument.toStdString();
        // The second pair must survive too, which shows that the token's separators did not shift
        // the parts behind it.
        EXPECT_EQ(relaunched.consumeValueForKey(QStringLiteral("startpoll")), QStringLiteral("X"));
    }
    // Plain letters and digits read the same as before.
    EXPECT_EQ(KeloLaunchArguments::relaunchArgument({ { QStringLiteral("login"), QStringLiteral("T1") } }),
        QStringLiteral("keloLaunchArgs:updated:login:T1"));
}

TEST_F(StartUpTest, UpdateCheckDecisionTable)
{
    // Holds the current time at a fixed second, so that the reminders one hour before and after it
    // fall clearly on either side.
    ScopedClock clock(VantryDate(1'700'000'000));
    const QDateTime future = QDateTime::fromSecsSinceEpoch(1'700'000'000 + 3600);
    const QDateTime past = QDateTime::fromSecsSinceEpoch(1'700'000'000 - 3600);
    struct Case {
        const char *name;
        qint64 versionCompare;
        std::function<void(UserDefaults &)> settings;
        bool offersUpdate;
    };
    // An offer needs a compare value above 21000, a version that is not the skipped one and no
    // reminder still to come. The test switches replace the reply's numbers first: version 2.2.0
    // gives 22000 although the reply says 0, while 2.1.0 gives 21000 and turns a reply of 99999
    // into no offer. Skipping is then judged by the test version too.
    const QList<Case> cases {
        { "not newer", 21000, {}, false },
        { "older", 100, {}, false },
        { "newer", 21001, {}, true },
        { "newer but skipped", 21001,
            [](UserDefaults &d) { d.setString(QStringLiteral("9.9.9"), QStringLiteral("skipVersion")); },
            false },
        { "newer, another version skipped", 21001,
            [](UserDefaults &d) { d.setString(QStringLiteral("3.0.0"), QStringLiteral("skipVersion")); },
            true },
        { "newer, reminder in the future", 21001,
            [&](UserDefaults &d) { d.setDate(future, QStringLiteral("dateToRemindUserToUpdateSoftware")); },
            false },
        { "newer, reminder passed", 21001,
            [&](UserDefaults &d) { d.setDate(past, QStringLiteral("dateToRemindUserToUpdateSoftware")); },
            true },
        { "test update above own version", 0,
            [](UserDefaults &d) {
                d.setBool(true, QStringLiteral("doTestUpdate"));
                d.setString(QStringLiteral("2.2.0"), QStringLiteral("testUpdateVersion"));
            },
            true },
        { "test update of own version", 99999,
            [](UserDefaults &d) {
                d.setBool(true, QStringLiteral("doTestUpdate"));
                d.setString(QStringLiteral("2.1.0"), QStringLiteral("testUpdateVersion"));
            },
            false },
        { "test update skipped", 0,
            [](UserDefaults &d) {
                d.setBool(true, QStringLiteral("doTestUpdate"));
                d.setString(QStringLiteral("2.2.0"), QStringLiteral("testUpdateVersion"));
                d.setString(QStringLiteral("2.2.0"), QStringLiteral("skipVersion"));
            },
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases write to the same settings, so each key a case may set is removed first; a
        // leftover skipVersion would silently hide a later offer.
        for (const char *key : { "skipVersion", "dateToRemindUserToUpdateSoftware", "doTestUpdate",
                 "testUpdateVersion", "testUpdateIsRequired" })
            defaults.removeObjectForKey(QString::fromLatin1(key));
        if (c.settings)
            c.settings(defaults);
        offered.reset();
        log.clear();
        // Clears the last case's window, so that a login window found afterwards was opened by
        // this answer.
        delegate.setLoginWindow(nullptr);
        answerUpdateCheck(c.versionCompare);
        EXPECT_EQ(offered != nullptr, c.offersUpdate);
        // Exactly one of the two windows opens: the update window with an offer, the login window
        // without.
        EXPECT_EQ(delegate.loginWindow() != nullptr, !c.offersUpdate);
        delegate.setSoftwareUpdateWindowController(nullptr);
    }
    // Both windows work over the resolver whose services start-up started, not one of their own.
    ASSERT_FALSE(windowResolvers.isEmpty());
    // Every recorded resolver must be the fixture's. The check for an empty list above keeps this
    // from passing with 0 equal to 0.
    EXPECT_EQ(windowResolvers.count(&resolver), windowResolvers.size());
}

// An offer that came over plain http from another host could be anyone's on the way: it is ignored, and
// said so in the log. Over https, or from this machine, the same offer shows.
TEST_F(StartUpTest, AnOfferOverPlainHttpFromAnotherHostIsIgnored)
{
    struct Case {
        const char *server;
        bool offersUpdate;
    };
    // Two plain addresses on other hosts, one by number and one by name, then the same kind of
    // host over https and plain http on loopback. The first pair differs from the second only in
    // how the offer could have travelled.
    const QList<Case> cases {
        { "http://192.0.2.10:8080/", false },
        { "http://kelo.example.invalid/", false },
        { "https://kelo.example.invalid/", true },
        { "http://127.0.0.1:9/", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server);
        const QString server = QString::fromLatin1(c.server);
        // The decision looks at the server that the delegate is set up with, so each case sets it
        // before handing in the reply; no request is sent.
        delegate.setLaunchEnvironment(
            { server, server, server + QStringLiteral("lti/"), kEnvironment.webInstructorLaunch });
        offered.reset();
        delegate.setLoginWindow(nullptr);
        // Made anew for each case, so that it holds only this case's lines. Inside the loop it
        // hides the fixture's list of the same name.
        LogCapture log;
        auto reply = std::make_shared<KeloUpdateCheckResponseV2>();
        // Just above the program's 21000, so without the rule about the connection each of the
        // four offers would show.
        reply->setVersionCompare(21001);
        reply->setVersion(QStringLiteral("2.1.1"));
        reply->setDirectDownloadURL(QStringLiteral("https://updates.example.invalid/kelo.tar"));
        delegate.updateCheckDidFinish(reply, {});
        EXPECT_EQ(offered != nullptr, c.offersUpdate);
        EXPECT_EQ(delegate.loginWindow() != nullptr, !c.offersUpdate);
        // An ignored offer is logged once and a shown one not at all.
        EXPECT_EQ(
            log.lines().filter(QStringLiteral("The update offer is ignored")).size(), c.offersUpdate ? 0 : 1)
            << log.lines().join(QLatin1Char('\n')).toStdString();
        delegate.setSoftwareUpdateWindowController(nullptr);
    }
}

// Started by the updater, the program says so once its first window is up (the login or the update window),
// and only once: the programs it starts do not inherit the file.
TEST_F(StartUpTest, TheFirstWindowTellsTheUpdaterThatThisVersionStarted)
{
    for (const bool updateWindow : { false, true }) {
        SCOPED_TRACE(updateWindow ? "the update window" : "the login window");
        // Two different names, so the file written for the login window cannot pass for the one of
        // the update window.
        const QString started
            = dir.filePath(updateWindow ? QStringLiteral("started-update") : QStringLiteral("started-login"));
        // This is how the updater names the file it is waiting for; the delegate reads the
        // variable when its first window is up.
        qputenv(kUpdateStartedFileVariable, QFile::encodeName(started));
        EXPECT_FALSE(QFile::exists(started));
        // 21001 is newer than 21000 and leads to the update window, 0 leads to the login window.
        answerUpdateCheck(updateWindow ? 21001 : 0);
        ASSERT_EQ(delegate.softwareUpdateWindow() != nullptr, updateWindow);
        QFile file(started);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file holds the id of the running process, so whoever reads it can tell which process
        // reported.
        EXPECT_EQ(file.readAll().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
        // Removed from the environment once used, so a second window does not report again and
        // child processes do not see it.
        EXPECT_FALSE(qEnvironmentVariableIsSet(kUpdateStartedFileVariable));
        delegate.setSoftwareUpdateWindowController(nullptr);
        delegate.setLoginWindow(nullptr);
    }
}

TEST_F(StartUpTest, TestUpdateSwitchesOverwriteTheReply)
{
    // With this switch on, the version, its compare value and the optional flag come from the
    // settings and not from the reply.
    defaults.setBool(true, QStringLiteral("doTestUpdate"));
    defaults.setString(QStringLiteral("3.0.1"), QStringLiteral("testUpdateVersion"));
    answerUpdateCheck(0, QStringLiteral("ignored"));
    ASSERT_NE(offered, nullptr);
    EXPECT_TRUE(offeredAsTest);
    EXPECT_EQ(offered->version(), QStringLiteral("3.0.1"));
    // Worked out from the test version: 3 times 10000 plus 0 times 1000 plus 1. The reply's own 0
    // would have offered nothing.
    EXPECT_EQ(offered->versionCompare(), 30001);
    EXPECT_TRUE(offered->optional()); // "testUpdateIsRequired" absent
    defaults.setBool(true, QStringLiteral("testUpdateIsRequired"));
    // The settings are read anew for each answer, so the changed switch takes effect without a new
    // delegate.
    answerUpdateCheck(0);
    EXPECT_FALSE(offered->optional());

    // Going on without updating closes the update window and opens the login window.
    setUpEnvironment();
    delegate.updateCheckComplete();
    EXPECT_EQ(delegate.softwareUpdateWindow(), nullptr);
    ASSERT_NE(login(), nullptr);
}

TEST_F(StartUpTest, AFailedUpdateCheckShowsConnectionErrorAndEnds)
{
    delegate.applicationDidFinishLaunching({});
    // A value that no real exit would give here, so the later 1 proves that the signal was sent.
    int exitCode = -1;
    QObject::connect(&delegate, &TWAppDelegate::terminateRequested, [&](int code) { exitCode = code; });
    // A failed check is a null reply together with an error. The status 503 does not reach the
    // alert, which speaks only of the connection.
    delegate.updateCheckDidFinish(nullptr, VantryError(QStringLiteral("Vantry"), 503, std::nullopt));
    ASSERT_EQ(presenter.alerts().size(), 1);
    const Alert &alert = presenter.alerts().first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Connection Error"));
    EXPECT_EQ(alert.informativeText,
        QStringLiteral(
            "A problem prevented KELO from launching. Check your internet connection and try again."));
    EXPECT_EQ(alert.buttons, QStringList { QStringLiteral("OK") });
    EXPECT_TRUE(alert.iconPath.contains(QLatin1String("template_desktop_login_alert_icon")));
    EXPECT_EQ(exitCode, 1);
    // The splash is left standing and no login window opens: the delegate only asks to be ended
    // and leaves the ending to whoever receives the signal.
    EXPECT_NE(delegate.splashScreenWindow(), nullptr);
    EXPECT_EQ(delegate.loginWindow(), nullptr);
}

// Quitting forgets a sign-in the instructor did not ask to be remembered: its secret key leaves the disk.
TEST_F(StartUpTest, QuittingLeavesCredentialsOnDiskOnlyWhenRemembered)
{
    const QString file = dir.filePath(QStringLiteral("account.credentials"));
    for (const bool remembered : { false, true }) {
        SCOPED_TRACE(remembered ? "remembered" : "not remembered");
        setUpEnvironment();
        // This setting is the instructor's choice to be remembered, and it is what
        // applicationWillTerminate() goes by.
        defaults.setBool(remembered, QStringLiteral("keloAutoLogin"));
        resolver.startCredentialsServiceWithCredentials(VantryCredentials::vantryCredentialsWithUserID(
            VantryID::randomVantryID(), VantryID::randomVantryID()));
        // The credentials are written on starting the service in both cases. Without this check a
        // file that never existed would pass as one that was removed.
        ASSERT_TRUE(QFile::exists(file));
        delegate.applicationWillTerminate();
        EXPECT_EQ(QFile::exists(file), remembered);
        // Ends the service and removes the file, so that the next pass starts without credentials
        // from this one.
        resolver.endCredentialsService();
        QFile::remove(file);
    }
}

TEST_F(StartUpTest, LoginModePriority)
{
    const auto credentials = VantryCredentials::vantryCredentialsWithUserID(
        VantryID::randomVantryID(), VantryID::randomVantryID());
    struct Case {
        const char *name;
        std::optional<QString> webLaunch;
        bool autoLogin;
        bool storedCredentials;
        LoginWindowMode mode;
    };
    // A login token beats everything else. A web launch without one, such as startpoll/X, does
    // not, and stored credentials are used. They count only while automatic sign-in is on, and the
    // setting alone, with nothing stored, leads to the form.
    const QList<Case> cases {
        { "token first", QStringLiteral("login/T"), true, true, LoginWindowMode::WebLaunchToken },
        { "remembered credentials", QStringLiteral("startpoll/X"), true, true, LoginWindowMode::AutoSignin },
        { "auto sign-in off", std::nullopt, false, true, LoginWindowMode::Form },
        { "nothing remembered", std::nullopt, true, false, LoginWindowMode::Form },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.filePath(QStringLiteral("account.credentials")));
        // The resolver is shared by all cases; services left from an automatic sign-in would make
        // the check of getCredentialService() below meaningless.
        resolver.endCredentialsService();
        resolver.initWithKeloServicesWithCurrentServer(kEnvironment.server, kEnvironment.searchServer,
            kEnvironment.ltiServer, kEnvironment.webInstructorLaunch,
            dir.filePath(QStringLiteral("account.credentials")), c.webLaunch);
        if (c.storedCredentials) {
            // The call gives back an error if there was one, so a false result is the success that
            // is wanted here.
            ASSERT_FALSE(resolver.getCredentialStorageService()->saveLoginCredentialsToKeychain(credentials));
        }
        defaults.setBool(c.autoLogin, QStringLiteral("keloAutoLogin"));
        // Enters start-up at the point after the update check, where the login mode is chosen.
        delegate.didCheckForUpdate();
        ASSERT_NE(login(), nullptr);
        EXPECT_EQ(login()->mode(), c.mode);
        // The signed-in services exist before the login window signs in with them.
        EXPECT_EQ(resolver.getCredentialService() != nullptr, c.mode == LoginWindowMode::AutoSignin);
    }
    // Each new login window closed the one before.
    EXPECT_EQ(log.count(QStringLiteral("close")), cases.size() - 1);
}

TEST_F(StartUpTest, UsbEventsUpdateTheFlagObserversAndTheLoginWindow)
{
    // Set before the launch, so that the first question to the gateway already finds it connected.
    gateway.setGatewayConnected(true);
    delegate.applicationDidFinishLaunching({ QStringLiteral("keloLaunchArgs") });
    // The gateway is first asked once the login window is up, and the window is told.
    ASSERT_NE(login(), nullptr);
    // Nothing was asked during the launch call itself; the question is queued and comes with the
    // next turn of the event loop, which the following line runs.
    EXPECT_FALSE(gateway.calls().contains(QStringLiteral("isGatewayConnected")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(gateway.calls().contains(QStringLiteral("isGatewayConnected")));
    EXPECT_TRUE(delegate.isMoviraGatewayConnected());
    EXPECT_TRUE(gateway.isMoviraGatewayConnected()) << "the session windows read the port's flag";
    EXPECT_TRUE(log.contains(QStringLiteral("gateway 1")));
    QList<bool> seen;
    const Observation observation = observe(&delegate,
        QString::fromLatin1(APP_DELEGATE_IS_CLICKER_GATEWAY_CONNECTED), [&](const KeyValueChange &change) {
            // Observers read the new value from the delegate itself, already changed.
            EXPECT_EQ(delegate.isMoviraGatewayConnected(), change.newValue.toBool());
            seen.append(change.newValue.toBool());
        });
    // The watch is found by its object name below the delegate, which lets the test hand it device
    // events without any hardware.
    auto *watch = delegate.findChild<UsbDeviceWatch *>(QStringLiteral("usbDeviceWatch"));
    ASSERT_NE(watch, nullptr);
    log.clear();

    gateway.setGatewayConnected(false);
    // A removal names the vendor in the first field of PRODUCT. The event carries no connection
    // state; the delegate asks the gateway, which is why the fake was changed first.
    watch->deliverEvent({ { "ACTION", "remove" }, { "PRODUCT", "1881/1/100" } });
    EXPECT_FALSE(delegate.isMoviraGatewayConnected());
    EXPECT_FALSE(gateway.isMoviraGatewayConnected());
    // Another vendor's device: it leaves the flag, the observer's list and the log as they are.
    watch->deliverEvent({ { "ACTION", "add" }, { "ID_VENDOR_ID", "046d" } });
    gateway.setGatewayConnected(true);
    watch->deliverEvent({ { "ACTION", "add" }, { "ID_VENDOR_ID", "1881" } });
    EXPECT_TRUE(delegate.isMoviraGatewayConnected());
    // One entry for each real change, none for the other vendor's device. The log, cleared after
    // the launch, shows the login window was told of the same two.
    EXPECT_EQ(seen, (QList<bool> { false, true }));
    EXPECT_EQ(log, (QStringList { "gateway 0", "gateway 1" }));
}

TEST(StartUpUsb, VendorMatching)
{
    using P = UsbDeviceWatch::Properties;
    // The properties are text in hexadecimal, the wanted vendor is a number: "1881" has to match
    // 0x1881.
    EXPECT_TRUE(UsbDeviceWatch::matchesVendor(P { { "ACTION", "add" }, { "ID_VENDOR_ID", "1881" } }, 0x1881));
    EXPECT_TRUE(
        UsbDeviceWatch::matchesVendor(P { { "ACTION", "remove" }, { "PRODUCT", "1881/150/1" } }, 0x1881));
    // The vendor is right, but only adding and removing count; a bind would otherwise report the
    // same device a second time.
    EXPECT_FALSE(
        UsbDeviceWatch::matchesVendor(P { { "ACTION", "bind" }, { "ID_VENDOR_ID", "1881" } }, 0x1881));
    // The vendor field is compared as a whole: 18810 merely begins with the wanted digits.
    EXPECT_FALSE(
        UsbDeviceWatch::matchesVendor(P { { "ACTION", "add" }, { "PRODUCT", "18810/1/1" } }, 0x1881));
    EXPECT_FALSE(UsbDeviceWatch::matchesVendor(P { { "ACTION", "add" } }, 0x1881));
}

TEST_F(StartUpTest, PreferencesKeyOpensThePreferencesOnce)
{
    delegate.applicationDidFinishLaunching({ QStringLiteral("keloLaunchArgs") });
    QWidget window;
    window.show();
    // The key goes to an unrelated window, so the delegate has to catch it for the whole
    // application. A release alone is enough when it still carries the modifiers.
    QTest::keyRelease(&window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(preferencesOpened, 1);
    // Alt does not spoil the combination, but the preferences are already open, so no second
    // window is made.
    QTest::keyRelease(&window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(preferencesOpened, 1);
    delegate.preferencesWindow()->close();
    // The closed window is let go through the event loop. Until then the delegate still holds it
    // and the key would open nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.preferencesWindow(), nullptr);
    // The same key with Alt now opens a window, since the first one is gone.
    QTest::keyRelease(&window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(preferencesOpened, 2);
    QTest::keyRelease(&window, Qt::Key_P, Qt::ControlModifier);
    QTest::keyPress(&window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(preferencesOpened, 2);
}

// Keys as the X server delivers them: the modifiers are often let go before P (XTest's key presses always
// do), so P's release no longer carries them.
TEST_F(StartUpTest, PreferencesKeyOpensWhicheverKeyIsLetGoFirst)
{
    delegate.applicationDidFinishLaunching({ QStringLiteral("keloLaunchArgs") });
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The native window exists only after show(). Sending keys to it takes them through Qt's own
    // input path, as real ones come, and not straight to one widget.
    QWindow *handle = window.windowHandle();
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::keyPress(handle, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(handle, Qt::Key_Shift, both);
    QTest::keyPress(handle, Qt::Key_P, both);
    // The modifiers passed are those still held after the release: Shift alone here, then none. By
    // the time P is let go nothing is left to recognise the combination by, so its press has to be
    // remembered.
    QTest::keyRelease(handle, Qt::Key_Control, Qt::ShiftModifier);
    QTest::keyRelease(handle, Qt::Key_Shift, Qt::NoModifier);
    QTest::keyRelease(handle, Qt::Key_P, Qt::NoModifier);
    // One window for the whole sequence, although several of its events belong to the combination.
    EXPECT_EQ(preferencesOpened, 1);
    delegate.preferencesWindow()->close();
    QCoreApplication::processEvents();

    // A P let go without the modifiers at its press opens nothing.
    QTest::keyPress(handle, Qt::Key_P, Qt::NoModifier);
    QTest::keyRelease(handle, Qt::Key_P, Qt::NoModifier);
    EXPECT_EQ(preferencesOpened, 1);
}

// The menu's windows as start-up makes them, over the delegate's resolver and defaults.
class MenuWindowsTest : public StartUpTest {
protected:
    // The launch comes first and still uses the fixture's factories, so the splash and login
    // windows stay the recording kind. The standard factories replace them only afterwards, for
    // the windows opened by the tests.
    void SetUp() override
    {
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        // Points the data folder into the temporary directory, so that nothing these windows store
        // lands in the user's own.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        delegate.applicationDidFinishLaunching({ QStringLiteral("keloLaunchArgs") });
        StartUpWindowFactories standard = StartUpWindowFactories::standard(&delegate, {});
        // The menu's actions are the process's; this test's delegate does not keep them.
        ApplicationMenu::setActions({});
        delegate.setWindowFactories(standard);
    }
    void TearDown() override
    {
        // Closed windows waiting for deletion are destroyed here, while the data folder still
        // points to the temporary directory and the delegate is alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qputenv("XDG_DATA_HOME", m_oldDataHome);
    }
    QByteArray m_oldDataHome;
};

TEST_F(MenuWindowsTest, ThePreferencesKeyOpensThePreferencesOverTheDelegatesResolver)
{
    QWidget window;
    window.show();
    QTest::keyRelease(&window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    // The cast succeeds only for the real controller, which shows that the standard factory made
    // this window and not the fixture's plain widget.
    auto *preferences = qobject_cast<TWPreferencesWindowController *>(delegate.preferencesWindow());
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(preferences->windowModality(), Qt::ApplicationModal);
    // The model shows the address that the launch gave to the resolver, so window and delegate
    // work on the same one.
    EXPECT_EQ(preferences->model()->serverSetting(), kEnvironment.server);

    preferences->findChild<QRadioButton *>(QStringLiteral("developmentButton"))->click();
    preferences->saveButton()->click();
    // Saving changes the shared resolver directly, both its server and its search server.
    EXPECT_EQ(resolver.currentServerString(), DEV_SERVER_PATH);
    EXPECT_EQ(resolver.currentSearchServerString(), DEV_SERVER_SEARCH_PATH);
    // After saving, the skipped version is the program's own 2.1.0, so an offer of that same
    // version would not be shown.
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("skipVersion")), QStringLiteral("2.1.0"));
    // No event loop runs here, so the deletion that closing asked for must be delivered by hand
    // before the delegate's pointer can become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(delegate.preferencesWindow(), nullptr) << "let go once closed";

    // Escape: the next opening is a new window that saves nothing.
    QTest::keyRelease(&window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    preferences = qobject_cast<TWPreferencesWindowController *>(delegate.preferencesWindow());
    ASSERT_NE(preferences, nullptr);
    // A new window reads the saved choice back; the one before it no longer exists.
    EXPECT_TRUE(preferences->findChild<QRadioButton *>(QStringLiteral("developmentButton"))->isChecked());
    preferences->findChild<QRadioButton *>(QStringLiteral("qaButton"))->click();
    QTest::keyClick(preferences, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(delegate.preferencesWindow(), nullptr);
    // The other server was chosen but Escape dropped the choice, so the address saved earlier
    // still stands.
    EXPECT_EQ(resolver.currentServerString(), DEV_SERVER_PATH);
}

TEST_F(MenuWindowsTest, TheAboutWindowSendsTheSessionWindowsDownWhileItShows)
{
    // Posted by the delegate itself: the live toolbar takes its levels from the delegate only.
    QObject observer;
    QList<int> levels;
    bool visibleAtFirstPost = true;
    // Naming the delegate as the sender filters the posts: one made by the about window itself
    // would not be counted and the lists below would come up short.
    NotificationCenter::defaultCenter().addObserver(&observer,
        QString::fromLatin1(kWindowLevelsShouldChangeNotification), &delegate,
        [&](const Notification &notification) {
            // Looks only at the first post. The start value is true, so the check below fails if
            // no post arrives at all.
            if (levels.isEmpty())
                visibleAtFirstPost = delegate.aboutWindow() != nullptr && delegate.aboutWindow()->isVisible();
            // A post without a level is recorded as -1, which matches none of the expected values.
            levels.append(notification.userInfo.value(QString::fromLatin1(kWindowLevelKey), -1).toInt());
        });

    delegate.openAboutMenu();
    auto *about = qobject_cast<TWAboutMenuWindowController *>(delegate.aboutWindow());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(levels, QList<int> { kNormalWindowLevel });
    EXPECT_FALSE(visibleAtFirstPost) << "the session windows go down before the about window shows";

    about->close();
    // Closing brings the levels back at once; the window's deletion, delivered below, is not
    // needed for it.
    EXPECT_EQ(levels, (QList<int> { kNormalWindowLevel, kStatusWindowLevel }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(delegate.aboutWindow(), nullptr) << "let go once closed";

    // A second opening makes a new window and posts the same pair again.
    delegate.openAboutMenu();
    ASSERT_NE(delegate.aboutWindow(), nullptr);
    delegate.aboutWindow()->close();
    EXPECT_EQ(levels,
        (QList<int> { kNormalWindowLevel, kStatusWindowLevel, kNormalWindowLevel, kStatusWindowLevel }));
}

TEST_F(StartUpTest, QuitAndReopenAskTheLoginWindow)
{
    // With no login window nobody objects to quitting, and there is nothing to bring back on
    // reopening.
    EXPECT_TRUE(delegate.applicationShouldTerminate());
    EXPECT_FALSE(delegate.applicationShouldHandleReopen(false));
    setUpEnvironment();
    delegate.didCheckForUpdate();
    // Makes the login window refuse; the delegate has to pass the refusal on.
    login()->m_mayQuit = false;
    EXPECT_FALSE(delegate.applicationShouldTerminate());
    // The login window says that it handles reopening, so the answer now follows the argument:
    // true gives false, and false gives true.
    EXPECT_FALSE(delegate.applicationShouldHandleReopen(true));
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
}

TEST(SplashScreen, ShowsTheVersionTextsOnBlueWithASpinner)
{
    BundleInfo::setInfoDictionaryForTesting(
        { { QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1.0") },
            { QStringLiteral("CFBundleVersion"), QStringLiteral("2105") } });
    {
        // The inner block destroys the splash before the bundle information is reset.
        TWSplashScreenWindowController splash;
        splash.show();
        ASSERT_NE(splash.model(), nullptr);
        EXPECT_EQ(splash.model()->bundleShortVersion(), QStringLiteral("Version 2.1.0"));
        // A missing entry comes out as this literal text and not as an empty string.
        EXPECT_EQ(splash.model()->humanReadableCopyright(), QStringLiteral("(null)"));
        EXPECT_EQ(splash.shortVersionText(), QStringLiteral("Version 2.1.0"));
        EXPECT_FALSE(splash.model()->isProgressIndicatorHidden());
        EXPECT_EQ(splash.rootView()->palette().color(QPalette::Window), QColor(0x00, 0x6c, 0xa7));
        EXPECT_TRUE(splash.progressIndicator()->isAnimating());
        splash.close();
        // Closing lets the model go and stops the spinner, while the window object itself lives on
        // to the end of the block and can still be asked.
        EXPECT_EQ(splash.model(), nullptr);
        EXPECT_FALSE(splash.progressIndicator()->isAnimating());
    }
    BundleInfo::reset();
}
