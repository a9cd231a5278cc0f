// A past session's polling model against the fake service on loopback: score settings and question
// history over REST, then the missing question pictures downloaded into a private image cache.
#include "CredentialedApi.h"

#include "TelemetryTestSupport.h"

#include "session/TWPollingSessionModel.h"

#include "frame/KeloCache.h"

#include "alerts/AlertPresenter.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "service/RestChangesInFlight.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The ids are compared as text further down. The question ids are in lower case because the order
// check lower-cases what the model returns, while the queries are checked against the text the
// identifier itself prints.
const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kSession = u"7d1e6a52-3b4c-4d5e-8f60-718293a4b5c6"_s;
// Named for the place the questions take once sorted by question number, not for their place in
// the reply, which lists kThird first.
const QString kFirst = u"10000000-0000-4000-8000-000000000001"_s;
const QString kSecond = u"10000000-0000-4000-8000-000000000002"_s;
const QString kThird = u"10000000-0000-4000-8000-000000000003"_s;
const QString kSettingsPath = u"/vantry/v1/scoring/settings/session"_s;
const QString kHistoryPath = u"/vantry/v4/question"_s;

// The picture is encoded in memory through a buffer that writes into the returned array. It has to
// be a real PNG, because the tests check that the model's adapters end up with decoded images.
QByteArray pngBytes(QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Ties a past-session model to the fake service and records, by name, six of the notifications it
// posts. A test scripts the replies, calls the model, runs waitUntil until the asynchronous work
// has settled, and then reads the model, m_posted and the requests the service recorded. Replies
// must be scripted before the call that asks for them.
class PollingSessionModelServiceTest : public FakeServiceTest {
protected:
    // The base class goes first because credentialedApi needs the running service. A failed ASSERT
    // here makes GoogleTest skip the test body, so the bodies can use m_model without checking it.
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_api = credentialedApi(service(), kUser, QDir(m_dir.path()));

        PastSessionV3Ptr past = PastSessionV3::pastSession();
        // This id ends up in the query of both GET requests, where the first test checks it.
        past->setIdentifier(VantryID::identifierFromString(kSession));
        m_model
            = std::make_unique<TWPollingSessionModel>(past, nullptr, KeloCourse::course(), QString(), m_api);
        // The observers are registered with this model's pointer as the object. A test that puts
        // another model into m_model should not count on m_posted for the new one.
        for (const char *name :
            { kPollingPastSessionInfoDidLoadNotification, kPollingPastSessionInfoDidFailToLoadNotification,
                kSessionScoreSettingsDidLoadNotification, kSessionScoreSettingsDidFailToLoadNotification,
                kUpdateResultsViewModelPropertyBindingsNotification,
                kUpdateQuestionImagesCollectionViewSelectionNotification })
            NotificationCenter::defaultCenter().addObserver(&m_listener, QString::fromLatin1(name),
                m_model.get(), [this](const Notification &n) { m_posted.append(n.name); });
    }

    // The model is destroyed before the base class takes its part down, so it never outlives the
    // service it talks to. The reset does no harm when SetUp stopped early and the pointer is
    // still null.
    void TearDown() override
    {
        m_model.reset();
        FakeServiceTest::TearDown();
    }

    // Counts exact name matches since the fixture was built or since a test last cleared m_posted.
    int posts(const char *name) const { return int(m_posted.count(QString::fromLatin1(name))); }

    // Three questions out of order: the first with a picture to fetch, the second with a picture
    // already cached, the third without an address.
    QByteArray history()
    {
        // The addresses come from the running service, so the reply has to be built inside a test
        // and cannot be a constant.
        const QString first = service().url(u"img/first.png"_s);
        const QString second = service().url(u"img/second.png"_s);
        // The question numbers arrive as 3, 1, 2, so a model that kept the reply's order would
        // fail the sorting check. The arg call with several strings fills the places in one pass,
        // so a percent sign inside an address is not taken for another place.
        return QStringLiteral(R"({"questions":[
            {"id":"%1","sessionId":"%4","questionNumber":3,"questionType":1},
            {"id":"%2","sessionId":"%4","questionNumber":1,"questionType":1,"imageURL":"%5"},
            {"id":"%3","sessionId":"%4","questionNumber":2,"questionType":3,"imageURL":"%6"}]})")
            .arg(kThird, kFirst, kSecond, kSession, first, second)
            .toUtf8();
    }

    // Declared before m_cacheHome, which takes its path while the members are being built. The
    // same directory is also handed to credentialedApi.
    QTemporaryDir m_dir;
    // Set during construction, before SetUp and the test body run, so the pictures a test saves go
    // to the temporary directory and not to the user's own cache.
    ScopedEnvironment m_cacheHome { "XDG_CACHE_HOME", QFile::encodeName(m_dir.path()) };
    // Points telemetry at the local machine for as long as the fixture lives.
    ScopedEnvironment m_telemetryHost { "KELO_TELEMETRY_HOST", "127.0.0.1:9" };
    std::shared_ptr<FacilitatorCredentialedRestApi> m_api;
    std::unique_ptr<TWPollingSessionModel> m_model;
    QObject m_listener;
    QStringList m_posted;
};

} // namespace

// Follows a whole load: two requests go out together, their answers bring the load notifications,
// and then the one missing picture is fetched, which ends in the picture notification.
TEST_F(PollingSessionModelServiceTest, PastSessionLoadsSettingsAndSortedHistoryAndFetchesMissingPictures)
{
    // Saved before the load, so that the second question's picture is found in the cache although
    // its reply carries an address.
    KeloCache::saveImageToCache(
        QImage::fromData(pngBytes(Qt::blue)), *VantryID::identifierFromString(kSecond));
    service().script(u"GET"_s, kSettingsPath, FakeReply::json(200, R"({"pointsResponding":0.5})"));
    service().script(u"GET"_s, kHistoryPath, FakeReply::json(200, history()));
    service().script(u"GET"_s, u"/img/first.png"_s, FakeReply::text(200, pngBytes(Qt::red), u"image/png"_s));

    m_model->loadPastSessionInfo();
    // Checked before the event loop runs again, so both requests must be counted as soon as
    // loadPastSessionInfo returns.
    EXPECT_EQ(m_model->networkActivityCount(), 2);
    EXPECT_TRUE(m_model->isSessionScoreSettingsLoading());
    // The picture notification is the last step of the load. Waiting for it lets the exact counts
    // below be read once everything has come in.
    ASSERT_TRUE(
        waitUntil([&] { return posts(kUpdateQuestionImagesCollectionViewSelectionNotification) == 1; }));

    EXPECT_EQ(posts(kPollingPastSessionInfoDidLoadNotification), 1);
    EXPECT_EQ(posts(kSessionScoreSettingsDidLoadNotification), 1);
    EXPECT_EQ(posts(kPollingPastSessionInfoDidFailToLoadNotification), 0);
    EXPECT_EQ(m_model->networkActivityCount(), 0);
    EXPECT_FALSE(m_model->isSessionScoreSettingsLoading());
    // 0.5 is exact in binary, so comparing doubles for equality holds here.
    EXPECT_EQ(m_model->scoreSettings()->pointsResponding().toDouble(), 0.5);

    // The printed identifier may differ from the constants in letter case, so it is lower-cased
    // before the comparison.
    QStringList order;
    for (const KeloQuestionV5Ptr &q : m_model->sortedQuestions())
        order.append(q->identifier()->description().toLower());
    EXPECT_EQ(order, (QStringList { kFirst, kSecond, kThird }));
    // Stops the test on a wrong size, since the lines below index the list without a check.
    ASSERT_EQ(m_model->sortedResultsAdapters().size(), 3u);
    EXPECT_FALSE(m_model->sortedResultsAdapters()[0]->image().isNull()) << "the fetched picture";
    EXPECT_FALSE(m_model->sortedResultsAdapters()[0]->thumbnailImage().isNull());
    EXPECT_FALSE(m_model->sortedResultsAdapters()[1]->image().isNull()) << "the cached picture";
    // The third question has neither an address nor a cached picture, so an empty image is the
    // right result and not a failed load.
    EXPECT_TRUE(m_model->sortedResultsAdapters()[2]->image().isNull());

    EXPECT_EQ(service().requests(u"GET"_s, u"/img/first.png"_s).size(), 1);
    EXPECT_TRUE(service().requests(u"GET"_s, u"/img/second.png"_s).isEmpty()) << "cached already";
    const QList<RecordedRequest> historyRequests = service().requests(u"GET"_s, kHistoryPath);
    // Must stop the test when there is no request, because front() on an empty list is undefined.
    ASSERT_EQ(historyRequests.size(), 1);
    // The history request names the session as sessionId, the settings request below as id.
    EXPECT_EQ(historyRequests.front().query,
        u"sessionId="_s + VantryID::identifierFromString(kSession)->description());
    EXPECT_EQ(service().requests(u"GET"_s, kSettingsPath).front().query,
        u"id="_s + VantryID::identifierFromString(kSession)->description());
}

// The history is answered at once and the settings 300 ms later. The load notification has to wait
// for both, or its observers would read default scores.
TEST_F(PollingSessionModelServiceTest, SettingsThatArriveAfterTheHistoryAreInWhenTheWindowsOpen)
{
    service().script(u"GET"_s, kSettingsPath,
        FakeReply::json(200, R"({"pointsResponding":0.5,"pointsCorrectResponse":4})").after(300ms));
    service().script(u"GET"_s, kHistoryPath, FakeReply::json(200, history()));
    // The wildcard covers both pictures, because nothing is put in the cache beforehand in this
    // test.
    service().script(u"GET"_s, u"/img/*"_s, FakeReply::text(200, pngBytes(Qt::red), u"image/png"_s));
    // Starts at -1, a value neither the reply (0.5 and 4) nor the default of 0 can give, so an
    // observer that never ran shows up as a failure.
    double respondingAtOpen = -1;
    double correctAtOpen = -1;
    // Reads the scores inside the notification. Reading them after the wait could hide settings
    // that arrived a moment too late.
    NotificationCenter::defaultCenter().addObserver(&m_listener,
        QString::fromLatin1(kPollingPastSessionInfoDidLoadNotification), m_model.get(),
        [&](const Notification &) {
            respondingAtOpen = m_model->scoreSettings()->pointsResponding().toDouble();
            correctAtOpen = m_model->scoreSettings()->pointsCorrectResponse().toDouble();
        });
    m_model->loadPastSessionInfo();
    ASSERT_TRUE(waitUntil([&] { return posts(kPollingPastSessionInfoDidLoadNotification) == 1; }));
    EXPECT_EQ(respondingAtOpen, 0.5);
    EXPECT_EQ(correctAtOpen, 4.0);
}

// The history succeeds and the settings fail. The load as a whole then counts as failed, although
// the questions that did arrive are kept.
TEST_F(PollingSessionModelServiceTest, ScoreSettingsFailurePostsOnlyTheFailuresAndFetchesNoPicture)
{
    service().script(u"GET"_s, kSettingsPath, FakeReply::json(500, R"({"error":"no"})"));
    service().script(u"GET"_s, kHistoryPath, FakeReply::json(200, history()));

    m_model->loadPastSessionInfo();
    // The load notification never comes in this case, so the wait is for the activity count to
    // fall back to 0.
    ASSERT_TRUE(waitUntil([&] { return m_model->networkActivityCount() == 0; }));

    EXPECT_EQ(posts(kSessionScoreSettingsDidFailToLoadNotification), 1);
    EXPECT_EQ(posts(kPollingPastSessionInfoDidFailToLoadNotification), 1);
    EXPECT_EQ(posts(kPollingPastSessionInfoDidLoadNotification), 0);
    EXPECT_EQ(posts(kSessionScoreSettingsDidLoadNotification), 0);
    EXPECT_FALSE(m_model->isSessionScoreSettingsLoaded());
    EXPECT_TRUE(m_model->isQuestionHistoryLoaded());
    EXPECT_EQ(m_model->sortedQuestions().size(), 3u);
    EXPECT_EQ(m_model->scoreSettings()->pointsResponding().toDouble(), 0.0) << "the defaults stay";
    // The first question has an address and no cached picture, so it would have been asked for had
    // the load succeeded.
    EXPECT_TRUE(service().requests(u"GET"_s, u"/img/first.png"_s).isEmpty());
}

// Loads the history twice, first with success and then with a dropped connection, to show that a
// failed reload leaves the earlier questions alone.
TEST_F(PollingSessionModelServiceTest, HistoryFailureKeepsTheQuestionsAndEndsTheActivity)
{
    service().script(u"GET"_s, kHistoryPath, FakeReply::json(200, history()));
    m_model->loadQuestionHistory();
    ASSERT_TRUE(waitUntil([&] { return m_model->isQuestionHistoryLoaded(); }));
    // Scripting the same path again replaces the earlier reply for the next request.
    service().script(u"GET"_s, kHistoryPath, FakeReply::dropped());
    // Forgets what the first load posted, so that the exact list below covers the second load
    // alone.
    m_posted.clear();

    m_model->loadQuestionHistory();
    ASSERT_TRUE(waitUntil([&] { return m_model->networkActivityCount() == 0; }));
    // Compares the whole list, so a load notification posted beside the failure would be caught
    // too.
    EXPECT_EQ(
        m_posted, QStringList { QString::fromLatin1(kPollingPastSessionInfoDidFailToLoadNotification) });
    EXPECT_EQ(m_model->sortedQuestions().size(), 3u);
}

TEST_F(PollingSessionModelServiceTest, ASecondClickBeforeTheFirstIsAnsweredChoosesTheOppositeOfTheFirst)
{
    // Off at first; On, then Off while the service is slow to answer On: the store ends Off, and the
    // button shows each choice as it is made.
    for (const bool screenshots : { false, true }) {
        SCOPED_TRACE(screenshots ? "screenshots" : "results");
        const QString path = screenshots ? u"/vantry/v1/session/setQuestionScreenshotVisibility/*"_s
                                         : u"/vantry/v1/session/setCombinedResultsVisibility/*"_s;
        // The delay keeps the first change unanswered while the second toggle is made.
        service().script(u"POST"_s, path, FakeReply::json(200, R"({"ok":true})").after(300ms));
        const auto toggle = [&] {
            if (screenshots)
                m_model->toggleSessionQuestionScreenshotsViewable();
            else
                m_model->toggleSessionResultsViewable();
        };
        // No events are handled between the two toggles, so the shown state must change on the
        // click itself and the second toggle must start from the shown On, not from the stored
        // Off.
        toggle();
        EXPECT_TRUE(m_model->isSessionVisibilityShown(screenshots));
        toggle();
        EXPECT_FALSE(m_model->isSessionVisibilityShown(screenshots));
        // Waits until no change is left in flight, which takes in the second request as well as
        // the first.
        ASSERT_TRUE(waitUntil([&] { return RestChangesInFlight::count() == 0; }));
        // The service still holds the requests of the earlier pass of the loop, so they are
        // filtered by path. chopped(1) drops the star and leaves the prefix to match.
        QStringList sent;
        for (const RecordedRequest &request : service().requests())
            if (request.path.startsWith(path.chopped(1)))
                sent.append(request.query);
        // Checks number and order at once: On must be sent before Off, or the service could end up
        // On.
        EXPECT_EQ(sent.join(u' '), u"viewable=true viewable=false"_s);
        const PastSessionV3Ptr past = m_model->pastSession();
        EXPECT_FALSE(screenshots ? past->questionScreenshotsViewable() : past->resultsViewable());
        EXPECT_FALSE(m_model->isSessionVisibilityShown(screenshots));
    }
}

TEST_F(PollingSessionModelServiceTest, ARefusedVisibilityChangeShowsWhatTheServiceHoldsAgain)
{
    // Off at first; On refused: the button shows On while it is out, Off again once refused, and the window
    // is told both times.
    ScriptedAlertPresenter alerts;
    // Declared after the presenter it points to, so it is destroyed first.
    const ScopedCurrent<AlertPresenter> alertsInPlace(&alerts);
    for (const bool screenshots : { false, true }) {
        SCOPED_TRACE(screenshots ? "screenshots" : "results");
        const QString path = screenshots ? u"/vantry/v1/session/setQuestionScreenshotVisibility/*"_s
                                         : u"/vantry/v1/session/setCombinedResultsVisibility/*"_s;
        service().script(u"POST"_s, path, FakeReply::json(500, R"({"message":"no"})"));
        // Cleared in both passes, so the counts of 1 after the click and 2 after the refusal hold
        // for results and screenshots alike.
        m_posted.clear();
        if (screenshots)
            m_model->toggleSessionQuestionScreenshotsViewable();
        else
            m_model->toggleSessionResultsViewable();
        EXPECT_TRUE(m_model->isSessionVisibilityShown(screenshots));
        EXPECT_EQ(posts(kUpdateResultsViewModelPropertyBindingsNotification), 1) << "the click is shown";
        ASSERT_TRUE(waitUntil([&] { return RestChangesInFlight::count() == 0; }));
        EXPECT_FALSE(m_model->isSessionVisibilityShown(screenshots));
        EXPECT_EQ(posts(kUpdateResultsViewModelPropertyBindingsNotification), 2) << "the refusal is shown";
        // The presenter lives across the loop, so its count adds up: 1 after the results, 2 after
        // the screenshots.
        EXPECT_EQ(alerts.alerts().size(), screenshots ? 2 : 1);
    }
}

TEST_F(PollingSessionModelServiceTest, TwoChangesRefusedTogetherAreToldOnce)
{
    // On, then Off while On is out; the service refuses Off, the answer both complete with: one failure,
    // told once.
    ScriptedAlertPresenter alerts;
    const ScopedCurrent<AlertPresenter> alertsInPlace(&alerts);
    const QString path = u"/vantry/v1/session/setCombinedResultsVisibility/*"_s;
    // The replies are used in order. The first, for On, is held back 300 ms so that the second
    // toggle comes while it is out; the second answers Off.
    service().script(u"POST"_s, path,
        QList<FakeReply> { FakeReply::json(500, R"({"message":"no"})").after(300ms),
            FakeReply::json(500, R"({"message":"no"})") });
    m_model->toggleSessionResultsViewable();
    m_model->toggleSessionResultsViewable();
    ASSERT_TRUE(waitUntil([&] { return RestChangesInFlight::count() == 0; }));
    EXPECT_EQ(alerts.alerts().size(), 1);
    // The argument false asks about the results, true about the question screenshots.
    EXPECT_FALSE(m_model->isSessionVisibilityShown(false));
}

TEST_F(PollingSessionModelServiceTest, AfterARefusalTheVisibilityShownIsReadBackFromTheService)
{
    // On, then Off while On is out: the service carries On out and refuses Off, the answer both complete
    // with. The students see the results: the window reads that back and shows On, not the Off confirmed
    // before.
    ScriptedAlertPresenter alerts;
    const ScopedCurrent<AlertPresenter> alertsInPlace(&alerts);
    const QString course = u"20000000-0000-4000-8000-000000000002"_s;
    KeloCoursePtr inCourse = KeloCourse::course();
    // The read-back goes through the course's session history, so this test needs a course with an
    // identifier, which the fixture's own model is not given.
    inCourse->setIdentifier(course);
    PastSessionV3Ptr past = PastSessionV3::pastSession();
    past->setIdentifier(VantryID::identifierFromString(kSession));
    // Replaces the fixture's model. The test keeps its own pointer to the past session, so it can
    // check the stored value at the end.
    m_model = std::make_unique<TWPollingSessionModel>(past, nullptr, inCourse, QString(), m_api);
    const QString path = u"/vantry/v1/session/setCombinedResultsVisibility/*"_s;
    service().script(u"POST"_s, path,
        QList<FakeReply> { FakeReply::json(200, R"({"ok":true})").after(300ms),
            FakeReply::json(500, R"({"message":"no"})") });
    // The reply lists the same session id with resultsViewable true, which is how the service
    // stands after accepting On and refusing Off.
    service().script(u"GET"_s, u"/vantry/v3/course/session/history"_s,
        FakeReply::json(200,
            QStringLiteral(R"({"sessions":[{"id":"%1","sessionName":"Week 1","resultsViewable":true}]})")
                .arg(kSession)
                .toUtf8()));
    m_model->toggleSessionResultsViewable();
    m_model->toggleSessionResultsViewable();
    ASSERT_TRUE(waitUntil([&] { return RestChangesInFlight::count() == 0; }));
    EXPECT_EQ(alerts.alerts().size(), 1);
    // Needs a wait of its own, because the read-back is a separate GET that may still be out when
    // the last change has completed.
    ASSERT_TRUE(waitUntil([&] { return m_model->isSessionVisibilityShown(false); }))
        << "the window says students cannot see what the service shows them";
    EXPECT_TRUE(past->resultsViewable());
    // Two toggles and one refusal lead to a single read-back.
    EXPECT_EQ(service().requests(u"GET"_s, u"/vantry/v3/course/session/history"_s).size(), 1);
}
