// The dashboard's attendance round robin against the fake service on loopback, with its timer on a
// simulated clock: the order and pace of the checks, when a tick may not ask, the indicators and banners an
// answer moves, the one participants request at a time, failures, and the attendees window of the banner.
#include "SignedInDashboardFixture.h"

#include "courses/TWCourseView.h"
#include "courses/TWCourseViewModel.h"
#include "dashboard/TWCoursesTableCellView.h"
#include "dashboard/TWCoursesTableViewController.h"
#include "dashboard/TWDashboardAttendanceCheck.h"
#include "dashboard/TWDashboardLeftViewController.h"
#include "dashboard/TWDashboardSessions.h"
#include "dashboard/TWSessionHistoryModel.h"
#include "dashboard/TWSessionHistoryViewController.h"
#include "session/attendees/TWAttendeesWindowController.h"
#include "session/attendees/TWAttendeesWindowModel.h"

#include "doubles/SimulatedTimers.h"
#include "notifications/NotificationCenter.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kStatusPath = u"/vantry/v1/course/attendance/status/"_s;
const QString kInfoPath = u"/vantry/v1/course/attendance/info/"_s;

// Course n (1-based) and its attendance session; the list holds the ids in lower case, the paths in upper.
QString course(int n)
{
    return u"c0a1b2c3-0000-4000-8000-00000000000%1"_s.arg(n);
}
QString attendance(int n)
{
    return u"a77e0da0-0000-4000-8000-00000000000%1"_s.arg(n);
}

FakeReply courseList(int count)
{
    QByteArray body = "{\"courses\":[";
    for (int n = 1; n <= count; ++n)
        body += u"%1{\"id\":\"%2\",\"name\":\"Course %3\"}"_s.arg(n > 1 ? u","_s : QString(), course(n))
                    .arg(n)
                    .toUtf8();
    return FakeReply::json(200, body + "]}");
}

FakeReply status(int n, bool active)
{
    return FakeReply::json(200,
        active
            ? u"{\"courseId\":\"%1\",\"attendanceId\":\"%2\",\"active\":true}"_s.arg(course(n), attendance(n))
                  .toUtf8()
            : u"{\"courseId\":\"%1\",\"active\":false}"_s.arg(course(n)).toUtf8());
}

FakeReply details(int n, int participants)
{
    QByteArray list;
    for (int i = 0; i < participants; ++i)
        list += u"%1{\"userId\":\"5e5e5e5e-0000-4000-8000-00000000000%2\",\"firstName\":\"S%2\"}"_s
                    .arg(i > 0 ? u","_s : QString())
                    .arg(i)
                    .toUtf8();
    return FakeReply::json(200,
        u"{\"id\":\"%1\",\"active\":true,\"participants\":["_s.arg(attendance(n)).toUtf8() + list + "]}");
}

// What the dashboard model posts about attendance.
struct AttendancePosts {
    explicit AttendancePosts(QObject *model)
    {
        for (const char *name :
            { kDidCheckAttendanceSessionStatusNotification, kDidLoadAttendanceInfoNotification })
            NotificationCenter::defaultCenter().addObserver(&listener, QString::fromLatin1(name), model,
                [this](const Notification &notification) { posts.append(notification); });
    }
    QList<Notification> named(const char *name) const
    {
        QList<Notification> result;
        for (const Notification &notification : posts)
            if (notification.name == QLatin1String(name))
                result.append(notification);
        return result;
    }
    QObject listener;
    QList<Notification> posts;
};

class DashboardAttendanceTest : public SignedInDashboardTest {
protected:
    TWDashboardModel *model() const { return m_controller->model(); }

    // Signs in with that many active courses, each scripted to answer with no attendance running.
    void signInWithCourses(int count)
    {
        service().script(u"GET"_s, kCoursesPath, courseList(count));
        for (int n = 1; n <= count; ++n)
            scriptStatus(n, status(n, false));
        signIn();
        m_controller->window()->show();
        service().clearRequests();
    }
    void scriptStatus(int n, const FakeReply &reply)
    {
        service().script(u"GET"_s, kStatusPath + course(n).toUpper(), reply);
    }
    void scriptDetails(int n, const FakeReply &reply)
    {
        service().script(u"GET"_s, kInfoPath + attendance(n).toUpper(), reply);
    }
    void selectActiveRow(int row)
    {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kCoursesTableRowWasPressedNotification),
            nullptr,
            { { QString::fromLatin1(kCoursesTableIdKey), QString::fromLatin1(kActiveCoursesTableId) },
                { QString::fromLatin1(kCoursesTableRowKey), row } });
    }

    // The courses (1-based) whose status was asked for, in order.
    QList<int> checkedCourses()
    {
        QList<int> result;
        for (const RecordedRequest &request : service().requests()) {
            if (!request.path.startsWith(kStatusPath))
                continue;
            const QString id = request.path.mid(kStatusPath.size()).toLower();
            result.append(id.right(1).toInt());
        }
        return result;
    }
    int detailsRequests()
    {
        int count = 0;
        for (const RecordedRequest &request : service().requests())
            count += request.path.startsWith(kInfoPath) ? 1 : 0;
        return count;
    }
    // Moves the clock on and waits until the service has seen that many status requests in all, and what
    // they brought has been taken in.
    void advanceAndExpectChecks(double seconds, int total)
    {
        m_timers.advance(seconds);
        ASSERT_TRUE(waitUntil([&] { return checkedCourses().size() >= total; }));
        settle();
        ASSERT_EQ(checkedCourses().size(), total);
    }
    // Lets replies in flight arrive.
    void settle() { QTest::qWait(150); }

    TWCoursesTableCellView *row(int index) const
    {
        return m_controller->dashboardLeftViewController()->activeCoursesTableViewController()->cellViewAtRow(
            index);
    }
    bool bannersShown() const
    {
        const bool course = m_controller->courseView()->model()->isAttendanceSessionActive();
        EXPECT_EQ(m_controller->sessionHistoryController()->model()->isAttendanceSessionActive(), course);
        return course;
    }
    double timerInterval() const
    {
        return model()->attendanceCheckTimer() != nullptr ? model()->attendanceCheckTimer()->timeInterval()
                                                          : -1;
    }

    SimulatedTimers m_timers;
};

} // namespace

TEST_F(DashboardAttendanceTest, SelectingTheThirdOfFiveChecksItFirstThenTheRestInTurnTenSecondsApart)
{
    signInWithCourses(5);
    selectActiveRow(2);

    advanceAndExpectChecks(0.01, 1);
    EXPECT_EQ(timerInterval(), TWDashboardAttendanceCheck::kSteadyInterval);
    // Nothing more until ten seconds after the check.
    advanceAndExpectChecks(9.98, 1);
    for (int total = 2; total <= 5; ++total)
        advanceAndExpectChecks(total == 2 ? 0.02 : 10.0, total);
    EXPECT_EQ(checkedCourses(), QList<int>({ 3, 4, 5, 1, 2 }));
    advanceAndExpectChecks(10.0, 6);
    EXPECT_EQ(checkedCourses().last(), 3);
}

TEST_F(DashboardAttendanceTest, ATickAsksNothingWhileTheDashboardIsHiddenOrBusyAndKeepsItsPace)
{
    struct Case {
        const char *name;
        std::function<void(TWDashboardModel *, bool)> block;
    };
    const QList<Case> cases = {
        { "hidden by a session", [](TWDashboardModel *m, bool on) { m->setIsWindowVisible(!on); } },
        { "a request of the model's own",
            [](TWDashboardModel *m, bool on) { m->setNetworkTaskCount(on ? 1 : 0); } },
    };
    signInWithCourses(2);
    int total = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // In the fast phase (after a selection) the timer goes on at 0.01 s and the first tick allowed asks.
        selectActiveRow(0);
        c.block(model(), true);
        advanceAndExpectChecks(30.0, total);
        EXPECT_EQ(timerInterval(), TWDashboardAttendanceCheck::kFastInterval);
        c.block(model(), false);
        advanceAndExpectChecks(0.01, ++total);
        EXPECT_EQ(timerInterval(), TWDashboardAttendanceCheck::kSteadyInterval);

        // In the steady phase a blocked tick is lost: the next check comes with the next tick after.
        c.block(model(), true);
        advanceAndExpectChecks(10.0, total);
        c.block(model(), false);
        advanceAndExpectChecks(9.99, total);
        advanceAndExpectChecks(0.01, ++total);
    }
    EXPECT_EQ(checkedCourses(), QList<int>({ 1, 2, 1, 2 }));
}

TEST_F(DashboardAttendanceTest, AnAnswerMovesItsRowsIndicatorAndOnlyTheSelectedCoursesBanners)
{
    signInWithCourses(3);
    scriptStatus(2, status(2, true));
    scriptDetails(2, details(2, 3));
    AttendancePosts posts(model());

    advanceAndExpectChecks(0.01, 1); // course 1, selected: nothing runs
    advanceAndExpectChecks(10.0, 2); // course 2: its session runs
    ASSERT_TRUE(waitUntil([&] { return posts.named(kDidLoadAttendanceInfoNotification).size() == 1; }));
    EXPECT_FALSE(row(1)->isImageHidden());
    EXPECT_TRUE(row(1)->isTimerRunning());
    EXPECT_TRUE(row(0)->isImageHidden());
    EXPECT_FALSE(bannersShown());
    EXPECT_TRUE(model()->getCourseAttendanceStatusForCourseWithId(course(2).toUpper()));
    EXPECT_FALSE(model()->isAttendanceActiveForSelectedCourse());

    const QList<Notification> checks = posts.named(kDidCheckAttendanceSessionStatusNotification);
    ASSERT_EQ(checks.size(), 2);
    EXPECT_EQ(checks[1].userInfo.value(u"courseId"_s).toString(), course(2));
    EXPECT_TRUE(checks[1].userInfo.value(u"isActive"_s).toBool());
    // The participants go out under the course whose session they belong to, for the attendees window.
    const Notification loaded = posts.named(kDidLoadAttendanceInfoNotification).first();
    EXPECT_EQ(loaded.userInfo.value(u"courseId"_s).toString(), course(2));
    EXPECT_EQ(
        loaded.userInfo.value(u"participants"_s).value<QList<TWAttendanceSessionParticipantV1Ptr>>().size(),
        3);
    EXPECT_NE(model()->attendanceCheck()->courseAttendanceInfoList().at(1).courseAttendanceInfo, nullptr);

    // Selecting course 2: the course panel shows at once what the last answer said, the history's banner
    // waits for the course's own answer.
    selectActiveRow(1);
    EXPECT_TRUE(m_controller->courseView()->model()->isAttendanceSessionActive());
    EXPECT_FALSE(m_controller->sessionHistoryController()->model()->isAttendanceSessionActive());
    advanceAndExpectChecks(0.01, 3);
    EXPECT_EQ(checkedCourses().last(), 2);
    EXPECT_TRUE(bannersShown());
    EXPECT_TRUE(model()->isAttendanceActiveForSelectedCourse());

    // Its session ends: the banners go at once, the indicator at the end of its three-frame cycle.
    scriptStatus(2, status(2, false));
    ASSERT_TRUE(waitUntil([&] { return !model()->isLoadingAttendanceInfo(); }));
    advanceAndExpectChecks(30.0, 6);
    EXPECT_EQ(checkedCourses().mid(3), QList<int>({ 3, 1, 2 }));
    EXPECT_FALSE(bannersShown());
    EXPECT_TRUE(row(1)->isImageHidden());
    // The indicator ends its cycle of three frames, one a second, before it goes.
    EXPECT_TRUE(row(1)->isTimerRunning());
    m_timers.advance(3.0);
    EXPECT_FALSE(row(1)->isTimerRunning());
    EXPECT_EQ(row(1)->imageIndex(), 0);
    EXPECT_TRUE(row(1)->imageView()->isHidden());
}

TEST_F(DashboardAttendanceTest, OneParticipantsRequestAtATimeAndACourseDueMeanwhileIsSkipped)
{
    signInWithCourses(2);
    for (int n : { 1, 2 }) {
        scriptStatus(n, status(n, true));
        scriptDetails(n, details(n, 1));
    }
    scriptDetails(1, details(1, 1).after(std::chrono::milliseconds(1500)));

    advanceAndExpectChecks(0.01, 1);
    ASSERT_TRUE(waitUntil([&] { return detailsRequests() == 1; }));
    EXPECT_TRUE(model()->isLoadingAttendanceInfo());
    // Course 2's turn comes while course 1's participants load: the turn passes without a request.
    advanceAndExpectChecks(10.0, 1);
    EXPECT_TRUE(model()->lastCourseIdCheckedForAttendance().compare(course(2), Qt::CaseInsensitive) == 0);
    EXPECT_EQ(detailsRequests(), 1);

    ASSERT_TRUE(waitUntil([&] { return !model()->isLoadingAttendanceInfo(); }));
    advanceAndExpectChecks(10.0, 2);
    EXPECT_EQ(checkedCourses(), QList<int>({ 1, 1 }));
}

TEST_F(DashboardAttendanceTest, AStatusWithoutItsCourseAnswersForTheCourseAskedAbout)
{
    signInWithCourses(1);
    scriptStatus(
        1, FakeReply::json(200, u"{\"attendanceId\":\"%1\",\"active\":true}"_s.arg(attendance(1)).toUtf8()));
    scriptDetails(1, details(1, 2));

    for (int total = 1; total <= 3; ++total) {
        advanceAndExpectChecks(total == 1 ? 0.01 : 10.0, total);
        ASSERT_TRUE(waitUntil([&] { return !model()->isLoadingAttendanceInfo(); }));
    }
    // One course, one container, however many answers; and it counts for the selected course.
    EXPECT_EQ(model()->attendanceCheck()->courseAttendanceInfoList().size(), 1);
    EXPECT_TRUE(model()->isAttendanceActiveForSelectedCourse());
    EXPECT_TRUE(bannersShown());
}

TEST_F(DashboardAttendanceTest, FailuresPostNothingAndTheRoundRobinGoesOn)
{
    signInWithCourses(2);
    scriptStatus(1, status(1, true));
    scriptDetails(1, FakeReply::json(500, "{}"));
    scriptStatus(2, FakeReply::json(503, "{}"));
    AttendancePosts posts(model());

    advanceAndExpectChecks(0.01, 1);
    ASSERT_TRUE(waitUntil([&] { return detailsRequests() == 1 && !model()->isLoadingAttendanceInfo(); }));
    EXPECT_TRUE(posts.named(kDidLoadAttendanceInfoNotification).isEmpty());
    EXPECT_TRUE(bannersShown());

    advanceAndExpectChecks(10.0, 2);
    EXPECT_EQ(posts.named(kDidCheckAttendanceSessionStatusNotification).size(), 1);
    EXPECT_TRUE(row(1)->isImageHidden());
    EXPECT_TRUE(bannersShown());
    advanceAndExpectChecks(10.0, 3);
    EXPECT_EQ(checkedCourses(), QList<int>({ 1, 2, 1 }));
}

TEST_F(DashboardAttendanceTest, TheBannersViewAttendeesButtonShowsTheSelectedCoursesAttendees)
{
    signInWithCourses(2);
    selectActiveRow(1);
    auto *attendees
        = dynamic_cast<TWAttendeesWindowController *>(m_controller->sessions()->attendeesWindowController());
    ASSERT_NE(attendees, nullptr);
    EXPECT_EQ(attendees->model()->courseId().toLower(), course(2));

    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kDisplayAttendeesWindowNotification), m_controller->courseView());
    EXPECT_TRUE(attendees->getIsWindowVisible());
    // Another course selected: its attendance is not known yet, so the window goes away.
    selectActiveRow(0);
    EXPECT_FALSE(attendees->getIsWindowVisible());
    EXPECT_EQ(attendees->model()->courseId().toLower(), course(1));
}
