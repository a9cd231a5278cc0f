// The course toolbar strip: its exclusive buttons, and the gradebook launch against the fake service on
// loopback (a new token for every launch, the address it opens, the alert on every way it can fail).
#include "FakeService.h"

#include "dashboard/TWDashboardToolbarViewController.h"

#include "frame/TWDependencyResolver.h"
#include "widgets/TWAlertWindowController.h"

#include "doubles/RecordingUrlOpener.h"
#include "notifications/NotificationCenter.h"
#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "service/RestChangesInFlight.h"
#include "service/RestRequestService.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The user id is fixed, while SetUp draws a random secret for it and registers the pair with the
// fake service.
const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kTokenPath = u"/vantry/v1/account/autologintoken"_s;
// Ends in "#/", so the launch path follows it directly, as in "#/launch/9a0b1c2d-...".
const QString kWeb = u"https://instructor.example.invalid/#/"_s;

// What the toolbar and its model post, by name.
class Posted {
public:
    // Records posts of the given names from any sender, in the order they are posted. The null
    // object leaves the sender open, which lets tests check who posted.
    explicit Posted(const QList<const char *> &names)
    {
        for (const char *name : names)
            NotificationCenter::defaultCenter().addObserver(&m_listener, QString::fromLatin1(name), nullptr,
                [this](const Notification &n) { m_posted.append(n); });
    }
    // The callbacks hold this, so they must be unregistered before the members go. One call is
    // enough because all names were registered under the same listener.
    ~Posted() { NotificationCenter::defaultCenter().removeObserver(&m_listener); }
    QStringList names() const
    {
        QStringList result;
        for (const Notification &n : m_posted)
            result.append(n.name);
        return result;
    }
    const QList<Notification> &all() const { return m_posted; }
    void clear() { m_posted.clear(); }

private:
    QObject m_listener;
    QList<Notification> m_posted;
};

// Compares two views of the same state, the model's integers and the buttons' checked flags, so
// that neither can drift from the other.
TEST(DashboardToolbarTest, TheThreeButtonsAreExclusiveAndAPressOfTheOneOnPostsAgain)
{
    TWDependencyResolver resolver;
    TWDashboardToolbarViewController toolbar(nullptr, resolver);
    Posted posted({ kCourseToolbarCourseButtonPressedNotification,
        kCourseToolbarSessionHistoryButtonPressedNotification,
        kCourseToolbarRosterButtonPressedNotification });
    const auto states = [&] {
        return QList<int> { toolbar.model()->courseButtonState(),
            toolbar.model()->sessionHistoryButtonState(), toolbar.model()->rosterButtonState() };
    };
    const auto checked = [&] {
        return QList<bool> { toolbar.courseButton()->isChecked(), toolbar.sessionHistoryButton()->isChecked(),
            toolbar.rosterButton()->isChecked() };
    };
    // "Course" is on from the start, even with a null dashboard model.
    EXPECT_EQ(states(), (QList<int> { 1, 0, 0 }));

    toolbar.sessionHistoryButton()->click();
    toolbar.rosterButton()->click();
    EXPECT_EQ(states(), (QList<int> { 0, 0, 1 }));
    EXPECT_EQ(checked(), (QList<bool> { false, false, true }));
    // Pressing the button that is already on must not switch it off, but it still posts: three
    // clicks in this test give three names, the roster's twice.
    toolbar.rosterButton()->click();
    EXPECT_EQ(checked(), (QList<bool> { false, false, true }));
    EXPECT_EQ(posted.names(),
        QStringList({ u"courseToolbarSessionHistoryButtonPressed"_s, u"courseToolbarRosterButtonPressed"_s,
            u"courseToolbarRosterButtonPressed"_s }));
    EXPECT_EQ(posted.all().last().object, toolbar.rosterButton());
    EXPECT_TRUE(posted.all().last().userInfo.isEmpty());

    // Turning one off touches nothing else; the dashboard turns "Course" on with its view mode.
    toolbar.model()->setRosterButtonState(0);
    EXPECT_EQ(states(), (QList<int> { 0, 0, 0 }));
    toolbar.updateCourseButtonState(1);
    EXPECT_EQ(checked(), (QList<bool> { true, false, false }));
}

// A mouse click on the gradebook label launches nothing by itself here. It posts a request whose
// sender is the toolbar controller, not the label.
TEST(DashboardToolbarTest, TheGradebookLinkAsksTheDashboardForCredentials)
{
    TWDependencyResolver resolver;
    TWDashboardToolbarViewController toolbar(nullptr, resolver);
    Posted posted({ kAskDashboardForCredentialsNotification });
    toolbar.rootView()->show();
    QTest::mouseClick(toolbar.launchGradebookLabel(), Qt::LeftButton);
    ASSERT_EQ(posted.all().size(), 1);
    EXPECT_EQ(posted.all()[0].object, &toolbar);
}

// Runs launches against the fake service with a signed-in user, two active courses and one
// archived course. The URL opener is replaced by a recorder, so no browser starts and the
// addresses can be compared.
class GradebookLaunchTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        auto credentials = VantryCredentials::vantryCredentialsWithUserID(
            *VantryID::identifierFromString(kUser), VantryID::randomVantryID());
        // The service gets the same id and secret that the resolver signs with; otherwise
        // signatureValid() could not hold for the recorded requests.
        service().addUser(credentials->userID().description(), credentials->secKey().description());
        m_resolver.initWithKeloServicesWithCurrentServer(service().baseUrl(), service().url(u"search/"_s),
            service().url(u"lti/"_s), kWeb, m_dir.filePath(u"keloAccount.credentials.test"_s), std::nullopt);
        // Comes after the resolver has its server addresses, and before any test launches, since a
        // launch without credentials sends no request.
        m_resolver.startCredentialsServiceWithCredentials(credentials);
        // The course ids are in capitals or mixed case on purpose, so that the lower-casing shows
        // in the address. Index 1 selects "AB-Second-COURSE", expected as "ab-second-course".
        m_dashboard.setActiveCourses(
            { JsonDict::create({ { u"id"_s, u"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"_s } }),
                JsonDict::create({ { u"id"_s, u"AB-Second-COURSE"_s } }) });
        m_dashboard.setArchivedCourses({ JsonDict::create({ { u"id"_s, u"Archived-ONE"_s } }) });
        m_dashboard.setIsActiveCourseSelected(true);
        m_dashboard.setSelectedCourseIndex(1);
    }
    void TearDown() override
    {
        // A test may end with the application-modal alert still open. It is closed here while the
        // toolbar that holds it is still alive.
        if (TWAlertWindowController *alert = m_toolbar.model()->alertWindowController())
            alert->window()->close();
        FakeServiceTest::TearDown();
    }

    void scriptToken(const QByteArray &token)
    {
        // The token goes between two raw literals, giving {"token":"9A0B..."}. One call serves
        // several launches: the first test launches three times on it.
        service().script(u"POST"_s, kTokenPath, FakeReply::json(200, R"({"token":")" + token + R"("})"));
    }
    // Launches and waits for the reply's handling (the spinner going away).
    void launch()
    {
        // The observer is in place before the load starts, so the hide post cannot be missed. A
        // failed wait returns from this helper alone; the calling test goes on to its own checks.
        Posted hidden({ kHideDashboardProgressIndicatorNotification });
        m_toolbar.loadAutologinToken();
        ASSERT_TRUE(waitUntil([&] { return !hidden.all().isEmpty(); }));
    }

    QTemporaryDir m_dir;
    // Declaration order matters from here: the toolbar is built from the resolver and the
    // dashboard's address, so both come before it and outlive it. The recorder likewise precedes
    // the scope that installs it.
    TWDependencyResolver m_resolver;
    TWDashboardModel m_dashboard;
    TWDashboardToolbarViewController m_toolbar { &m_dashboard, m_resolver };
    RecordingUrlOpener m_opener;
    ScopedCurrent<UrlOpener> m_scopedOpener { &m_opener };
};

} // namespace

// Two launches must make two requests, which shows that a token is fetched each time and not kept
// from the first launch.
TEST_F(GradebookLaunchTest, OpensTheGradebookWithANewLowerCasedTokenForEveryLaunch)
{
    Posted posted({ kShowDashboardProgressIndicatorNotification, kHideDashboardProgressIndicatorNotification,
        kDashboardControlsShouldBeEnabledNotification });
    scriptToken("9A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D");
    launch();
    launch();

    const QList<RecordedRequest> requests = service().requests(u"POST"_s, kTokenPath);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].signatureValid()) << qPrintable(requests[0].signature);
    // The address is the web base, "launch/", the token in lower case, then
    // "?=gradebook&courseId=" and the course id in lower case.
    const QString expected
        = u"https://instructor.example.invalid/#/launch/9a0b1c2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d"
          u"?=gradebook&courseId=ab-second-course"_s;
    ASSERT_EQ(m_opener.urls().size(), 2);
    EXPECT_EQ(m_opener.urls()[0].toString(), expected);
    EXPECT_EQ(m_opener.urls()[1].toString(), expected);
    // The enable notification is observed too but missing from this list: a launch that succeeds
    // shows and hides the spinner without posting it.
    EXPECT_EQ(posted.names(),
        QStringList({ u"showDashboardProgressIndicator"_s, u"hideDashboardProgressIndicator"_s,
            u"showDashboardProgressIndicator"_s, u"hideDashboardProgressIndicator"_s }));
    EXPECT_EQ(posted.all()[0].object, m_toolbar.model());

    // The archived list's selection names the course when the archive is selected.
    m_dashboard.setIsActiveCourseSelected(false);
    m_dashboard.setIsArchivedCourseSelected(true);
    // The same index now counts in the archived list, so 0 means "Archived-ONE" and not the first
    // active course.
    m_dashboard.setSelectedCourseIndex(0);
    launch();
    ASSERT_EQ(m_opener.urls().size(), 3);
    EXPECT_TRUE(m_opener.urls()[2].toString().endsWith(u"?=gradebook&courseId=archived-one"_s));
}

// The controls go off when the alert appears and come back on when its button is pressed, so the
// two posts must arrive in that order.
TEST_F(GradebookLaunchTest, ATokenFailureShowsTheAlertAndKeepsControlsDisabledUntilOk)
{
    Posted controls({ kDashboardControlsShouldBeEnabledNotification });
    service().script(u"POST"_s, kTokenPath, FakeReply::json(500, R"({"error":"down"})"));
    launch();

    EXPECT_TRUE(m_opener.urls().isEmpty());
    TWAlertWindowController *alert = m_toolbar.model()->alertWindowController();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->window()->isVisible());
    EXPECT_EQ(alert->window()->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(alert->model()->titleString(), u"Unable to launch Gradebook"_s);
    EXPECT_EQ(alert->model()->hyperlinkString(), u"KELO Dedezeraz"_s);
    EXPECT_EQ(alert->model()->messageAfterHyperlinkString(), u"online."_s);
    ASSERT_EQ(controls.all().size(), 1);
    EXPECT_EQ(controls.all()[0].userInfo, QVariantMap({ { u"enabled"_s, false } }));

    // Pressing the button makes the model let go of the alert, so the window is watched through a
    // QPointer. The raw alert pointer is not used after the click.
    QPointer<QDialog> window = alert->window();
    alert->defaultButton()->click();
    EXPECT_EQ(m_toolbar.model()->alertWindowController(), nullptr);
    EXPECT_TRUE(window == nullptr || !window->isVisible());
    ASSERT_EQ(controls.all().size(), 2);
    EXPECT_EQ(controls.all()[1].userInfo, QVariantMap({ { u"enabled"_s, true } }));
}

// Without a course to name, or without a token, there is no address: nothing opens and the alert says so.
TEST_F(GradebookLaunchTest, NoSelectedCourseOrNoTokenOpensNothingAndShowsTheAlert)
{
    // Each case has a single cause of failure: the first two have a good token and no usable
    // index, the last two a good index and no usable token.
    struct Case {
        const char *name;
        int selectedIndex;
        QByteArray reply;
    };
    // With two active courses the valid indexes are 0 and 1, so 2 is the first one past the end.
    const QList<Case> cases { { "no selection", -1, R"({"token":"9A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D"})" },
        { "index past the list", 2, R"({"token":"9A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D"})" },
        { "no token", 0, R"({})" }, { "malformed token", 0, R"({"token":"not-an-id"})" } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round, so the count of two below covers this case alone: controls off
        // with the alert, on again after its button.
        Posted controls({ kDashboardControlsShouldBeEnabledNotification });
        m_dashboard.setSelectedCourseIndex(c.selectedIndex);
        service().script(u"POST"_s, kTokenPath, FakeReply::json(200, c.reply));
        launch();
        EXPECT_TRUE(m_opener.urls().isEmpty());
        ASSERT_NE(m_toolbar.model()->alertWindowController(), nullptr);
        // Dismisses the alert so that the next round starts without one and cannot pass on a
        // leftover.
        m_toolbar.model()->alertWindowController()->defaultButton()->click();
        EXPECT_EQ(controls.names().size(), 2);
    }
}

// With no credentials the failure is known at once, so the alert is checked right after the call,
// with no wait for a reply.
TEST_F(GradebookLaunchTest, SignedOutTheLaunchShowsTheAlertWithoutARequest)
{
    m_resolver.endCredentialsService();
    m_toolbar.loadAutologinToken();
    EXPECT_NE(m_toolbar.model()->alertWindowController(), nullptr);
    EXPECT_TRUE(service().requests(u"POST"_s, kTokenPath).isEmpty());
}

// A reply that arrives after the toolbar is gone does nothing.
TEST_F(GradebookLaunchTest, AReplyAfterTheToolbarIsGoneIsDropped)
{
    scriptToken("9A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D");
    {
        // A toolbar of its own, since the fixture's lives until the test ends. It shares the
        // fixture's dashboard and resolver, which outlive it, so the toolbar alone is gone when
        // the reply comes.
        TWDashboardToolbarViewController toolbar(&m_dashboard, m_resolver);
        toolbar.loadAutologinToken();
    }
    // The reply's own handling runs as its request completes (a change stays in flight until then); wait for
    // that, then let anything it queued run, so that an opened address would be seen.
    ASSERT_TRUE(waitUntil([&] { return !service().requests(u"POST"_s, kTokenPath).isEmpty(); }));
    // Checked after the request has been seen, so that a count of zero means the request finished
    // and not that it had yet to start.
    ASSERT_TRUE(waitUntil([&] { return RestChangesInFlight::count() == 0; }));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_opener.urls().isEmpty());
}
