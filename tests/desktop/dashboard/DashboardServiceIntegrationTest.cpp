// The dashboard's data against the fake service on loopback: the course list reply becomes course
// dictionaries, and the model's own requests (user settings, unarchiving) end as the window expects.
#include "CredentialedApi.h"

#include "dashboard/CourseDictionary.h"
#include "dashboard/TWDashboardModel.h"

#include "SignalCount.h"

#include "core/VantryJSON.h"
#include "notifications/NotificationCenter.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kCourse = u"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"_s;

// Gives the tests an API object with credentials for kUser, talking to the fake service and
// keeping its files in a temporary directory. Tests about unarchiving also use the listener, which
// collects the model's notifications in m_posted.
class DashboardServiceTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_api = credentialedApi(service(), kUser, QDir(m_dir.path()));
    }

    // The model with one archived course selected, and what it posts about unarchiving.
    void selectArchivedCourse(TWDashboardModel &model, const QString &id)
    {
        // The date is 0 and the course still counts as archived, as the Chemistry record in the
        // course dictionary test shows.
        model.setArchivedCourses({ JsonDict::create({ { u"id"_s, id }, { u"dateArchived"_s, 0 } }) });
        model.setIsActiveCourseSelected(false);
        model.setIsArchivedCourseSelected(true);
        // The index counts within the list that the two flags above choose. Here that is the
        // archived list with one course, so 0 is its single valid value.
        model.setSelectedCourseIndex(0);
        // Registered for this model as the sender, so another model's notifications do not reach
        // m_posted through these observers.
        for (const char *name :
            { kUnarchiveCourseDidSucceedNotification, kUnarchiveCourseDidFailNotification })
            NotificationCenter::defaultCenter().addObserver(&m_listener, QString::fromLatin1(name), &model,
                [this](const Notification &n) { m_posted.append(n); });
    }

    // Declared before m_api, so the fixture gives up its hold on the API before the directory is
    // removed.
    QTemporaryDir m_dir;
    std::shared_ptr<FacilitatorCredentialedRestApi> m_api;
    QObject m_listener;
    QList<Notification> m_posted;
};

} // namespace

TEST_F(DashboardServiceTest, CourseRecordsFromTheServiceBecomeCourseDictionaries)
{
    service().script(u"GET"_s, u"/vantry/v7/account/course/"_s, FakeReply::json(200, R"({"courses":[
        {"id":"c-1","name":"Physics","courseId":"PHY101","term":"Fall","institutionId":"i-1",
         "institutionName":"Uni","startDate":1700000000999,"endDate":-1500,
         "meetingTimes":[1700000003000,1600000000500],"roster":[{"id":"s"}],"userId":"u",
         "settings":{"pollingTimerType":1},"qdrGatewayData":{"lms":"canvas"},
         "scoreSettings":{"pointsResponding":0.5,"participantDropSelection":3.7},"quizSettings":{}},
        {"id":"c-2","name":"Chemistry","dateArchived":0,"institutionName":null}
    ]})"));
    RestResult reply;
    bool done = false;
    m_api->allCoursesCreatedWithUserID(kUser, [&](const RestResult &result, const VantryError &error) {
        EXPECT_FALSE(error);
        reply = result;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // A reply that is no dictionary, or that has no course list, ends as a null pointer here and
    // fails the assertion below instead of being dereferenced.
    const JsonListPtr records
        = reply.dictionary() ? reply.dictionary()->value(u"courses"_s).toList() : nullptr;
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2);

    const JsonDictPtr physics
        = CourseDictionary::formatCourseInfoFromDictionary(records->at(0).toDictionary());
    // Milliseconds become whole seconds by cutting towards zero: 1700000000999 gives 1700000000,
    // and -1500 gives -1, not -2. The roster and userId keys are dropped. The drop selection 3.7
    // becomes 3, pointsResponding keeps its 0.5, and the two score settings that were not sent are
    // filled in as 1.0. The empty quizSettings gets 0.0 points per question.
    EXPECT_EQ(
        JsonValue(physics), VantryJSON::loadFromJSON(R"({"id":"c-1","name":"Physics","courseId":"PHY101",
        "term":"Fall","institutionId":"i-1","institutionName":"Uni","startDate":1700000000,"endDate":-1,
        "meetingTimes":[1700000003,1600000000],"settings":{"pollingTimerType":1},
        "qdrGatewayData":{"lms":"canvas"},
        "scoreSettings":{"participantEarnPoints":1.0,"participantDropSelection":3,"pointsCorrectResponse":1.0,
                         "pointsResponding":0.5},
        "quizSettings":{"defaultPointsPerQuestion":0.0}})"))
        << qPrintable(VantryJSON::toJSON(physics));
    EXPECT_FALSE(CourseDictionary::getIsCourseArchived(physics));

    // A null counts as an absent key.
    const JsonDictPtr chemistry
        = CourseDictionary::formatCourseInfoFromDictionary(records->at(1).toDictionary());
    // Having dateArchived is what counts, not its value: 0 still means archived.
    EXPECT_TRUE(CourseDictionary::getIsCourseArchived(chemistry));
    EXPECT_FALSE(chemistry->contains(u"institutionName"_s));
    // Chemistry has no quizSettings at all and gets 1.0, whereas the empty quizSettings of Physics
    // gave 0.0. The two cases must stay apart.
    EXPECT_EQ(
        chemistry->value(u"quizSettings"_s).toDictionary()->value(u"defaultPointsPerQuestion"_s).toDouble(),
        1.0);
}

TEST_F(DashboardServiceTest, UserSettingsAreTakenOnSuccessAndKeptOnFailure)
{
    const QString path = u"/vantry/v1/settings/user/allUserSettings"_s;
    TWDashboardModel model;
    service().script(u"GET"_s, path, FakeReply::json(500, R"({"error":"down"})"));
    model.getUserSettings(*m_api);
    ASSERT_TRUE(waitUntil([&] { return !service().requests(u"GET"_s, path).isEmpty(); }));
    const KeloAllUserSettingsV1Ptr defaults = model.allUserSettings();
    SignalCount changed(&model, &TWDashboardModel::allUserSettingsChanged);
    // The condition is never true, so this just runs the event loop for 200 ms. It gives the
    // failed reply time to arrive before the test claims that nothing changed.
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(model.allUserSettings(), defaults);

    // Replaces the 500 scripted for the same path, so the second call on the same model succeeds.
    service().script(
        u"GET"_s, path, FakeReply::json(200, R"({"allUserSettings":{"resultsWarningMessageHidden":true}})"));
    model.getUserSettings(*m_api);
    ASSERT_TRUE(waitUntil([&] { return changed.size() == 1; }));
    EXPECT_TRUE(model.allUserSettings()->resultsWarningMessageHidden());
}

TEST_F(DashboardServiceTest, AnUnarchivedCoursesRecordIsPostedWithTheBusyCounterBackAtZero)
{
    // Unarchiving takes two requests: the PUT, then a GET that reads the course back. The
    // notification carries what the GET returned, so both need a script.
    service().script(
        u"PUT"_s, u"/vantry/v7/account/course/unarchive/"_s + kCourse, FakeReply::json(200, "{}"));
    service().script(u"GET"_s, u"/vantry/v4/course/info"_s,
        FakeReply::json(200, R"({"id":")" + kCourse.toLatin1() + R"(","startDate":1700000000500})"));
    TWDashboardModel model;
    selectArchivedCourse(model, kCourse);
    QList<int> counts;
    QObject::connect(&model, &TWDashboardModel::networkTaskCountChanged, &model,
        [&] { counts.append(model.networkTaskCount()); });

    model.unarchiveSelectedCourse(*m_api);
    // Checked without waiting: the counter has to rise inside the call itself, before a reply can
    // arrive.
    EXPECT_EQ(model.networkTaskCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return !m_posted.isEmpty(); }));
    // The counter goes up once and down once for the PUT and the GET together, without touching
    // zero between them. An observer of the counter thus sees one continuous busy period.
    EXPECT_EQ(counts, (QList<int> { 1, 0 }));
    ASSERT_EQ(m_posted.size(), 1);
    EXPECT_EQ(m_posted[0].name, u"unarchiveCourseDidSucceed"_s);
    EXPECT_EQ(m_posted[0].object, &model);
    // The service's record as received, its dates still in milliseconds.
    const JsonDictPtr course = m_posted[0].userInfo.value(u"course"_s).value<JsonDictPtr>();
    ASSERT_TRUE(course);
    EXPECT_EQ(course->value(u"startDate"_s).toInt64(), 1700000000500);
    // The lists are the window's to change.
    EXPECT_EQ(model.archivedCourses().size(), 1);
}

TEST_F(DashboardServiceTest, AFailedOrEmptyUnarchiveIsPostedAsAFailure)
{
    struct Case {
        const char *name;
        FakeReply put;
        FakeReply info;
    };
    // The failures cover both steps: the PUT refused or dropped, and the GET failing or answering
    // 200 with plain text that holds no record. Either step failing must end in the same
    // notification.
    const Case cases[] = {
        { "refused", FakeReply::json(404, R"({"error":{"desc":"No such course"}})"),
            FakeReply::json(200, "{}") },
        { "read back failed", FakeReply::json(200, "{}"), FakeReply::json(500, "{}") },
        { "read back is no record", FakeReply::json(200, "{}"), FakeReply::text(200, "ok", u"text/plain"_s) },
        { "connection dropped", FakeReply::dropped(), FakeReply::json(200, "{}") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A dropped unarchive is sent again; the service's answer then is what is told.
        if (c.put.drop)
            service().script(u"PUT"_s, u"/vantry/v7/account/course/unarchive/"_s + kCourse,
                { c.put, FakeReply::json(404, R"({"error":{"desc":"No such course"}})") });
        else
            service().script(u"PUT"_s, u"/vantry/v7/account/course/unarchive/"_s + kCourse, c.put);
        service().script(u"GET"_s, u"/vantry/v4/course/info"_s, c.info);
        TWDashboardModel model;
        // Emptied before the next model acts, or the wait below would be satisfied at once by the
        // previous case's notification.
        m_posted.clear();
        selectArchivedCourse(model, kCourse);
        model.unarchiveSelectedCourse(*m_api);
        ASSERT_TRUE(waitUntil([&] { return !m_posted.isEmpty(); }));
        ASSERT_EQ(m_posted.size(), 1);
        EXPECT_EQ(m_posted[0].name, u"unarchiveCourseDidFail"_s);
        // The failure carries no details, so the service's "No such course" text does not reach
        // observers this way.
        EXPECT_TRUE(m_posted[0].userInfo.isEmpty());
        EXPECT_EQ(model.networkTaskCount(), 0);
    }
}

TEST_F(DashboardServiceTest, WithoutASelectedCourseNothingIsAskedAndTheFailureIsPosted)
{
    TWDashboardModel model;
    selectArchivedCourse(model, kCourse);
    // The archived list holds one course, so index 1 selects none.
    model.setSelectedCourseIndex(1);
    model.unarchiveSelectedCourse(*m_api);
    // There is no wait here because the failure is posted within the call. With no request sent,
    // no reply could bring it later.
    ASSERT_EQ(m_posted.size(), 1);
    EXPECT_EQ(m_posted[0].name, u"unarchiveCourseDidFail"_s);
    EXPECT_EQ(model.networkTaskCount(), 0);
    EXPECT_TRUE(service().requests().isEmpty());
}

TEST_F(DashboardServiceTest, AReplyAfterTheModelIsGoneDoesNothing)
{
    // The 200 ms delay keeps the PUT unanswered until the model has been destroyed below.
    service().script(u"PUT"_s, u"/vantry/v7/account/course/unarchive/"_s + kCourse,
        FakeReply::json(200, "{}").after(200ms));
    service().script(u"GET"_s, u"/vantry/v4/course/info"_s, FakeReply::json(200, R"({"id":"x"})"));
    auto model = std::make_unique<TWDashboardModel>();
    selectArchivedCourse(*model, kCourse);
    model->unarchiveSelectedCourse(*m_api);
    model.reset();
    // The result is not checked: the wait merely leaves time for the delayed reply and for a
    // read-back that might follow it. The next wait then lets a last reply be handled before
    // m_posted is looked at.
    waitUntil([&] { return service().requests().size() == 2; });
    waitUntil([] { return false; }, 200ms);
    EXPECT_TRUE(m_posted.isEmpty());
}
