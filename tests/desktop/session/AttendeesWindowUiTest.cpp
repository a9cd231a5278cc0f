// The attendees window: its drawers (at most one open), the course filter of the attendance notifications,
// the lay-out of each state, the class progress bar, the end of a session, and the attendance status and
// attendees loaded from the fake service (REST status, socket info).
#include "FakeAttendeesQuizzingSession.h"
#include "SignedInResolver.h"

#include "session/TWPollingSessionModel.h"
#include "session/attendees/TWAttendeesTableViewController.h"
#include "session/attendees/TWAttendeesWindowController.h"
#include "session/attendees/TWProgressViewController.h"

#include "frame/TWDependencyResolver.h"
#include "widgets/TWColor.h"
#include "widgets/TWColoredProgressIndicatorBar.h"

#include "realtime/FacilitatorSessionSocket.h"
#include "realtime/FacilitatorSocketApi.h"
#include "records/KeloCourse.h"
#include "records/TWAttendanceSessionParticipantV1.h"

#include "doubles/RecordingWindowLevels.h"
#include "notifications/NotificationCenter.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Layout = TWAttendeesWindowController::Layout;

namespace {

// Written in upper case on purpose: a test posts the same id through toLower(), so the two strings
// differ and only a comparison without regard to case lets the post reach the window.
const QString kCourse = u"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"_s;

// The notifications of the given names, from anyone, in order.
class Posts {
public:
    // Each name is observed from any sender (the null object) under the one m_context, and the
    // handler appends a copy to m_posts. Posts made before construction are not recorded, so a
    // test creates the recorder after its preparation and before the step it wants to observe.
    explicit Posts(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            NotificationCenter::defaultCenter().addObserver(&m_context, QString::fromLatin1(name), nullptr,
                [this](const Notification &notification) { m_posts.append(notification); });
    }
    // The handlers hold this, so they must go with the object, or a later post would append to a
    // destroyed list. Removing by m_context takes off the registrations of all the names at once.
    ~Posts() { NotificationCenter::defaultCenter().removeObserver(&m_context); }
    const QList<Notification> &all() const { return m_posts; }
    QStringList names() const
    {
        QStringList names;
        for (const Notification &n : m_posts)
            names.append(n.name);
        return names;
    }

private:
    QObject m_context;
    QList<Notification> m_posts;
};

// The status is the raw text of the service's replies, "PRESENT" or "ABSENT". No user id is set,
// so a test that needs attendance rows to match a session's joiners must add one, as classOf24
// does.
TWAttendanceSessionParticipantV1Ptr participant(const QString &name, const char *status)
{
    auto p = TWAttendanceSessionParticipantV1::attendanceSessionParticipant();
    p->setFirstName(name);
    p->setLastName(u"Student"_s);
    p->setAttendanceStatus(QString::fromLatin1(status));
    return p;
}

// Stands in for a finished load of attendance info: the window learns of the participants through
// the notification centre alone, so no service is needed. The list travels as a QVariant of
// exactly this list type, and a receiver must take it out as the same type.
void postAttendanceInfo(
    const QString &courseId, const QList<TWAttendanceSessionParticipantV1Ptr> &participants)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kDidLoadAttendanceInfoNotification), nullptr,
        { { QString::fromLatin1(kAttendanceParticipantsKey), QVariant::fromValue(participants) },
            { QString::fromLatin1(kAttendanceCourseIdKey), courseId } });
}

// The counterpart for the status check: it tells the window whether attendance runs for a course,
// without naming any participants.
void postAttendanceStatus(const QString &courseId, bool active)
{
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kDidCheckAttendanceSessionStatusNotification), nullptr,
        { { QString::fromLatin1(kAttendanceIsActiveKey), active },
            { QString::fromLatin1(kAttendanceCourseIdKey), courseId } });
}

// A quizzing session whose progress properties announce their changes, as the real one's do.
class ObservableQuizzing : public QObject {
    Q_OBJECT
    Q_PROPERTY(qlonglong effectiveTotalQuestions MEMBER total NOTIFY totalChanged)
    Q_PROPERTY(qlonglong effectiveAnsweredQuestions MEMBER answered NOTIFY answeredChanged)
    Q_PROPERTY(bool isSessionSettingsWindowVisible MEMBER settingsVisible NOTIFY settingsVisibleChanged)
    Q_PROPERTY(bool isQuizActive MEMBER quizActive NOTIFY quizChanged)
    Q_PROPERTY(bool isQuizComplete MEMBER quizComplete NOTIFY quizChanged)
    Q_PROPERTY(qlonglong allParticipantsCount MEMBER participantsCount NOTIFY quizChanged)
public:
    // The three quiz fields share quizChanged, so a listener to that signal can't tell which of
    // them changed and has to read them again.
    bool quizActive = true;
    bool quizComplete = false;
    qlonglong participantsCount = 0;
    qlonglong total = 0;
    qlonglong answered = 0;
    bool settingsVisible = false;
signals:
    void totalChanged();
    void answeredChanged();
    void settingsVisibleChanged();
    void quizChanged();
};

// The numbers live in one QObject, from which both the getters and the observable properties read,
// so a listener that asks the session after a signal gets the same value that was announced.
class ProgressQuizzingSession : public FakeAttendeesQuizzingSession {
public:
    QString courseIdentifier() const override { return kCourse; }
    int64_t effectiveTotalQuestions() const override { return properties.total; }
    int64_t effectiveAnsweredQuestions() const override { return properties.answered; }
    // The method is const, which makes the member const too, while connecting to it needs a plain
    // QObject pointer; hence the cast. The object is part of this session and dies with it.
    QObject *observable() const override { return const_cast<ObservableQuizzing *>(&properties); }
    // Changes the numbers one after the other, total first, so a listener sees a state in between:
    // from 0 of 0, set(3, 8) passes through 0 of 8 before it reaches 3 of 8.
    void set(qlonglong answered, qlonglong total)
    {
        properties.setProperty("effectiveTotalQuestions", total);
        // Writing a MEMBER property that has a NOTIFY signal emits only if the value differs. The
        // explicit emit makes the signal go out for an equal value too, at the price of two
        // signals for a changed one.
        emit properties.totalChanged();
        properties.setProperty("effectiveAnsweredQuestions", answered);
        emit properties.answeredChanged();
    }
    ObservableQuizzing properties;
};

// Runs the window without a service: the tests drive it by direct calls and posted notifications,
// and read the result from its models, labels and lay-out.
class AttendeesWindowUiTest : public ::testing::Test {
protected:
    // The window is cleaned up while the session, the resolver and the window levels of the
    // fixture still exist. It is null when a test never asked for it.
    void TearDown() override
    {
        if (m_window)
            m_window->cleanup();
    }

    // The dashboard's window (no session, attendance off) for kCourse.
    TWAttendeesWindowController &window()
    {
        // Made at the first call and kept, so repeated calls in a test return the same window with
        // the state it has gathered.
        if (!m_window) {
            m_window = std::make_unique<TWAttendeesWindowController>(
                nullptr, nullptr, false, std::weak_ptr<FacilitatorSocketApi>(), m_resolver);
            m_window->updateCourseId(kCourse);
        }
        return *m_window;
    }

    // Each call replaces m_polling and so destroys the model returned before, while the window is
    // handed only a raw pointer. A test that needs a second session while the first may still be
    // in use must move m_polling out first.
    TWPollingSessionModel *pollingSession()
    {
        KeloCoursePtr course = KeloCourse::course();
        course->setIdentifier(kCourse);
        m_polling = std::make_unique<TWPollingSessionModel>(nullptr, nullptr, course, QString(), nullptr);
        return m_polling.get();
    }

    static void click(TWDrawerViewController *drawer) { QTest::mouseClick(drawer->view(), Qt::LeftButton); }

    static bool collapsed(TWDrawerViewController *drawer) { return drawer->model()->isDrawerCollapsed(); }

    // The order of the members matters, as they are destroyed from the last to the first: the
    // window goes before the session and the resolver it was given, and m_scopedLevels before the
    // m_levels it points to.
    RecordingWindowLevels m_levels;
    ScopedCurrent<WindowLevels> m_scopedLevels { &m_levels };
    TWDependencyResolver m_resolver;
    std::unique_ptr<TWPollingSessionModel> m_polling;
    std::unique_ptr<TWAttendeesWindowController> m_window;
};

} // namespace

TEST_F(AttendeesWindowUiTest, OpeningOneDrawerCollapsesTheOtherAndBothMayBeCollapsed)
{
    // The rule is first checked on the model alone. Opening a drawer collapses the other, but
    // collapsing one opens nothing, which is how the last step ends with both collapsed.
    TWAttendeesWindowModel model(nullptr, nullptr, true);
    EXPECT_FALSE(model.isAttendingDrawerCollapsed());
    model.setIsNotAttendingDrawerCollapsed(false);
    EXPECT_TRUE(model.isAttendingDrawerCollapsed());
    model.setIsAttendingDrawerCollapsed(false);
    EXPECT_TRUE(model.isNotAttendingDrawerCollapsed());
    model.setIsAttendingDrawerCollapsed(true);
    EXPECT_TRUE(model.isAttendingDrawerCollapsed() && model.isNotAttendingDrawerCollapsed());

    // The same through clicks on the headers: the headers' arrows follow the model.
    TWAttendeesWindowController &w = window();
    w.updateIsAttendanceSessionActiveState(true, QString());
    w.setupUIState();
    TWDrawerViewController *attending = w.attendingDrawerViewController();
    TWDrawerViewController *notAttending = w.notAttendingDrawerViewController();
    ASSERT_FALSE(w.model()->isAttendingDrawerCollapsed());
    // A click on a collapsed header opens its drawer, and the model then collapses the attending
    // one. The checks cover both the window's model and the drawers' own models, since the arrows
    // follow the latter.
    click(notAttending);
    EXPECT_TRUE(w.model()->isAttendingDrawerCollapsed());
    EXPECT_FALSE(w.model()->isNotAttendingDrawerCollapsed());
    EXPECT_TRUE(collapsed(attending));
    EXPECT_FALSE(collapsed(notAttending));
    // With the not-attending drawer open its header stands 312 above the bottom, the table starts
    // at 50 with a height of 313, and the progress bar is hidden.
    EXPECT_EQ(w.currentLayout(), (Layout { 312, 50, false, true, 313 }));
    // A second click on the same header closes the drawer again without opening the other, so no
    // list is open and the table's view has to be hidden.
    click(notAttending);
    EXPECT_TRUE(w.model()->isAttendingDrawerCollapsed() && w.model()->isNotAttendingDrawerCollapsed());
    EXPECT_TRUE(collapsed(attending) && collapsed(notAttending));
    EXPECT_TRUE(w.attendeesTableViewController()->view()->isHidden());
    click(attending);
    EXPECT_FALSE(w.model()->isAttendingDrawerCollapsed());
    EXPECT_FALSE(collapsed(attending));
    EXPECT_FALSE(w.attendeesTableViewController()->view()->isHidden());
    EXPECT_EQ(w.currentLayout(), (Layout { 0, 24, false, true, 313 }));
}

TEST_F(AttendeesWindowUiTest, LayOutTablesForAttachingAndForDrawerAndAttendanceChanges)
{
    // Attaching or detaching a session: attendance and quizzing decide.
    const struct {
        bool attendance, quizzing;
        // A Layout reads: distance of the not-attending header from the bottom, top of the table,
        // whether the table is hidden, whether the progress bar is hidden, height of the table. So
        // { 0, 62, false, false, 276 } has the header at the bottom and shows both the table, 276
        // high from 62 down, and the progress bar.
        Layout expected;
    } setups[] = {
        { true, true, { 0, 62, false, false, 276 } },
        { true, false, { 0, 24, false, true, 313 } },
        { false, true, { 0, 37, false, false, 324 } },
        { false, false, { 0, 0, false, true, 362 } },
    };
    for (const auto &c : setups) {
        SCOPED_TRACE(testing::Message() << "attendance " << c.attendance << " quizzing " << c.quizzing);
        // The function is static and depends on its two arguments alone, so the four combinations
        // are all the cases it has.
        EXPECT_EQ(TWAttendeesWindowController::setupLayout(c.attendance, c.quizzing), c.expected);
    }

    // After a click, a status change or new attendees: the drawers decide too.
    const struct {
        // The collapsed flags also matter to the header's place when attendance is off: with a
        // quiz and no attendance, setupLayout gives 0 and a height of 324, while the update row
        // below expects 312 and 362. The table's top is 37 in both.
        bool attendance, attendingCollapsed, notAttendingCollapsed, quizzing;
        // Both drawers open is a state the model doesn't let arise. There is no lay-out for it,
        // and the function answers with nullopt instead of choosing one of the drawers.
        std::optional<Layout> expected;
    } updates[] = {
        { true, false, true, true, Layout { 0, 62, false, false, 276 } },
        { true, false, true, false, Layout { 0, 24, false, true, 313 } },
        { true, true, false, true, Layout { 312, 50, false, true, 313 } },
        { true, true, false, false, Layout { 312, 50, false, true, 313 } },
        { true, true, true, true, Layout { 312, 50, true, true, 276 } },
        { true, true, true, false, Layout { 312, 50, true, true, 313 } },
        { false, true, false, true, Layout { 312, 37, false, false, 362 } },
        { false, false, true, false, Layout { 312, 0, false, true, 362 } },
        { true, false, false, false, std::nullopt },
    };
    for (const auto &c : updates) {
        SCOPED_TRACE(testing::Message()
            << c.attendance << c.attendingCollapsed << c.notAttendingCollapsed << c.quizzing);
        EXPECT_EQ(TWAttendeesWindowController::layoutForState(
                      c.attendance, c.attendingCollapsed, c.notAttendingCollapsed, c.quizzing),
            c.expected);
    }

    // Applied: the table sits at its top with its height, the progress bar under the drawer when attendance
    // runs, and the not-attending header at its distance from the bottom.
    TWAttendeesWindowController &w = window();
    auto quizzing = std::make_shared<ProgressQuizzingSession>();
    w.updateQuizzingSessionModel(quizzing);
    w.updateIsAttendanceSessionActiveState(true, QString());
    w.setupUIState();
    w.updateIsWindowVisible(true);
    QTableView *table = w.attendeesTableViewController()->tableView();
    // A changed lay-out is otherwise carried out later by the event loop. Activating it here makes
    // the positions and heights read below the new ones.
    const auto settle = [&] { w.attendeesTableViewController()->view()->layout()->activate(); };
    settle();
    // Attendance, a quiz and the open attending drawer give the row { 0, 62, false, false, 276 }.
    // Its top counts from below the title, so the position in the window is the title's height
    // plus 62.
    EXPECT_EQ(table->mapTo(w.window(), QPoint(0, 0)).y(), TWAttendeesWindowController::kTitleHeight + 62);
    EXPECT_EQ(table->height(), 276);
    // The progress bar keeps 11 above the table: 62 - 51 with attendance, and 37 - 26 without it.
    // Both move up by 25 when the attending header goes away.
    EXPECT_EQ(w.progressViewTop(), 51.0);
    EXPECT_FALSE(w.progressViewController()->rootView()->isHidden());
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height; adding
    // 1 gives the edge. A distance of 0 from the bottom puts that edge at the content height.
    EXPECT_EQ(w.notAttendingDrawerViewController()->view()->geometry().bottom() + 1,
        TWAttendeesWindowController::kContentHeight);
    // Turning attendance off must lay the window out again by itself, without another
    // setupUIState, and hide the attending header.
    w.updateIsAttendanceSessionActiveState(false, QString());
    settle();
    EXPECT_EQ(w.progressViewTop(), 26.0);
    EXPECT_EQ(table->mapTo(w.window(), QPoint(0, 0)).y(), TWAttendeesWindowController::kTitleHeight + 37);
    EXPECT_TRUE(w.attendingDrawerViewController()->view()->isHidden());
}

TEST_F(AttendeesWindowUiTest, AttendanceNotificationsCountOnlyForTheWindowsCourseWithoutRegardToCase)
{
    TWAttendeesWindowController &w = window();
    w.setupUIState();
    // The status is active but names another course, so the window must not take it over. The next
    // post differs only in naming the window's own course, in lower case.
    postAttendanceStatus(u"00000000-0000-4000-8000-000000000001"_s, true);
    EXPECT_FALSE(w.getIsAttendanceSessionActive());
    postAttendanceStatus(kCourse.toLower(), true);
    EXPECT_TRUE(w.getIsAttendanceSessionActive());
    EXPECT_FALSE(w.attendingDrawerViewController()->view()->isHidden());

    // One present and one absent, so the counts show both that the list was taken and how it was
    // split: 1 and 1. The same list is posted for the wrong course first and must leave the count
    // at 0.
    const QList<TWAttendanceSessionParticipantV1Ptr> two
        = { participant(u"Ana"_s, "PRESENT"), participant(u"Ben"_s, "ABSENT") };
    postAttendanceInfo(u"00000000-0000-4000-8000-000000000001"_s, two);
    EXPECT_EQ(w.model()->attendingCount(), 0);
    EXPECT_EQ(w.attendingDrawerViewController()->model()->label(), u"ATTENDING (0)"_s);
    postAttendanceInfo(kCourse.toLower(), two);
    EXPECT_EQ(w.attendingDrawerViewController()->model()->label(), u"ATTENDING (1)"_s);
    EXPECT_EQ(w.notAttendingDrawerViewController()->model()->label(), u"NOT ATTENDING (1)"_s);

    // A status for another course leaves the attendance on.
    postAttendanceStatus(u"other"_s, false);
    EXPECT_TRUE(w.getIsAttendanceSessionActive());
}

TEST_F(AttendeesWindowUiTest, AnEmptyCheckInListStillRefreshesLabelsTableCountAndLayout)
{
    TWAttendeesWindowController &w = window();
    // The count notification asserted below belongs to a polling session, so one has to be
    // attached even though no student joins it.
    w.updatePollingSessionModel(pollingSession());
    w.updateIsAttendanceSessionActiveState(true, QString());
    w.setupUIState();
    // The rows change behind the window's back, and the drawers change without a lay-out.
    w.attendeesTableViewController()->model()->setupAttendeesAdapters(
        { participant(u"Ana"_s, "PRESENT"), participant(u"Ben"_s, "PRESENT") }, true);
    // Opens the not-attending drawer in the model only, which collapses the attending one. The
    // window still has its former lay-out, so the last check proves that the refresh applies a new
    // one.
    w.model()->setIsNotAttendingDrawerCollapsed(false);
    ASSERT_EQ(w.attendingDrawerViewController()->model()->label(), u"ATTENDING (0)"_s);

    // Created only now, because setupUIState with a session attached posts a count of its own and
    // would spoil the expected number of one.
    Posts posts({ kPollingSessionAttendeesCountDidUpdateNotification });
    // The list of events is empty, yet the call must go through the whole refresh: the label goes
    // from 0 to the 2 rows in the table model, the count is posted once, and the lay-out follows
    // the open drawer.
    w.updateAfterAttendanceSessionCheckinEventsDidOccur({});
    EXPECT_EQ(w.attendingDrawerViewController()->model()->label(), u"ATTENDING (2)"_s);
    ASSERT_EQ(posts.all().size(), 1);
    EXPECT_EQ(posts.all()[0].userInfo.value(QString::fromLatin1(kAttendeesCountKey)).toLongLong(), 2);
    EXPECT_EQ(w.currentLayout(), (Layout { 312, 50, false, true, 313 }));
}

namespace {

// The user id of the class's n-th student.
QString studentId(int n)
{
    // Pads n with zeros to the 12 digits of the id's last group, so 7 ends in 000000000007. The
    // same n always gives the same id, which lets the attendance's class and a session's joiners
    // name the same student.
    return u"00000000-0000-4000-8000-%1"_s.arg(n, 12, 10, QLatin1Char('0'));
}

// The class of 24, as the attendance check reports it with the given number present (the first ones).
QList<TWAttendanceSessionParticipantV1Ptr> classOf24(int present)
{
    QList<TWAttendanceSessionParticipantV1Ptr> students;
    for (int n = 0; n < 24; ++n) {
        // Students 0 to present - 1 are present and the rest absent: classOf24(3) gives 3 and 21,
        // classOf24(0) nobody present, classOf24(24) nobody absent.
        auto p = participant(u"Student%1"_s.arg(n), n < present ? "PRESENT" : "ABSENT");
        p->setUserId(VantryID::identifierFromString(studentId(n)));
        students.append(p);
    }
    return students;
}

// Each header shows the length of the list under it, and the table shows the open drawer's list.
void expectHeadersCountTheLists(TWAttendeesWindowController &w, qsizetype attending, qsizetype notAttending)
{
    const TWAttendeesTableModel *rows = w.attendeesTableViewController()->model();
    // A failed assertion leaves only this helper, not the test that called it. It is fatal here
    // because the next lines read through the pointer.
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->attendingAdapters().size(), attending);
    EXPECT_EQ(rows->notAttendingAdapters().size(), notAttending);
    EXPECT_EQ(w.attendingDrawerViewController()->model()->label(), u"ATTENDING (%1)"_s.arg(attending));
    EXPECT_EQ(
        w.notAttendingDrawerViewController()->model()->label(), u"NOT ATTENDING (%1)"_s.arg(notAttending));
    EXPECT_EQ(w.model()->attendingCount(), attending);
    EXPECT_EQ(w.model()->notAttendingCount(), notAttending);
    // The table's rows are those of the open drawer, so its row count can be compared with the
    // attending list only while the attending drawer is open.
    if (!w.model()->isAttendingDrawerCollapsed()) {
        EXPECT_EQ(w.attendeesTableViewController()->numberOfRows(), attending);
    }
}

} // namespace

// A quiz's participants join and answer: the headers follow the lists, as with a poll's joins.
TEST_F(AttendeesWindowUiTest, AQuizsJoinsAndAnswersKeepTheHeadersEqualToTheLists)
{
    TWAttendeesWindowController &w = window();
    auto quiz = std::make_shared<ProgressQuizzingSession>();
    quiz->active = true;
    w.updateQuizzingSessionModel(quiz);
    w.updateIsAttendanceSessionActiveState(true, QString());
    w.setupUIState();
    postAttendanceInfo(kCourse, classOf24(0));
    expectHeadersCountTheLists(w, 0, 24);

    // As the quizzing window tells the window of its participants: the list, then a redraw.
    const auto pushed = [&] {
        w.updateQuizzingSessionAttendees();
        w.refreshTable();
    };
    // The joiners are students the attendance already lists as absent. Each has to move from one
    // list to the other instead of being added: 0 and 24 become 5 and 19.
    for (int n = 0; n < 5; ++n)
        quiz->add(studentId(n).toUpper(), u"Student%1"_s.arg(n), 0);
    pushed();
    expectHeadersCountTheLists(w, 5, 19);

    // Answers change no list, joins of the rest move them all.
    for (qsizetype i = 0; i < quiz->participants->size(); ++i)
        quiz->participants->at(i).toDictionary()->insert(QString::fromLatin1(kParticipantAnswerCountKey), 2);
    pushed();
    expectHeadersCountTheLists(w, 5, 19);
    // The remaining 19 students join, and the not-attending list has to run empty. A student kept
    // in both lists would show as a sum above 24.
    for (int n = 5; n < 24; ++n)
        quiz->add(studentId(n), u"Student%1"_s.arg(n), 1);
    pushed();
    expectHeadersCountTheLists(w, 24, 0);

    // At the quiz's end its rows become attendance rows: still the same lists.
    w.cleanupQuizzingSessionState();
    expectHeadersCountTheLists(w, 24, 0);
}

// A poll all 24 answered, then attendance found running: the window the dashboard keeps shows the past poll's
// rows under headers that count them.
TEST_F(AttendeesWindowUiTest, APastPollsWindowCountsItsAttendeesWhenAttendanceShows)
{
    TWAttendeesWindowController &w = window();
    w.updatePollingSessionModel(pollingSession());
    w.setupUIState();
    // The rows are handed over as ready adapters, without adding them to the session. Attendance
    // is off meanwhile, so they are gathered before the attending header shows.
    for (int n = 0; n < 24; ++n)
        w.updateAfterPollingSessionAttendeeDidJoin(std::make_shared<TWPollingSessionAttendeeAdapter>(
            studentId(n), u"Student%1"_s.arg(n), u"Last"_s, true));
    w.cleanupPollingSessionState();
    // No attendance info has come yet, only the status. The header that now appears must therefore
    // count the 24 rows left by the poll, and the absent are 0 because nobody has been reported
    // absent.
    postAttendanceStatus(kCourse, true);
    ASSERT_TRUE(w.getIsAttendanceSessionActive());
    expectHeadersCountTheLists(w, 24, 0);

    // Attendance info replaces the lists: the headers follow again.
    postAttendanceInfo(kCourse, classOf24(3));
    expectHeadersCountTheLists(w, 3, 21);
    // Clears both lists, after which the headers must say 0 and 0 and not keep the last 3 and 21.
    w.cleanupAttendanceSessionAttendees();
    expectHeadersCountTheLists(w, 0, 0);
}

// The one window serves every session of the dashboard: a second session's list is that session's, whether
// the first ended (its rows left as attending) or crashed (the attendance it loaded still in the lists).
TEST_F(AttendeesWindowUiTest, ASecondSessionListsOnlyItsOwnParticipants)
{
    TWAttendeesWindowController &w = window();
    // Both passes use the same window, so the second also starts from whatever the first left in
    // it; the cleanup at the end of a pass is part of the test.
    for (const bool crashed : { false, true }) {
        SCOPED_TRACE(crashed ? "after a crash" : "after an ended session");
        if (crashed) {
            // The program starts anew: attendance, as loaded for the course before the session, lists the
            // class.
            w.updateIsAttendanceSessionActiveState(true, QString());
            postAttendanceInfo(kCourse, classOf24(24));
        } else {
            TWPollingSessionModel *first = pollingSession();
            w.updatePollingSessionModel(first);
            w.setupUIState();
            // These attendees are added through the session itself, so the window holds the first
            // session's own rows when that session ends.
            for (int n = 0; n < 24; ++n)
                w.updateAfterPollingSessionAttendeeDidJoin(
                    first->addAttendeeWithFirstName(u"Student%1"_s.arg(n), u"Last"_s, studentId(n)));
            w.cleanupPollingSessionState();
            w.updateIsAttendanceSessionActiveState(true, QString());
        }
        // Both ways of getting here must leave 24 earlier attendees listed; otherwise the small
        // count expected below would prove nothing.
        ASSERT_EQ(w.model()->attendingCount(), 24);

        // The dashboard hands the window the next session, of the same course, with attendance on.
        std::unique_ptr<TWPollingSessionModel> earlier = std::move(m_polling);
        // pollingSession() replaces m_polling, so the previous model was moved to earlier, which
        // keeps it alive until the end of this pass while the window changes over to the new one.
        TWPollingSessionModel *second = pollingSession();
        w.updatePollingSessionModel(second);
        w.setupUIState();
        // Students 3 and 17 were among the earlier 24 as well. The lists must still hold just
        // these two, and nobody as absent, so rows of the past session or of the loaded attendance
        // are not carried over.
        for (const int n : { 3, 17 })
            w.updateAfterPollingSessionAttendeeDidJoin(
                second->addAttendeeWithFirstName(u"Student%1"_s.arg(n), u"Last"_s, studentId(n)));
        const TWAttendeesTableModel *rows = w.attendeesTableViewController()->model();
        ASSERT_EQ(rows->attendingAdapters().size(), 2);
        // The count alone could be met by rows of the right students from the loaded attendance. A
        // polling adapter on the row shows that it came from a poll's join.
        for (const TWAttendeesTableRow &row : rows->attendingAdapters())
            EXPECT_TRUE(row->pollingSessionAttendeeAdapter() != nullptr) << "a row of this session";
        expectHeadersCountTheLists(w, 2, 0);
        w.cleanupPollingSessionState();
        w.updateIsAttendanceSessionActiveState(false, QString());
    }
}

TEST_F(AttendeesWindowUiTest, TheCountGoesToTheAttachedSessionsToolbarOnly)
{
    TWAttendeesWindowController &w = window();
    // Both kinds of notification go into one recorder, so a count sent to the wrong toolbar would
    // show up in the list of names as well.
    Posts posts({ kPollingSessionAttendeesCountDidUpdateNotification,
        kQuizzingParticipantsCountShouldUpdateNotification });
    w.setupUIState();
    EXPECT_TRUE(posts.all().isEmpty());
    // Attaching a session posts the count once and setupUIState posts it again, hence two entries
    // for each session below. Once the polling session is attached, the quiz's notification must
    // no longer appear.
    w.updateQuizzingSessionModel(std::make_shared<ProgressQuizzingSession>());
    w.setupUIState();
    w.updatePollingSessionModel(pollingSession());
    w.setupUIState();
    EXPECT_EQ(posts.names(),
        (QStringList { QString::fromLatin1(kQuizzingParticipantsCountShouldUpdateNotification),
            QString::fromLatin1(kQuizzingParticipantsCountShouldUpdateNotification),
            QString::fromLatin1(kPollingSessionAttendeesCountDidUpdateNotification),
            QString::fromLatin1(kPollingSessionAttendeesCountDidUpdateNotification) }));
    EXPECT_EQ(posts.all().last().object, &w);
}

// With a session the window floats with the session's others; after it, it is an ordinary window, which the
// dashboard goes above when clicked (also while an attendance session keeps it open).
TEST_F(AttendeesWindowUiTest, EndingAPollingSessionLeavesTheWindowMovableUnveiledAndOrdinary)
{
    TWAttendeesWindowController &w = window();
    EXPECT_EQ(w.window()->windowType(), Qt::Window) << "no session yet";
    TWPollingSessionModel *polling = pollingSession();
    w.updatePollingSessionModel(polling);
    w.setupUIState();
    w.window()->show();
    EXPECT_EQ(w.window()->windowType(), Qt::Tool);
    EXPECT_EQ(m_levels.windowLevel(w.window()), kStatusWindowLevel);
    // These calls put the window in the state a running session can leave it in: pinned, with the
    // overlay shown at half opacity. Ending the session has to undo each of them.
    w.updateIsWindowMovable(false);
    w.updateIsBlockingOverlayHidden(false);
    w.updateBlockingOverlayAlpha(0.5);
    EXPECT_FALSE(w.blockingOverlayView()->isHidden());
    // The level is already normal when the session ends, so the check afterwards shows that ending
    // it doesn't raise the window again.
    m_levels.setWindowLevel(w.window(), kNormalWindowLevel);

    w.cleanupPollingSessionState();
    EXPECT_TRUE(w.isWindowMovable());
    EXPECT_TRUE(w.blockingOverlayView()->isHidden());
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w.blockingOverlayView()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    // Hiding the overlay isn't enough: its opacity must go back to 0 too, or the next time it is
    // shown it would begin with the old 0.5.
    EXPECT_EQ(effect->opacity(), 0.0);
    EXPECT_EQ(m_levels.windowLevel(w.window()), kNormalWindowLevel);
    EXPECT_EQ(w.window()->windowType(), Qt::Window);
    // Qt hides a widget when its window flags change, so going back from a tool window to an
    // ordinary one must show it again if it was open.
    EXPECT_TRUE(w.window()->isVisible()) << "it stays open as it was";
    // The fixture owns the session and the model has only a pointer to it, which must be dropped
    // at the end so that nothing reaches for a session that is gone.
    EXPECT_EQ(w.model()->pollingSessionModel(), nullptr);
}

TEST_F(AttendeesWindowUiTest, ClassProgressResetsToZeroAndIsCompleteAtZeroOfZero)
{
    // Made without a quizzing session: hidden, over an empty one.
    TWProgressViewController bare(nullptr, u"Class Progress"_s, QColor());
    EXPECT_TRUE(bare.model()->isProgressViewHidden());
    ASSERT_NE(bare.model()->quizzingSessionModel(), nullptr);
    // An invalid colour, as QColor() is, is replaced by white instead of being passed on.
    EXPECT_EQ(bare.model()->backgroundColor(), QColor(Qt::white));

    TWAttendeesWindowController &w = window();
    auto quizzing = std::make_shared<ProgressQuizzingSession>();
    w.updateQuizzingSessionModel(quizzing);
    TWColoredProgressIndicatorBar *bar = w.progressViewController()->progressBar();
    // The window follows the session's progress properties.
    quizzing->set(3, 8);
    // The total becomes the bar's maximum and the answered number its value. As 3 is below 8, the
    // bar keeps the colour for incomplete progress.
    EXPECT_EQ(bar->maxValue(), 8.0);
    EXPECT_EQ(bar->value(), 3.0);
    EXPECT_EQ(bar->barColor(), TWColor::quizzingParticipantsProgressBarIncompleteBarColor());

    // A reset leaves the bar at 0 of 0 but in the incomplete colour. The same numbers coming from
    // the session count as complete, as the set(0, 0) after it shows, so the colour can't be
    // worked out from the bar's values alone.
    w.progressViewController()->reset();
    EXPECT_EQ(bar->minValue(), 0.0);
    EXPECT_EQ(bar->maxValue(), 0.0);
    EXPECT_EQ(bar->value(), 0.0);
    EXPECT_EQ(bar->barColor(), TWColor::quizzingParticipantsProgressBarIncompleteBarColor());
    quizzing->set(0, 0);
    EXPECT_EQ(bar->barColor(), TWColor::quizzingParticipantsProgressBarCompleteBarColor());

    // The session settings window open pins the window in place.
    quizzing->properties.setProperty("isSessionSettingsWindowVisible", true);
    emit quizzing->properties.settingsVisibleChanged();
    EXPECT_FALSE(w.isWindowMovable());
    w.cleanupQuizzingSessionState();
    // The settings window is still marked as visible in the session, yet the window must become
    // movable: ending the session releases the pin whatever the session last said.
    EXPECT_TRUE(w.isWindowMovable());
    EXPECT_EQ(quizzing->cleanups, 1);
    // The session lives on in the test and still announces changes. The maximum staying at 0
    // instead of going to 8 shows that the cleanup ended the window's link to it.
    quizzing->set(1, 8);
    EXPECT_EQ(bar->maxValue(), 0.0);
}

TEST_F(AttendeesWindowUiTest, ClosingTheWindowByItsButtonClearsItsVisibility)
{
    TWAttendeesWindowController &w = window();
    w.updateIsWindowVisible(true);
    EXPECT_TRUE(w.window()->isVisible());
    // Calls the button's handler directly. The window must be hidden and its visibility flag
    // cleared together, since a flag left at true would claim that a closed window is open.
    w.titleViewController()->closeButton(nullptr);
    EXPECT_FALSE(w.getIsWindowVisible());
    EXPECT_FALSE(w.window()->isVisible());
}

// ---- Against the fake service ----

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
// Kept in lower case because the test compares it with the model's id after toLower(), so either
// case from the model passes.
const QString kAttendance = u"a1a1a1a1-0000-4000-8000-000000000001"_s;

// Runs the window signed in to a fake service with an open socket, so the status and the attendees
// come in as replies and the tests have to wait for them.
class AttendeesWindowServiceUiTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_signIn.signIn(service(), kUser, VantryID::randomVantryID().description()));
        TWDependencyResolver &resolver = m_signIn.resolver();
        m_socket = resolver.createPollingSessionSocketWithCourseId(
            *VantryID::identifierFromString(kCourse), VantryID::randomVantryID());
        m_api = resolver.createFacilitatorSocketApiServiceFromSocket(m_socket);
        m_socket->connect();
        // The socket opens asynchronously. Waiting for it here lets the tests ask for attendees at
        // once, without racing against the connection.
        ASSERT_TRUE(waitUntil([&] { return m_socket->state() == VantrySocketState::Open; }));
        m_window = std::make_unique<TWAttendeesWindowController>(nullptr, nullptr, false, m_api, resolver);
        m_window->updateCourseId(kCourse);
    }

    void TearDown() override
    {
        // Goes from the user to what it uses: the window is cleaned up and destroyed first, then
        // the api on the socket, then the socket is closed, and last the service itself.
        m_window->cleanup();
        m_window.reset();
        m_api.reset();
        m_socket->disconnect();
        FakeServiceTest::TearDown();
    }

    // Scripts the REST reply to the status check for kCourse. The third argument goes in without
    // quotes, so active is a JSON boolean and not a string.
    void scriptStatus(bool active)
    {
        service().script(u"GET"_s, u"/vantry/v1/course/attendance/status/"_s + kCourse,
            FakeReply::json(200,
                QStringLiteral(R"({"courseId":"%1","attendanceId":"%2","active":%3})")
                    .arg(kCourse, kAttendance, active ? u"true"_s : u"false"_s)
                    .toUtf8()));
    }

    // Counts the requests for attendees that reached the service over the socket. The test for an
    // empty resource must come first, since first() may not be called on an empty list.
    int attendanceInfoRequests()
    {
        int count = 0;
        for (const RecordedSocketMessage &message : service().socketMessages())
            count += !message.resource().isEmpty() && message.resource().first() == u"attendanceInfo"_s;
        return count;
    }

    // The signed-in resolver is declared before the window and the socket, so it outlives both
    // should anything be left for the destructors.
    SignedInResolver m_signIn;
    RecordingWindowLevels m_levels;
    ScopedCurrent<WindowLevels> m_scopedLevels { &m_levels };
    std::shared_ptr<FacilitatorSessionSocket> m_socket;
    std::shared_ptr<FacilitatorSocketApi> m_api;
    std::unique_ptr<TWAttendeesWindowController> m_window;
};

} // namespace

TEST_F(AttendeesWindowServiceUiTest, AnInactiveStatusIsPostedAndLoadsNoAttendees)
{
    scriptStatus(false);
    // Both names are recorded together: a list that stays at one entry shows that the status was
    // posted once and that no attendance info followed it.
    Posts posts({ kDidCheckAttendanceSessionStatusNotification, kDidLoadAttendanceInfoNotification });
    m_window->checkAttendanceStatus();
    ASSERT_TRUE(waitUntil([&] { return !posts.all().isEmpty(); }));
    const Notification &status = posts.all()[0];
    EXPECT_EQ(status.name, QString::fromLatin1(kDidCheckAttendanceSessionStatusNotification));
    EXPECT_EQ(status.object, m_window->model());
    EXPECT_EQ(status.userInfo.value(QString::fromLatin1(kAttendanceIsActiveKey)), QVariant(false));
    EXPECT_EQ(status.userInfo.value(QString::fromLatin1(kAttendanceCourseIdKey)).toString(), kCourse);
    EXPECT_FALSE(m_window->getIsAttendanceSessionActive());
    // Nothing can be waited for when the point is that nothing comes, so a short pause gives a
    // wrong second post or request the time to appear.
    QTest::qWait(100);
    EXPECT_EQ(posts.all().size(), 1);
    EXPECT_EQ(attendanceInfoRequests(), 0);
}

TEST_F(AttendeesWindowServiceUiTest, AnActiveStatusLoadsTheAttendeesOverTheSocket)
{
    scriptStatus(true);
    // Two of the three are present, Ana and a clicker with neither name nor user id, so an
    // unregistered clicker counts as attending: 2 and 1.
    service().scriptSocket(u"GET"_s, u"attendanceInfo/*"_s,
        FakeSocketReply::withStatus(200, QByteArray(R"({"active":true,"participants":[
                {"firstName":"Ana","lastName":"Diaz","attendanceStatus":"PRESENT"},
                {"firstName":"Ben","lastName":"Okafor","attendanceStatus":"ABSENT"},
                {"nonRegisteredClickerId":"1A2B3C4D","attendanceStatus":"PRESENT"}]})")));
    m_window->setupUIState();
    m_window->checkAttendanceStatus();
    ASSERT_TRUE(waitUntil([&] { return m_window->model()->attendingCount() == 2; }));
    EXPECT_TRUE(m_window->getIsAttendanceSessionActive());
    EXPECT_EQ(m_window->model()->attendanceSessionId().toLower(), kAttendance);
    EXPECT_EQ(m_window->notAttendingDrawerViewController()->model()->label(), u"NOT ATTENDING (1)"_s);
    EXPECT_EQ(m_window->attendeesTableViewController()->numberOfRows(), 2);
    EXPECT_EQ(attendanceInfoRequests(), 1);
    // An attendance session alone doesn't make the window float; that comes with a polling or
    // quizzing session.
    EXPECT_EQ(m_levels.windowLevel(m_window->window()), kNormalWindowLevel);
}

TEST_F(AttendeesWindowServiceUiTest, AStatusForACourseNoLongerShownLeavesTheWindowAsItIs)
{
    // The reply is held back for 200 ms so that the course changes while the request is under way.
    // Without the delay the answer could come before updateCourseId, and the case wouldn't arise.
    service().script(u"GET"_s, u"/vantry/v1/course/attendance/status/"_s + kCourse,
        FakeReply::json(200,
            QStringLiteral(R"({"courseId":"%1","attendanceId":"%2","active":true})")
                .arg(kCourse, kAttendance)
                .toUtf8())
            .after(std::chrono::milliseconds(200)));
    Posts posts({ kDidCheckAttendanceSessionStatusNotification });
    m_window->checkAttendanceStatus();
    const QString other = u"00000000-0000-4000-8000-00000000000f"_s;
    m_window->updateCourseId(other);
    ASSERT_TRUE(waitUntil([&] { return !posts.all().isEmpty(); }));
    // The post names the course asked about; the window, now on another course, keeps its state.
    EXPECT_EQ(posts.all()[0].userInfo.value(QString::fromLatin1(kAttendanceCourseIdKey)).toString(), kCourse);
    EXPECT_FALSE(m_window->getIsAttendanceSessionActive());
    EXPECT_TRUE(m_window->model()->attendanceSessionId().isEmpty());
    // The late status was active, which would normally lead to loading the attendees. The pause
    // lets such a request show itself before it is ruled out.
    QTest::qWait(100);
    EXPECT_EQ(attendanceInfoRequests(), 0);
}

// The dashboard's window has no socket: a session's attendance comes over REST, and the session's own
// students, who joined before it came, stay listed.
TEST_F(AttendeesWindowServiceUiTest, TheDashboardsWindowLoadsAttendanceOverRestAndKeepsTheSessionsStudents)
{
    // SetUp made a window with a socket; it is cleaned up and replaced by one whose api pointer is
    // empty, which is what sends the loading over REST.
    m_window->cleanup();
    m_window = std::make_unique<TWAttendeesWindowController>(
        nullptr, nullptr, false, std::weak_ptr<FacilitatorSocketApi>(), m_signIn.resolver());
    m_window->updateCourseId(kCourse);
    KeloCoursePtr course = KeloCourse::course();
    course->setIdentifier(kCourse);
    TWPollingSessionModel polling(nullptr, nullptr, course, QString(), nullptr);
    m_window->updatePollingSessionModel(&polling);
    m_window->setupUIState();
    const QString ana = u"0a0a0a0a-0000-4000-8000-000000000001"_s;
    const QString ben = u"0a0a0a0a-0000-4000-8000-000000000002"_s;
    // Ana joins before the attendance is asked for, so the reply has to be merged with a row that
    // already exists.
    m_window->updateAfterPollingSessionAttendeeDidJoin(
        polling.addAttendeeWithFirstName(u"Ana"_s, u"Diaz"_s, ana));

    scriptStatus(true);
    // The reply lists Ana as absent and with her id in upper case, though she joined with it in
    // lower case. Having joined outweighs the reported status, so Ana and Cy attend and only Ben
    // is missing: 2 and 1.
    service().script(u"GET"_s, u"/vantry/v1/course/attendance/info/*"_s,
        FakeReply::json(200,
            QStringLiteral(R"({"active":true,"participants":[
                {"userId":"%1","firstName":"Ana","lastName":"Diaz","attendanceStatus":"ABSENT"},
                {"userId":"%2","firstName":"Ben","lastName":"Okafor","attendanceStatus":"ABSENT"},
                {"userId":"0a0a0a0a-0000-4000-8000-000000000003","firstName":"Cy","lastName":"Lee",
                 "attendanceStatus":"PRESENT"}]})")
                .arg(ana.toUpper(), ben)
                .toUtf8()));
    m_window->checkAttendanceStatus();
    ASSERT_TRUE(waitUntil([&] { return m_window->model()->notAttendingCount() == 1; }));
    // Ana is in the session: attending, under her session's row, not counted as missing.
    const TWAttendeesTableModel *rows = m_window->attendeesTableViewController()->model();
    ASSERT_EQ(rows->attendingAdapters().size(), 2);
    // The row at index 1 is Ana's: it kept the adapter of her join instead of being replaced by a
    // row made from the attendance.
    EXPECT_TRUE(rows->attendingAdapters().at(1)->pollingSessionAttendeeAdapter() != nullptr);
    EXPECT_EQ(m_window->attendingDrawerViewController()->model()->label(), u"ATTENDING (2)"_s);
    EXPECT_EQ(m_window->notAttendingDrawerViewController()->model()->label(), u"NOT ATTENDING (1)"_s);
    EXPECT_EQ(attendanceInfoRequests(), 0) << "no socket was asked";
    // The session is a local of this test and is gone before TearDown cleans up the window, so the
    // window has to let go of it here.
    m_window->cleanupPollingSessionState();
}

TEST_F(AttendeesWindowServiceUiTest, AFailedStatusChangesNothing)
{
    service().script(u"GET"_s, u"/vantry/v1/course/attendance/status/"_s + kCourse,
        FakeReply::json(500, R"({"error":"down"})"));
    // Attendance is turned on beforehand, so that a failure wrongly taken for an inactive status
    // would be seen as a change.
    m_window->updateIsAttendanceSessionActiveState(true, kAttendance);
    Posts posts({ kDidCheckAttendanceSessionStatusNotification });
    m_window->checkAttendanceStatus();
    ASSERT_TRUE(waitUntil([&] { return !service().requests().isEmpty(); }));
    // Gives the error reply time to arrive and be handled; only then does the absence of a post
    // mean that a failure is not announced.
    QTest::qWait(100);
    EXPECT_TRUE(posts.all().isEmpty());
    EXPECT_TRUE(m_window->getIsAttendanceSessionActive());
}

#include "AttendeesWindowUiTest.moc"

// A student who joins a poll twice (a device reconnecting, the id in another case) is one row under the
// headers, in the attendance's lists as without them.
TEST_F(AttendeesWindowUiTest, AStudentWhoJoinsAPollTwiceIsCountedOnce)
{
    TWAttendeesWindowController &w = window();
    TWPollingSessionModel *poll = pollingSession();
    w.updatePollingSessionModel(poll);
    w.updateIsAttendanceSessionActiveState(true, QString());
    w.setupUIState();
    postAttendanceInfo(kCourse, classOf24(0));
    expectHeadersCountTheLists(w, 0, 24);
    // Three joins with the id of student 0, whom the attendance lists as absent under another
    // name. The match must therefore go by the id: the first join moves the student over, and the
    // others leave 1 and 23 as they are.
    for (const QString &id : { studentId(0), studentId(0).toUpper(), studentId(0) })
        w.updateAfterPollingSessionAttendeeDidJoin(
            poll->addAttendeeWithFirstName(u"Mary Ann"_s, u"Smith"_s, id));
    expectHeadersCountTheLists(w, 1, 23);
}
