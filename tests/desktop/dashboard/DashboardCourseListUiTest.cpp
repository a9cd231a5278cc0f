// The dashboard's course lists against the fake service on loopback: the first load's selection and
// report, a web launch's course, the arrow keys, reloads, created and edited courses, and unarchiving
// through the archived course's banner.
#include "SignedInDashboardFixture.h"

#include "courses/TWAddCourseView.h"
#include "courses/TWCourseView.h"
#include "dashboard/LastSelectedCourseStore.h"
#include "dashboard/TWActiveCoursesTableViewController.h"
#include "dashboard/TWArchivedCoursesTableViewController.h"
#include "dashboard/TWCoursesTableModel.h"
#include "dashboard/TWCoursesTableViewController.h"
#include "dashboard/TWDashboardCourseListController.h"
#include "dashboard/TWDashboardLeftViewController.h"
#include "dashboard/TWDashboardSessions.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWDashboardBannerViewController.h"
#include "widgets/TWProgressIndicatorView.h"

#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The ids hold the hex letters a to d, so toUpper() gives a different string for the same
// identifier. The tests on letter case rest on that, and an id made of digits alone would let them
// pass without testing it.
const QString kPhysics = u"a1b2c3d4-0000-4000-8000-000000000001"_s;
const QString kChemistry = u"a1b2c3d4-0000-4000-8000-000000000002"_s;
const QString kBiology = u"a1b2c3d4-0000-4000-8000-000000000003"_s;
const QString kOldAstronomy = u"a1b2c3d4-0000-4000-8000-000000000004"_s;
const QString kOldGeology = u"a1b2c3d4-0000-4000-8000-000000000005"_s;

// Fills in the JSON as plain text without escaping, so a name must hold no quote or backslash. The
// third placeholder takes either a whole dateArchived field with its leading comma or nothing.
// That field is what sends a course to the archived list: record(kOldAstronomy, u"Astronomy"_s,
// true) lands there, and the same call without true counts as active.
QByteArray record(const QString &id, const QString &name, bool archived = false)
{
    return u"{\"id\":\"%1\",\"name\":\"%2\"%3}"_s
        .arg(id, name, archived ? u",\"dateArchived\":1600000000000"_s : QString())
        .toUtf8();
}

// Joins the records as they come, with a comma before each but the first, and does not check them,
// so a test can pass in a broken record on purpose. No records give {"courses":[]}, which is a
// successful load of an empty list.
FakeReply courses(const QList<QByteArray> &records)
{
    QByteArray body = "{\"courses\":[";
    for (qsizetype i = 0; i < records.size(); ++i)
        body += (i > 0 ? "," : "") + records.at(i);
    return FakeReply::json(200, body + "]}");
}

// Built when the program starts from the id constants above. Within one source file such objects
// are initialised in the order they are written, so the lists have to stay below the ids.
const QList<QByteArray> kThreeActive
    = { record(kPhysics, u"Physics"_s), record(kChemistry, u"Chemistry"_s), record(kBiology, u"Biology"_s) };

const QList<QByteArray> kTwoActiveOneArchived = { record(kPhysics, u"Physics"_s),
    record(kChemistry, u"Chemistry"_s), record(kOldAstronomy, u"Astronomy"_s, true) };

// Keeps the order of the list, so one comparison against a QStringList checks which courses are
// there and in which order.
QStringList ids(const CourseDictionaryList &list)
{
    QStringList result;
    for (const JsonDictPtr &course : list)
        result.append(course->value(u"id"_s).toString());
    return result;
}

// The course names a course table shows, row by row.
QStringList tableNames(const TWCoursesTableViewController *table)
{
    QStringList names;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        names.append(table->model()->index(row, 0).data().toString());
    return names;
}

// Posts without a sender. The tests look at the model right after a post and do not wait, so they
// count on the observers having run by the time this returns.
void post(const char *name, const QVariantMap &userInfo = {})
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), nullptr, userInfo);
}

// What the course window posts after it saved a course.
void courseWasEdited(const QString &action, const JsonDictPtr &course)
{
    // The course is wrapped as a JsonDictPtr, not as a map or as text, so a receiver has to ask
    // the QVariant for that same type.
    post(kCourseWasEditedNotification,
        { { QString::fromLatin1(kCourseWasEditedActionKey), action },
            { QString::fromLatin1(kCourseWasEditedDictionaryKey), QVariant::fromValue(course) } });
}

// Puts a scripted alert presenter in place for the length of a test, so that a test can check
// which alerts came up, or that none did.
class DashboardCourseListTest : public SignedInDashboardTest {
protected:
    // Asks the controller anew at each call and keeps no pointer of its own, which matters in
    // tests that sign in several times. The tests call it only after create() or signIn().
    TWDashboardModel *model() const { return m_controller->model(); }
    void saveLastSelected(const QString &courseId)
    {
        // The saved course belongs to a user, so it is stored under kUser, the id the fixture
        // signs in with. The parsed identifier is dereferenced unchecked, so kUser must be a
        // well-formed id.
        LastSelectedCourseStore::saveLastSelectedCourse(courseId, *VantryID::identifierFromString(kUser));
    }
    // Sends a release with no press before it, straight to the window, so what moves the selection
    // in these tests is the handling of the release. Whole key presses on a focused widget have
    // their own test further down.
    void keyUp(Qt::Key key) { QTest::keyRelease(m_controller->window(), key); }

    ScriptedAlertPresenter m_alerts;
    // Declared after m_alerts because members are destroyed in reverse order: the scope ends while
    // the presenter it points to still exists.
    ScopedCurrent<AlertPresenter> m_scopedAlerts { &m_alerts };
};

TEST_F(DashboardCourseListTest, TheFirstLoadSelectsTheSavedCourseOrTheFirst)
{
    struct Case {
        QString saved;
        int index;
    };
    // The saved id is matched without regard to letter case; one the list lacks falls back to the first.
    for (const Case &c :
        { Case { kChemistry.toUpper(), 1 }, Case { kOldAstronomy, 0 }, Case { QString(), 0 } }) {
        SCOPED_TRACE(c.saved.toStdString());
        // The delegate is shared by all rounds of the loop, so its record is emptied to let the
        // check below see this round's single call.
        m_delegate.m_calls.clear();
        // An empty id stands for a user with nothing saved, so the store is not written at all in
        // that round.
        if (!c.saved.isEmpty())
            saveLastSelected(c.saved);
        // The archived course comes in the same reply as the active ones, so the load has to split
        // them. It also makes the second case sharper: the saved Astronomy is in the reply, yet
        // not among the active courses, and the selection falls back to row 0.
        service().script(u"GET"_s, kCoursesPath,
            courses(kThreeActive + QList { record(kOldAstronomy, u"Astronomy"_s, true) }));
        signIn();
        EXPECT_EQ(m_delegate.m_calls, QStringList({ u"completed"_s }));
        EXPECT_EQ(ids(model()->activeCourses()), QStringList({ kPhysics, kChemistry, kBiology }));
        EXPECT_EQ(ids(model()->archivedCourses()), QStringList({ kOldAstronomy }));
        EXPECT_TRUE(model()->isActiveCourseSelected());
        EXPECT_EQ(model()->selectedCourseIndex(), c.index);
        EXPECT_EQ(model()->selectedViewMode(), COURSE_VIEW_MODE);
        // Compares with the model's own entry, so the view must show the course at the selected
        // index and not merely have the right index beside it.
        EXPECT_EQ(m_controller->courseView()->instructorCourse(), model()->activeCourses().at(c.index));
        // Takes away the saved selection, so that the round with an empty id runs without one
        // instead of reading what an earlier round left behind.
        QFile::remove(LastSelectedCourseStore::path());
    }
}

TEST_F(DashboardCourseListTest, OnlyArchivedCoursesOfferTheAddCourseViewUnlessTheProfileShows)
{
    for (const bool profile : { false, true }) {
        SCOPED_TRACE(profile);
        m_delegate.m_calls.clear();
        service().script(u"GET"_s, kCoursesPath, courses({ record(kOldAstronomy, u"Astronomy"_s, true) }));
        create();
        // Has to come between create() and load(): the load is what picks the view mode, and the
        // test wants the profile already showing when it finishes.
        if (profile)
            m_controller->model()->setSelectedViewMode(PROFILE_VIEW_MODE);
        load();
        EXPECT_EQ(m_delegate.m_calls, QStringList({ u"completed"_s }));
        EXPECT_FALSE(model()->isActiveCourseSelected());
        EXPECT_EQ(ids(model()->archivedCourses()), QStringList({ kOldAstronomy }));
        // With no active course the load would turn to the add course view, but a profile the user
        // has already opened is left in place.
        EXPECT_EQ(model()->selectedViewMode(), profile ? PROFILE_VIEW_MODE : ADD_COURSE_VIEW_MODE);
    }
}

TEST_F(DashboardCourseListTest, AFailedReloadChangesNothingAndTellsNobody)
{
    // The replies are used in order: the list answers the load at sign-in, the 500 answers the
    // reload.
    service().script(
        u"GET"_s, kCoursesPath, { courses(kThreeActive), FakeReply::json(500, R"({"error":{}})") });
    signIn();
    // Moves off row 0, the row a first load would choose, so that a reload which wrongly reset the
    // selection would show.
    m_controller->courseListController()->updateAfterTableRowSelected(2);
    refreshAndWait();
    // Proves that the reload reached the service. Without this, the checks below would also pass
    // if no second request had been made.
    EXPECT_EQ(service().requests(u"GET"_s, kCoursesPath).size(), 2);
    // The one call is from the first load; the failed reload adds neither "completed" nor
    // "failed".
    EXPECT_EQ(m_delegate.m_calls, QStringList({ u"completed"_s }));
    EXPECT_EQ(ids(model()->activeCourses()), QStringList({ kPhysics, kChemistry, kBiology }));
    EXPECT_EQ(model()->selectedCourseIndex(), 2);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

// A record that cannot be read is left out (and logged); a text holding U+0000 is read, and the rest of the
// reply is shown as it came.
TEST_F(DashboardCourseListTest, ARecordThatCannotBeReadIsLeftOutAndTheOthersShown)
{
    // Six entries, of which the first and the last can be read. The others have a number as name,
    // a number as id, a bare string in place of an object, and meeting times given as text. Each
    // is dropped on its own, without failing the load or its neighbours.
    service().script(u"GET"_s, kCoursesPath,
        courses(
            { u"{\"id\":\"%1\",\"name\":\"Physics\",\"term\":\"Fall\\u0000 2026\"}"_s.arg(kPhysics).toUtf8(),
                u"{\"id\":\"%1\",\"name\":42,\"term\":[\"Fall\"],\"startDate\":\"soon\"}"_s.arg(kChemistry)
                    .toUtf8(),
                R"({"id":7,"name":"Seven"})", R"("not a course")",
                u"{\"id\":\"%1\",\"name\":\"Astronomy\",\"meetingTimes\":[\"Monday\"]}"_s.arg(kOldAstronomy)
                    .toUtf8(),
                record(kBiology, u"Biology"_s) }));
    signIn();
    EXPECT_EQ(m_delegate.m_calls, QStringList({ u"completed"_s }));
    ASSERT_EQ(ids(model()->activeCourses()), QStringList({ kPhysics, kBiology }));
    // The table is checked as well as the model, since a dropped record must not leave an empty
    // row between Physics and Biology.
    EXPECT_EQ(tableNames(m_controller->dashboardLeftViewController()->activeCoursesTableViewController()),
        QStringList({ u"Physics"_s, u"Biology"_s }));
    // The null character is added as a QChar so that it counts as part of the text. The expected
    // term is ten characters long: "Fall", U+0000 and " 2026". Handling it as a C string somewhere
    // on the way would cut it to "Fall".
    EXPECT_EQ(
        model()->activeCourses().first()->value(u"term"_s).toString(), u"Fall"_s + QChar(0) + u" 2026"_s);
    EXPECT_EQ(model()->selectedCourseIndex(), 0);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

// A reply that is no course list (a page of some other server, or JSON of another shape) is a failed load,
// not an instructor without courses.
TEST_F(DashboardCourseListTest, AReplyThatIsNoCourseListFailsTheLoad)
{
    // Each reply has status 200, so the load can fail only because of the body: one is not JSON,
    // one has a list at the top level, and one has "courses" as an object where a list is needed.
    const QList<std::pair<const char *, FakeReply>> cases {
        { "a web page",
            FakeReply::text(200, "<html><body>Sign in to the network</body></html>", u"text/html"_s) },
        { "a list", FakeReply::json(200, "[]") },
        { "an object without lists", FakeReply::json(200, R"({"courses":{"id":"x"}})") },
    };
    for (const auto &[name, reply] : cases) {
        SCOPED_TRACE(name);
        m_delegate.m_calls.clear();
        service().script(u"GET"_s, kCoursesPath, reply);
        signIn();
        // Exactly one "failed" and no "completed", which is how the delegate can tell this from an
        // account that has no courses yet.
        EXPECT_EQ(m_delegate.m_calls, QStringList({ u"failed"_s }));
        EXPECT_TRUE(model()->activeCourses().isEmpty());
    }
}

TEST_F(DashboardCourseListTest, AWebLaunchStartsThePollOnceForItsCourseInAnyLetterCase)
{
    service().script(u"GET"_s, kCoursesPath, courses(kThreeActive));
    // The launch id is given in upper case while the service lists it in lower case, so finding
    // the course takes a comparison of identifiers, not of strings.
    create(VantryID::identifierFromString(kBiology.toUpper()));
    // Both named: the poll wins and the quiz is not looked at.
    m_controller->setStartQuizCourseId(VantryID::identifierFromString(kChemistry));
    TWDashboardCourseListController *courseList = m_controller->courseListController();
    // A spy records only what is emitted after it is attached. The controller exists from create()
    // on and the signals come during load(), so the spies go between the two.
    QSignalSpy polls(courseList, &TWDashboardCourseListController::startCourseSessionRequested);
    QSignalSpy quizzes(courseList, &TWDashboardCourseListController::createQuizzingSessionRequested);
    load();
    ASSERT_EQ(polls.size(), 1);
    // The signal carries the model's own entry for Biology, at row 2, and the selection moves to
    // that row instead of the usual first one.
    EXPECT_EQ(polls.at(0).at(0).value<JsonDictPtr>(), model()->activeCourses().at(2));
    EXPECT_EQ(model()->selectedCourseIndex(), 2);
    EXPECT_EQ(quizzes.size(), 0);
    // The id is cleared once it has been used. If it stayed, the next reload would find the course
    // again and start a second poll.
    EXPECT_FALSE(m_controller->startPollCourseId().has_value());
    ASSERT_NE(m_controller->sessions()->courseSessionToolbar(), nullptr) << "the poll's toolbar opens";

    // Loads the list again with the poll already started: the counts must stay at 1 and 0. The
    // quiz id that lost to the poll must not be taken up now either.
    refreshAndWait();
    EXPECT_EQ(polls.size(), 1);
    EXPECT_EQ(quizzes.size(), 0);
}

TEST_F(DashboardCourseListTest, AWebLaunchForACourseNotListedStartsNothing)
{
    service().script(u"GET"_s, kCoursesPath, courses(kThreeActive));
    create();
    // Geology is not among the three courses of the reply, so there is nothing to start. The load
    // carries on as an ordinary one, with the first row selected and no alert.
    m_controller->setStartQuizCourseId(VantryID::identifierFromString(kOldGeology));
    QSignalSpy quizzes(m_controller->courseListController(),
        &TWDashboardCourseListController::createQuizzingSessionRequested);
    load();
    EXPECT_EQ(quizzes.size(), 0);
    EXPECT_EQ(model()->selectedCourseIndex(), 0);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(DashboardCourseListTest, ArrowKeysWrapBothWaysAndOthersDoNothing)
{
    service().script(u"GET"_s, kCoursesPath, courses(kThreeActive));
    signIn();
    // With three rows, Up from row 0 wraps to row 2, and Down from row 2 wraps back to row 0. The
    // next Down is a plain step to row 1.
    keyUp(Qt::Key_Up);
    EXPECT_EQ(model()->selectedCourseIndex(), 2);
    keyUp(Qt::Key_Down);
    EXPECT_EQ(model()->selectedCourseIndex(), 0);
    keyUp(Qt::Key_Down);
    EXPECT_EQ(model()->selectedCourseIndex(), 1);
    keyUp(Qt::Key_Left);
    keyUp(Qt::Key_Return);
    EXPECT_EQ(model()->selectedCourseIndex(), 1);
    // The window title follows the selected course, so it shows that the view moved along with the
    // index.
    EXPECT_EQ(m_controller->window()->windowTitle(), u"Chemistry"_s);
}

// A real key is a press and a release: on the course list or on the session button with the focus, Down
// moves one row on from the row shown selected, Up one back, and the list shows the row it moved to.
TEST_F(DashboardCourseListTest, AWholeArrowKeyPressMovesOneRowFromTheSelectedOne)
{
    service().script(u"GET"_s, kCoursesPath, courses(kThreeActive));
    signIn();
    TWDashboardLeftViewController *left = m_controller->dashboardLeftViewController();
    QWidget *list = left->getActiveCoursesTableView();
    QWidget *start = m_controller->courseView()->quizzingStartSessionButton();
    ASSERT_EQ(model()->selectedCourseIndex(), 0);
    // The cases share one window and build on each other: the row expected by one is where the
    // next starts. From row 0 the selection goes to 1, 2, back to 1, and to 2 again, so changing
    // or reordering a case shifts those after it.
    struct Case {
        QWidget *target;
        Qt::Key key;
        int row;
    };
    for (const Case &c : { Case { list, Qt::Key_Down, 1 }, Case { list, Qt::Key_Down, 2 },
             Case { list, Qt::Key_Up, 1 }, Case { start, Qt::Key_Down, 2 } }) {
        // Gives the button the keyboard focus as tabbing to it would, since the last case is about
        // an arrow key pressed while the focus is away from the list.
        if (c.target == start)
            start->setFocus(Qt::TabFocusReason);
        // Sends both the press and the release. If the focused widget moved the row on the press
        // and the window moved it again on the release, the first Down would end on row 2 instead
        // of 1.
        QTest::keyClick(c.target, c.key);
        EXPECT_EQ(model()->selectedCourseIndex(), c.row) << c.target->metaObject()->className();
        // The model's index and the row the table marks as selected are held separately, so both
        // are checked; otherwise the list could highlight a different course from the one shown.
        EXPECT_EQ(left->activeCoursesTableViewController()->model()->selectedRow(), c.row);
    }
}

TEST_F(DashboardCourseListTest, ArrowKeysInAnEmptyListLeaveTheViewAlone)
{
    service().script(u"GET"_s, kCoursesPath, courses({ record(kOldAstronomy, u"Astronomy"_s, true) }));
    signIn();
    // coursesCount() leaves archived courses out: the reply holds one, and the count is still 0.
    ASSERT_EQ(model()->coursesCount(), 0);
    // With no rows there is nothing to wrap to. Both directions have to leave the index at -1 and
    // the selected course null, and must not switch from the add course view to an empty course.
    for (const Qt::Key key : { Qt::Key_Down, Qt::Key_Up }) {
        keyUp(key);
        EXPECT_EQ(model()->selectedViewMode(), ADD_COURSE_VIEW_MODE);
        EXPECT_EQ(model()->selectedCourseIndex(), -1);
        EXPECT_EQ(model()->selectedCourse(), nullptr);
    }
}

TEST_F(DashboardCourseListTest, AReloadKeepsTheRowAndAShorterListClampsIt)
{
    // One reply for each load: the sign-in and the two reloads. Geology is sent here without an
    // archive date, so it counts as active and pushes the other courses down a row.
    service().script(u"GET"_s, kCoursesPath,
        { courses(kThreeActive),
            courses({ record(kOldGeology, u"Geology"_s), record(kPhysics, u"Physics"_s),
                record(kChemistry, u"Chemistry"_s) }),
            courses({ record(kPhysics, u"Physics"_s), record(kChemistry, u"Chemistry II"_s) }) });
    signIn();
    // Selects Biology at row 2. After the first reload row 2 holds Chemistry; after the second the
    // list has two rows, so index 2 is clamped to 1, the last one.
    m_controller->courseListController()->updateAfterTableRowSelected(2);
    // The row is kept, not the course: one inserted before it moves the selection to another.
    refreshAndWait();
    EXPECT_EQ(model()->selectedCourseIndex(), 2);
    EXPECT_EQ(m_controller->window()->windowTitle(), u"Chemistry"_s);
    refreshAndWait();
    ASSERT_EQ(model()->activeCourses().size(), 2);
    EXPECT_EQ(model()->selectedCourseIndex(), 1);
    EXPECT_EQ(m_controller->courseView()->instructorCourse(), model()->activeCourses().at(1));
    // The new name shows that the view was given the entry from the latest reply, not the older
    // Chemistry with the same id.
    EXPECT_EQ(m_controller->window()->windowTitle(), u"Chemistry II"_s);
}

TEST_F(DashboardCourseListTest, CreatedAndEditedCoursesLandInTheRightList)
{
    service().script(u"GET"_s, kCoursesPath, courses(kTwoActiveOneArchived));
    signIn();

    // The start date is in milliseconds, as the service sends it. The model keeps whole seconds
    // with the rest cut off, not rounded: 1700000000999 becomes 1700000000.
    auto created = JsonDict::create(
        { { u"id"_s, kBiology }, { u"name"_s, u"Biology"_s }, { u"startDate"_s, int64_t(1700000000999) } });
    courseWasEdited(u"created"_s, created);
    // A created course goes to the end of the active list and is selected there, at index 2.
    EXPECT_EQ(ids(model()->activeCourses()), QStringList({ kPhysics, kChemistry, kBiology }));
    EXPECT_EQ(model()->activeCourses().last()->value(u"startDate"_s).toInt64(), 1700000000);
    EXPECT_EQ(model()->selectedCourseIndex(), 2);
    EXPECT_EQ(model()->selectedViewMode(), COURSE_VIEW_MODE);

    // Archived by its edit while the active list is selected: it leaves for the end of the archive and
    // the first active course is selected.
    auto archived = JsonDict::create({ { u"id"_s, kChemistry }, { u"name"_s, u"Chemistry (old)"_s },
        { u"dateArchived"_s, int64_t(1700000000) } });
    courseWasEdited(u"edited"_s, archived);
    EXPECT_EQ(ids(model()->activeCourses()), QStringList({ kPhysics, kBiology }));
    EXPECT_EQ(ids(model()->archivedCourses()), QStringList({ kOldAstronomy, kChemistry }));
    // The archive holds the very dictionary that was posted, so the name given by the edit,
    // "Chemistry (old)", comes with it.
    EXPECT_EQ(model()->archivedCourses().last(), archived);
    EXPECT_EQ(model()->selectedCourseIndex(), 0);

    // An edit replaces the entry only when its id is exactly the same; it is found either way.
    auto renamed = JsonDict::create({ { u"id"_s, kBiology.toUpper() }, { u"name"_s, u"Biology II"_s } });
    courseWasEdited(u"edited"_s, renamed);
    // The upper-case id was enough to find and select Biology at index 1, but the old entry with
    // its old name stays.
    EXPECT_EQ(model()->activeCourses().last()->value(u"name"_s).toString(), u"Biology"_s);
    EXPECT_EQ(model()->selectedCourseIndex(), 1);
    // Gives the same dictionary the exact id and posts it again. The letter case of the id is the
    // only difference between the two edits, so it alone decides whether the entry is replaced.
    renamed->insert(u"id"_s, kBiology);
    courseWasEdited(u"edited"_s, renamed);
    EXPECT_EQ(model()->activeCourses().last(), renamed);
    EXPECT_EQ(m_controller->window()->windowTitle(), u"Biology II"_s);
    // The course list shows the new name at once, not at its next load.
    EXPECT_EQ(tableNames(m_controller->dashboardLeftViewController()->activeCoursesTableViewController()),
        QStringList({ u"Physics"_s, u"Biology II"_s }));
    EXPECT_EQ(tableNames(m_controller->dashboardLeftViewController()->archivedCoursesTableViewController()),
        QStringList({ u"Astronomy"_s, u"Chemistry (old)"_s }));
}

TEST_F(DashboardCourseListTest, TheFirstCourseCreatedTakesThePlaceOfTheWelcome)
{
    service().script(u"GET"_s, kCoursesPath, courses({}));
    signIn();
    // isVisible() is true only when the widget's ancestors are shown too, so without this the
    // check on the welcome would fail from the start.
    m_controller->window()->show();
    QWidget *welcome = m_controller->addCourseView();
    ASSERT_TRUE(welcome->isVisible());

    courseWasEdited(u"created"_s, JsonDict::create({ { u"id"_s, kPhysics }, { u"name"_s, u"Physics"_s } }));
    EXPECT_FALSE(welcome->isVisible()) << "the welcome goes with the first course";
    EXPECT_TRUE(m_controller->courseView()->isVisible());
    EXPECT_EQ(model()->selectedViewMode(), COURSE_VIEW_MODE);
    EXPECT_TRUE(model()->isActiveCourseSelected());
    EXPECT_EQ(model()->selectedCourseIndex(), 0);
    EXPECT_EQ(m_controller->window()->windowTitle(), u"Physics"_s);
}

TEST_F(DashboardCourseListTest, RowClicksChooseTheListAndItsBannersAndDrawersReachTheModel)
{
    service().script(u"GET"_s, kCoursesPath, courses(kTwoActiveOneArchived));
    signIn();
    m_controller->window()->show();
    TWCourseView *panel = m_controller->courseView();
    QSignalSpy banners(
        m_controller->courseListController(), &TWDashboardCourseListController::archivedBannersShownChanged);
    // Posts what a course table posts for a pressed row. This tests how the dashboard reacts to
    // the table's id and row, and lets a test name a table that does not exist.
    const auto click = [](const QString &table, int row) {
        post(kCoursesTableRowWasPressedNotification,
            { { QString::fromLatin1(kCoursesTableIdKey), table },
                { QString::fromLatin1(kCoursesTableRowKey), row } });
    };

    click(u"archived"_s, 0);
    EXPECT_TRUE(model()->isArchivedCourseSelected());
    EXPECT_FALSE(model()->isActiveCourseSelected());
    // Both lists have a row 0, so comparing the course itself shows that the index is now read
    // against the archive.
    EXPECT_EQ(model()->selectedCourse(), model()->archivedCourses().first());
    EXPECT_FALSE(panel->bannerViewController()->isHidden());
    EXPECT_TRUE(panel->sessionButtonContainerView()->isHidden());
    // Each change between the lists emits once, with true when the archive's banner appears and
    // false when it goes. The second click brings the count to 2.
    ASSERT_EQ(banners.size(), 1);
    EXPECT_TRUE(banners.last().at(0).toBool());

    click(u"active"_s, 1);
    EXPECT_TRUE(model()->isActiveCourseSelected());
    EXPECT_FALSE(model()->isArchivedCourseSelected());
    EXPECT_EQ(model()->selectedCourse(), model()->activeCourses().at(1));
    EXPECT_TRUE(panel->bannerViewController()->isHidden());
    EXPECT_FALSE(panel->sessionButtonContainerView()->isHidden());
    ASSERT_EQ(banners.size(), 2);
    EXPECT_FALSE(banners.last().at(0).toBool());

    // A table the dashboard does not know keeps the list and only moves the row.
    click(u"other"_s, 0);
    EXPECT_TRUE(model()->isActiveCourseSelected());
    EXPECT_EQ(model()->selectedCourseIndex(), 0);
    // Still 2, because the active list was selected before and after: the signal reports a change,
    // not each click.
    EXPECT_EQ(banners.size(), 2);

    post(kActiveCoursesDrawerDidToggleNotification, { { QString::fromLatin1(kDrawerIsCollapsedKey), true } });
    post(kArchivedCoursesDrawerDidToggleNotification,
        { { QString::fromLatin1(kDrawerIsCollapsedKey), true } });
    EXPECT_TRUE(model()->isActiveDrawerCollapsed());
    EXPECT_TRUE(model()->isArchivedDrawerCollapsed());
    // Posted without the collapsed key. A missing value reads as false, so the drawer counts as
    // open again.
    post(kActiveCoursesDrawerDidToggleNotification);
    EXPECT_FALSE(model()->isActiveDrawerCollapsed());
}

// Starts its tests from an archived course that is already selected, with the banner and its
// button on show.
class DashboardUnarchiveTest : public DashboardCourseListTest {
protected:
    void signInWithArchive(const QList<QByteArray> &archive)
    {
        // Physics is put first so that there is one active course in each test, and an unarchived
        // course can be seen to land behind it. The archive must not be empty, since row 0 of it
        // is selected below.
        service().script(u"GET"_s, kCoursesPath, courses(QList { record(kPhysics, u"Physics"_s) } + archive));
        signIn();
        m_controller->window()->show();
        post(kCoursesTableRowWasPressedNotification,
            { { QString::fromLatin1(kCoursesTableIdKey), u"archived"_s },
                { QString::fromLatin1(kCoursesTableRowKey), 0 } });
    }
    TWDashboardBannerViewController *banner() const
    {
        return m_controller->courseView()->bannerViewController();
    }
    // The client asks for the course's record once the service has unarchived it.
    void scriptUnarchive(const QString &id, const FakeReply &record)
    {
        // Two replies for one press of the button. The course id is part of the path of the first
        // request, but the path of the second is the same for each course. Both have to be
        // scripted before the press.
        service().script(
            u"PUT"_s, u"/vantry/v7/account/course/unarchive/"_s + id, FakeReply::json(200, "{}"));
        service().script(u"GET"_s, u"/vantry/v4/course/info"_s, record);
    }
    // Clicks the real button and waits until no network task is left and the overlay is hidden, so
    // that later checks see the end state. An ASSERT returns only from the function it stands in:
    // on a timeout the failure is recorded, but the calling test runs on.
    void pressUnarchive()
    {
        QTest::mouseClick(banner()->button(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil(
            [this] { return model()->networkTaskCount() == 0 && m_controller->overlayView()->isHidden(); }));
    }
};

TEST_F(DashboardUnarchiveTest, TheOnlyArchivedCourseMovesToTheEndOfTheActiveListAndIsSelected)
{
    signInWithArchive({ record(kOldAstronomy, u"Astronomy"_s, true) });
    EXPECT_FALSE(banner()->isHidden());
    EXPECT_TRUE(m_controller->courseView()->sessionButtonContainerView()->isHidden());
    QSignalSpy banners(
        m_controller->courseListController(), &TWDashboardCourseListController::archivedBannersShownChanged);
    // The record comes with times in milliseconds, a meeting time within its list as well, and
    // with no end date. The checks below expect whole seconds, 1700003600500 becoming 1700003600,
    // and 0 for the missing end date.
    scriptUnarchive(kOldAstronomy,
        FakeReply::json(200,
            u"{\"id\":\"%1\",\"name\":\"Astronomy\",\"startDate\":1700000000999,\"meetingTimes\":[1700003600500]}"_s
                .arg(kOldAstronomy)
                .toUtf8()));
    pressUnarchive();
    // An ASSERT, because the lines below take the last course and would read from an empty list if
    // the move had not happened.
    ASSERT_EQ(ids(model()->activeCourses()), QStringList({ kPhysics, kOldAstronomy }));
    EXPECT_TRUE(model()->archivedCourses().isEmpty());
    const JsonDictPtr course = model()->activeCourses().last();
    EXPECT_EQ(course->value(u"startDate"_s).toInt64(), 1700000000);
    EXPECT_EQ(course->value(u"endDate"_s).toInt64(), 0);
    ASSERT_NE(course->value(u"meetingTimes"_s).toList(), nullptr);
    EXPECT_EQ(course->value(u"meetingTimes"_s).toList()->at(0).toInt64(), 1700003600);
    EXPECT_TRUE(model()->isActiveCourseSelected());
    // The archive is now empty, so the selection follows the course to its new place, behind
    // Physics at index 1.
    EXPECT_EQ(model()->selectedCourseIndex(), 1);
    EXPECT_EQ(model()->selectedCourse(), course);
    EXPECT_TRUE(banner()->isHidden());
    // Looks at the last value only: what counts is that the banner ends up hidden, not how many
    // signals led there.
    ASSERT_FALSE(banners.isEmpty());
    EXPECT_FALSE(banners.last().at(0).toBool());
    EXPECT_FALSE(m_controller->courseView()->sessionButtonContainerView()->isHidden());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    EXPECT_TRUE(service()
                    .lastRequest(u"PUT"_s, u"/vantry/v7/account/course/unarchive/"_s + kOldAstronomy)
                    .signatureValid());
}

TEST_F(DashboardUnarchiveTest, OneOfTwoArchivedCoursesLeavesTheOtherSelectedWithItsBanner)
{
    // Two archived courses, with Astronomy at row 0 selected. Once it leaves, Geology moves up to
    // row 0, so the archive stays selected and the banner now belongs to Geology. This is the
    // counterpart of the test above, where the emptied archive hands the selection to the active
    // list.
    signInWithArchive(
        { record(kOldAstronomy, u"Astronomy"_s, true), record(kOldGeology, u"Geology"_s, true) });
    scriptUnarchive(kOldAstronomy,
        FakeReply::json(200, u"{\"id\":\"%1\",\"name\":\"Astronomy\"}"_s.arg(kOldAstronomy).toUtf8()));
    pressUnarchive();
    EXPECT_EQ(ids(model()->activeCourses()), QStringList({ kPhysics, kOldAstronomy }));
    EXPECT_EQ(ids(model()->archivedCourses()), QStringList({ kOldGeology }));
    EXPECT_TRUE(model()->isArchivedCourseSelected());
    EXPECT_EQ(model()->selectedCourse(), model()->archivedCourses().first());
    EXPECT_FALSE(banner()->isHidden());
}

TEST_F(DashboardUnarchiveTest, AFailureShowsItsAlertOnceAndMovesNothing)
{
    signInWithArchive({ record(kOldAstronomy, u"Astronomy"_s, true) });
    // Only the PUT is scripted. The course's record is asked for after a successful unarchive, so
    // a failed one needs no second reply.
    service().script(u"PUT"_s, u"/vantry/v7/account/course/unarchive/"_s + kOldAstronomy,
        FakeReply::json(500, R"({"error":{}})"));
    pressUnarchive();
    // Checks the count before reading the first alert, which also rules out a second alert for the
    // same failure.
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().first().messageText, QString::fromLatin1(kUnarchiveFailedMessage));
    EXPECT_EQ(ids(model()->activeCourses()), QStringList({ kPhysics }));
    EXPECT_EQ(ids(model()->archivedCourses()), QStringList({ kOldAstronomy }));
    // The course stays selected in the archive with its banner still showing, so the button
    // remains there for another try.
    EXPECT_TRUE(model()->isArchivedCourseSelected());
    EXPECT_FALSE(banner()->isHidden());
}

} // namespace
