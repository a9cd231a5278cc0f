// The dashboard's state: selection within the two course lists, the derived flags and their change
// signals, and the user settings taken from a notification.
#include "dashboard/TWDashboardModel.h"

#include "dashboard/TWDashboardAttendanceCheck.h"

#include "SignalCount.h"
#include "doubles/SimulatedTimers.h"

#include "notifications/NotificationCenter.h"
#include "observation/Observation.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks the dashboard's model alone, with no window and no service. Short lists whose ids are a
// prefix and a row number go into the active or the archived courses; the tests then set the two
// list flags, the row and the view mode, and read back what the model derives from them. The flags
// are separate setters, so switching lists takes two calls, and setting the row afterwards is what
// tells observers of the selected course. The last tests cover the settings taken from a
// notification, the clean-up of the attendance timer and the order of the round robin.
CourseDictionaryList courses(int count, const QString &prefix)
{
    CourseDictionaryList list;
    for (int i = 0; i < count; ++i)
        list.append(JsonDict::create({ { u"id"_s, prefix + QString::number(i) } }));
    return list;
}

// A missing course reads as "(none)", so a table of cases can expect it like an id and a failure
// prints readable text.
QString selectedId(const TWDashboardModel &model)
{
    const JsonDictPtr course = model.selectedCourse();
    return course ? course->value(u"id"_s).toString() : u"(none)"_s;
}

} // namespace

TEST(DashboardModel, StartsWithNothingSelectedAndTheControlsEnabled)
{
    TWDashboardModel model;
    EXPECT_EQ(model.selectedViewMode(), EMPTY_VIEW_MODE);
    EXPECT_EQ(model.selectedCourseIndex(), -1);
    // The active list is the selected one from the start, yet row -1 names no course in it.
    EXPECT_FALSE(model.selectedCourse());
    EXPECT_TRUE(model.sidebarExpanded());
    EXPECT_TRUE(model.controlsShouldBeEnabled());
    EXPECT_TRUE(model.isWindowVisible());
    EXPECT_TRUE(model.isActiveCourseSelected());
    EXPECT_FALSE(model.isArchivedCourseSelected());
    EXPECT_EQ(model.activeSelectedCourseIndex(), -1);
    EXPECT_EQ(model.archiveSelectedCourseIndex(), -1);
    EXPECT_EQ(model.coursesCount(), 0);
    EXPECT_FALSE(model.isCourseToolbarShowing());
    EXPECT_FALSE(model.isCourseSettingsEnabled());
    // An assertion rather than an expectation, since the next line dereferences the settings.
    ASSERT_TRUE(model.allUserSettings());
    EXPECT_FALSE(model.allUserSettings()->resultsWarningMessageHidden());
}

TEST(DashboardModel, TheSelectedCourseIsTheRowOfTheSelectedListWhileTheRowIsInside)
{
    TWDashboardModel model;
    model.setActiveCourses(courses(2, u"a"_s));
    model.setArchivedCourses(courses(3, u"r"_s));

    struct Case {
        bool active;
        bool archived;
        int index;
        QString expected;
    };
    // Two active and three archived courses put the last valid rows at 1 and 2. Row 2 is therefore
    // outside the active list but inside the archived one, -5 shows that -1 is not the sole
    // negative row allowed, and with both flags off even row 0 names nothing.
    const Case cases[] = {
        { true, false, -1, u"(none)"_s },
        { true, false, 0, u"a0"_s },
        { true, false, 1, u"a1"_s },
        { true, false, 2, u"(none)"_s }, // the list's count
        { false, true, 2, u"r2"_s },
        { false, true, 3, u"(none)"_s },
        { false, true, -5, u"(none)"_s },
        { false, false, 0, u"(none)"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << c.archived << " row " << c.index);
        model.setIsActiveCourseSelected(c.active);
        model.setIsArchivedCourseSelected(c.archived);
        model.setSelectedCourseIndex(c.index);
        EXPECT_EQ(selectedId(model), c.expected);
        // The course buttons follow the selected course.
        EXPECT_EQ(model.isCourseSettingsEnabled(), c.expected != u"(none)"_s);
        EXPECT_EQ(model.isDeleteCourseEnabled(), c.expected != u"(none)"_s);
        // The count follows the list flags and not the row: row -1 in the active list still gives
        // 2, and no selected list gives 0.
        EXPECT_EQ(model.coursesCount(), c.active ? 2 : c.archived ? 3 : 0);
    }

    // Back to a valid row, so that the disabled controls are the one reason left for the buttons
    // to be off.
    model.setIsActiveCourseSelected(true);
    model.setIsArchivedCourseSelected(false);
    model.setSelectedCourseIndex(0);
    model.setControlsShouldBeEnabled(false);
    EXPECT_TRUE(model.selectedCourse());
    EXPECT_FALSE(model.isCourseSettingsEnabled());
    EXPECT_FALSE(model.isDeleteCourseEnabled());
}

TEST(DashboardModel, TheRowIsRememberedOnlyForTheSelectedList)
{
    TWDashboardModel model;
    // The lists are empty here, so the row is remembered as given, without a check against the
    // list's length.
    model.setSelectedCourseIndex(1);
    EXPECT_EQ(model.activeSelectedCourseIndex(), 1);
    EXPECT_EQ(model.archiveSelectedCourseIndex(), -1);

    model.setIsActiveCourseSelected(false);
    model.setIsArchivedCourseSelected(true);
    model.setSelectedCourseIndex(4);
    EXPECT_EQ(model.activeSelectedCourseIndex(), 1);
    EXPECT_EQ(model.archiveSelectedCourseIndex(), 4);

    // With neither list selected, row 2 is stored for neither, and the remembered 1 and 4 stay.
    model.setIsArchivedCourseSelected(false);
    model.setSelectedCourseIndex(2);
    EXPECT_EQ(model.activeSelectedCourseIndex(), 1);
    EXPECT_EQ(model.archiveSelectedCourseIndex(), 4);
}

TEST(DashboardModel, TheCourseToolbarShowsWithACourseExceptOnTheProfile)
{
    const int modes[] = { EMPTY_VIEW_MODE, ADD_COURSE_VIEW_MODE, COURSE_VIEW_MODE, HISTORY_VIEW_MODE,
        ROSTER_VIEW_MODE, PROFILE_VIEW_MODE };
    TWDashboardModel empty;
    TWDashboardModel oneActive;
    oneActive.setActiveCourses(courses(1, u"a"_s));
    // The active list stays selected in this model though its one course is archived. The toolbar
    // still shows, so it looks at both lists and not at the selected one.
    TWDashboardModel oneArchived;
    oneArchived.setArchivedCourses(courses(1, u"r"_s));
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        for (TWDashboardModel *model : { &empty, &oneActive, &oneArchived })
            model->setSelectedViewMode(mode);
        EXPECT_FALSE(empty.isCourseToolbarShowing());
        EXPECT_EQ(oneActive.isCourseToolbarShowing(), mode != PROFILE_VIEW_MODE);
        EXPECT_EQ(oneArchived.isCourseToolbarShowing(), mode != PROFILE_VIEW_MODE);
    }
}

TEST(DashboardModel, DerivedValuesNotifyWhenTheirSourcesAreSet)
{
    TWDashboardModel model;
    SignalCount selected(&model, &TWDashboardModel::selectedCourseChanged);
    SignalCount settings(&model, &TWDashboardModel::isCourseSettingsEnabledChanged);
    SignalCount remove(&model, &TWDashboardModel::isDeleteCourseEnabledChanged);
    SignalCount toolbar(&model, &TWDashboardModel::isCourseToolbarShowingChanged);
    SignalCount count(&model, &TWDashboardModel::coursesCountChanged);
    // The order to read the vectors below: selected course, settings button, delete button,
    // toolbar, count.
    const auto counts = [&] {
        return std::vector<qsizetype> { selected.size(), settings.size(), remove.size(), toolbar.size(),
            count.size() };
    };
    const auto clear = [&] {
        for (SignalCount *spy : { &selected, &settings, &remove, &toolbar, &count })
            spy->clear();
    };

    // Both lists are empty, so there is no course before or after; the three signals come from
    // setting the row, not from a changed value.
    model.setSelectedCourseIndex(0);
    EXPECT_EQ(counts(), (std::vector<qsizetype> { 1, 1, 1, 0, 0 }));
    // Set again to the same row: the observers still hear of it, as the window relies on after it
    // changed a list.
    clear();
    model.setSelectedCourseIndex(0);
    EXPECT_EQ(counts(), (std::vector<qsizetype> { 1, 1, 1, 0, 0 }));

    clear();
    // The controls flag feeds the two buttons, while the selected course does not depend on it.
    model.setControlsShouldBeEnabled(false);
    EXPECT_EQ(counts(), (std::vector<qsizetype> { 0, 1, 1, 0, 0 }));

    clear();
    model.setSelectedViewMode(PROFILE_VIEW_MODE);
    EXPECT_EQ(counts(), (std::vector<qsizetype> { 0, 0, 0, 1, 0 }));

    // Replacing a list tells the count and the toolbar, not the selected course.
    clear();
    // Each of the two setters tells the toolbar and the count once, which gives 2 and 2, even
    // though the archived list is not the selected one.
    model.setActiveCourses(courses(2, u"a"_s));
    model.setArchivedCourses(courses(1, u"r"_s));
    EXPECT_EQ(counts(), (std::vector<qsizetype> { 0, 0, 0, 2, 2 }));

    clear();
    // A list flag tells the count alone. Whoever switches lists must set the row afterwards, or
    // observers of the selected course hear nothing.
    model.setIsArchivedCourseSelected(true);
    EXPECT_EQ(counts(), (std::vector<qsizetype> { 0, 0, 0, 0, 1 }));
}

TEST(DashboardModel, KeyPathObserversSeeTheSelectedCourseChange)
{
    TWDashboardModel model;
    // Kept in a variable so that its first dictionary can be compared with the selected one at the
    // end.
    const CourseDictionaryList list = courses(2, u"a"_s);
    model.setActiveCourses(list);
    QStringList seen;
    Observation observation = observe(&model, u"selectedCourse"_s, [&](const KeyValueChange &change) {
        const JsonDictPtr course = change.newValue.value<JsonDictPtr>();
        seen.append(course ? course->value(u"id"_s).toString() : u"(none)"_s);
    });
    model.setSelectedCourseIndex(1);
    model.setSelectedCourseIndex(2);
    model.setSelectedCourseIndex(0);
    // Row 2 is past the two courses and is reported as no course. Three entries for three calls
    // also show that observing does not report the starting state.
    EXPECT_EQ(seen, (QStringList { u"a1"_s, u"(none)"_s, u"a0"_s }));
    // The course is the list's own dictionary, not a copy.
    EXPECT_EQ(model.selectedCourse(), list.at(0));
}

TEST(DashboardModel, AUserSettingsNotificationReplacesTheSettings)
{
    TWDashboardModel model;
    SignalCount changed(&model, &TWDashboardModel::allUserSettingsChanged);
    // An object the model knows nothing of: the notification counts whoever sends it.
    QObject anySender;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUserSettingsUpdatedNotification),
        &anySender, { { u"resultsWarningMessageHidden"_s, true } });
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(model.allUserSettings()->resultsWarningMessageHidden());

    // Without user info the flag falls back to false, so the settings are built anew from each
    // notification rather than merged into the old ones.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUserSettingsUpdatedNotification));
    EXPECT_FALSE(model.allUserSettings()->resultsWarningMessageHidden());
}

TEST(DashboardModel, ObservesNothingOnceGoneAndCleanupStopsTheAttendanceTimer)
{
    // The centre is shared by the whole process, so the test compares with the count it found and
    // does not expect zero.
    const int before = NotificationCenter::defaultCenter().observerCount();
    {
        TWDashboardModel model;
        EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), before + 1);
        // Must stand before the timer starts, so that the timer is a simulated one and can be
        // counted.
        SimulatedTimers timers;
        model.attendanceCheck()->startAttendanceCheckTimerWithInterval(10.0);
        EXPECT_EQ(timers.liveTimers(), 1);
        model.cleanup();
        EXPECT_EQ(timers.liveTimers(), 0);
        EXPECT_EQ(model.attendanceCheckTimer(), nullptr);
        // A second clean-up, with the timer already gone, must do no harm.
        model.cleanup();
    }
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), before);
    // The model is destroyed by now; an observer left behind would be called on a dead object.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUserSettingsUpdatedNotification));
}

TEST(DashboardModel, TheRoundRobinsNeighboursWrapAndAnUnlistedCourseCountsAsTheFirst)
{
    struct Case {
        int count;
        QString of;
        QString next;
        QString previous;
    };
    // Ids "a0".."a4"; any letter case finds a course.
    const QList<Case> cases = {
        { 5, u"a2"_s, u"a3"_s, u"a1"_s },
        { 5, u"A4"_s, u"a0"_s, u"a3"_s },
        { 5, u"a0"_s, u"a1"_s, u"a4"_s },
        // Archived or deleted since it was checked: the round robin goes on with the second course.
        { 5, u"gone"_s, u"a1"_s, u"a4"_s },
        { 1, u"a0"_s, u"a0"_s, u"a0"_s },
        { 1, u"gone"_s, u"a0"_s, u"a0"_s },
        { 0, u"a0"_s, QString(), QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(u"%1 of %2"_s.arg(c.of).arg(c.count)));
        TWDashboardModel model;
        model.setActiveCourses(courses(c.count, u"a"_s));
        const TWDashboardAttendanceCheck *check = model.attendanceCheck();
        EXPECT_EQ(check->nextRoundRobinCourseId(c.of), c.next);
        EXPECT_EQ(check->previousRoundRobinCourseId(c.of), c.previous);
        // Comparing strings does not tell a null one from an empty one, so null, the sign of an
        // empty list, is checked by itself.
        EXPECT_EQ(check->nextRoundRobinCourseId(c.of).isNull(), c.count == 0);
    }
}
