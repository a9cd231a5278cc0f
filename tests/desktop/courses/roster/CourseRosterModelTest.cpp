// The roster model without a service: the rows it builds from participants, the split into tabs, the check
// boxes and the sorting of the rows on show.
#include "RosterFixtures.h"

#include "courses/roster/CourseRosterNotifications.h"
#include "courses/roster/TWCourseRosterViewModel.h"
#include "frame/TWDependencyResolver.h"

#include "notifications/NotificationCenter.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kRed = QColor::fromRgbF(1, 0, 0);
// The same grey that describe() prints as #999999.
const QColor kGrey = QColor(0x99, 0x99, 0x99);

// The text with each run's colour, "-" for none: "0A[#ff0000], [-]1B[#000000]".
QString describe(const TWAttributedString &text)
{
    QString out;
    // The end of the text written so far. Text between it and the next run belongs to no run and
    // is marked [-]. For "0A, 1B" with runs at 0 and 4, each 2 long, the first run moves it to 2,
    // then ", " is written as ", [-]" before 1B. This relies on runs that are in ascending order
    // and do not overlap.
    qsizetype at = 0;
    for (const TWAttributedString::Run &run : text.runs()) {
        if (run.start > at)
            out += text.string().mid(at, run.start - at) + u"[-]"_s;
        // A run without a colour also prints "-", so it reads the same as text outside the runs.
        out += text.string().mid(run.start, run.length) + u"["_s
            + (run.foregroundColor ? run.foregroundColor->name() : u"-"_s) + u"]"_s;
        at = run.start + run.length;
    }
    // Text after the last run would otherwise vanish from the result, and a stray trailing
    // delimiter would go unnoticed.
    if (at < text.string().size())
        out += text.string().mid(at) + u"[-]"_s;
    return out;
}

class RosterModel : public ::testing::Test {
protected:
    TWDependencyResolver m_resolver;
    // Built from the resolver above it, and watched by the tester below it, so the three must stay
    // in this order. The tests never sign in or reach a service.
    TWCourseRosterViewModel model { m_resolver };
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::Fatal };

    QStringList names() const
    {
        // Left in display order, unsorted, because that order is what the sorting tests check.
        QStringList out;
        for (const auto &row : model.participants())
            out.append(row->name);
        return out;
    }
};

} // namespace

TEST(RosterRows, NamesStatusColoursAndClickerIds)
{
    // The participants in the table all have id 1, so a single expected id serves for each row.
    const QString self = rosterId(1);
    struct Case {
        const char *what;
        KeloParticipantPtr participant;
        QString name;
        QString clickerIds;
        bool iconHidden;
    };
    // The last two arguments are the blocked flag and the flag for a student who removed himself;
    // only the second is set here, and it gives the grey text and "Dropped".
    auto dropped = rosterStudent(1, u"Dana"_s, u"Dahl"_s, { u"55AA"_s }, false, true);
    auto unregisteredClicker = rosterStudent(1, QString(), QString(), { u"0A"_s });
    // The student has a registered clicker in conflict and an unregistered one. The row shows only
    // the unregistered ID, in black, and the conflict on 0A brings neither red nor an icon.
    unregisteredClicker->setNonRegisteredClickerId(u"3C3C"_s);
    rosterConflict(unregisteredClicker, u"0A"_s, rosterId(2), { self });
    auto ownsIt = rosterStudent(1, u"Ada"_s, u"Berg"_s, { u"0a1b"_s });
    // The owner is this same student, written in lower case, and the clicker ID differs in case as
    // well. Both must match regardless of case for the ID to stay plain.
    rosterConflict(ownsIt, u"0A1B"_s, self.toLower(), { rosterId(2) });
    auto twoRedOnePlain = rosterStudent(1, u"Chen"_s, u"Costa"_s, { u"AA"_s, u"bb"_s, u"CC"_s });
    // Two entries would be cut to one by the record; both apply here as the model sees them.
    auto first = std::make_shared<KeloClickerConflict>();
    first->setRemoteId(u"aa"_s);
    first->setCurOwner(rosterId(2));
    auto second = std::make_shared<KeloClickerConflict>();
    second->setRemoteId(u"BB"_s);
    second->setCurOwner(rosterId(3).toLower());
    // The entries "aa" and "BB" must match the clickers "AA" and "bb". "CC" has no entry and stays
    // black.
    twoRedOnePlain->setClickerConflicts({ first, second });
    auto onlyRed = rosterStudent(1, u"Eli"_s, u"Evans"_s, { u"AA"_s });
    rosterConflict(onlyRed, u"AA"_s, rosterId(2), {});

    // The delimiter ", " carries no colour, so it shows as ", [-]" between IDs. One red ID is
    // enough to bring up the icon.
    const Case cases[] = {
        { "first name only", rosterStudent(1, u"Ada"_s, QString()), u"-- Not Registered --"_s, QString(),
            true },
        { "last name only", rosterStudent(1, QString(), u"Berg"_s), u"-- Not Registered --"_s, QString(),
            true },
        { "dropped: grey", dropped, u"Dahl, Dana"_s, u"55AA[#999999]"_s, true },
        { "unregistered clicker alone, no icon", unregisteredClicker, u"-- Not Registered --"_s,
            u"3C3C[#000000]"_s, true },
        { "owned by this student: plain", ownsIt, u"Berg, Ada"_s, u"0a1b[#000000]"_s, true },
        { "two red then plain", twoRedOnePlain, u"Costa, Chen"_s,
            u"AA[#ff0000], [-]bb[#ff0000], [-]CC[#000000]"_s, false },
        { "only red: no trailing delimiter", onlyRed, u"Evans, Eli"_s, u"AA[#ff0000]"_s, false },
        { "only plain: no trailing delimiter", rosterStudent(1, u"Fay"_s, u"Frey"_s, { u"01"_s, u"02"_s }),
            u"Frey, Fay"_s, u"01[#000000], [-]02[#000000]"_s, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Builds the row from the participant alone, so this test needs no model or fixture.
        const TWCourseRosterTableAdapterPtr row = TWCourseRosterViewModel::rowForParticipant(c.participant);
        EXPECT_EQ(row->name, c.name);
        EXPECT_EQ(describe(row->remoteIdsString), c.clickerIds);
        EXPECT_EQ(row->isClickerConflictIconHidden, c.iconHidden);
        EXPECT_EQ(row->checkboxState, 0);
        EXPECT_EQ(row->participantId, self);
        const bool isDropped = c.participant->isSelfRemoved();
        EXPECT_EQ(row->statusString, isDropped ? u"Dropped"_s : u"Active"_s);
        EXPECT_EQ(row->textColor, isDropped ? kGrey : QColor(Qt::black));
    }
    // Ties the colour made from fractions to Qt's red, the #ff0000 in the expected texts.
    EXPECT_EQ(kRed, QColor(Qt::red));
}

TEST_F(RosterModel, SplitsByBlockingWithCountsAndPostsTabThenSort)
{
    QStringList posted;
    QObject listener;
    // One listener takes both notifications into one list, so their order relative to each other
    // can be checked.
    for (const char *name : { kUpdateTabViewDisplayNotification, kSortNameColumnNotification })
        NotificationCenter::defaultCenter().addObserver(&listener, QString::fromLatin1(name), &model,
            [&posted](const Notification &n) { posted.append(n.name); });

    // An empty roster still posts both notifications; they are the first pair in the list checked
    // below.
    model.setupActiveAndRemovedStudentsWithRoster(rosterOf({}), u"c1"_s);
    EXPECT_EQ(model.activeStudentsTabViewItemTitle(), u"Active Students (0)"_s);
    EXPECT_EQ(model.removedStudentsTabViewItemTitle(), u"Removed Students (0)"_s);
    EXPECT_EQ(model.rowCount(), 0);

    // Student 2 is both blocked and dropped. Blocking decides the tab and dropping decides the
    // status text, so the student is in the removed tab with the status "Dropped".
    model.setupActiveAndRemovedStudentsWithRoster(
        rosterOf({ rosterStudent(1, u"A"_s, u"A"_s), rosterStudent(2, u"B"_s, u"B"_s, {}, true, true),
            rosterStudent(3, u"C"_s, u"C"_s) }),
        u"c1"_s);
    EXPECT_EQ(model.activeStudentsTabViewItemTitle(), u"Active Students (2)"_s);
    EXPECT_EQ(model.removedStudentsTabViewItemTitle(), u"Removed Students (1)"_s);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.activateRemoveButtonTitle(), u"Remove"_s);
    EXPECT_EQ(model.courseId(), u"c1"_s);
    EXPECT_EQ(model.participants().at(0), model.activeStudents().at(0)) << "the same row objects";
    EXPECT_EQ(model.removedStudents().at(0)->statusString, u"Dropped"_s);
    // Two loads give two pairs, each with the tab update before the sort.
    EXPECT_EQ(posted,
        QStringList({ u"updateTabViewDisplay"_s, u"sortNameColumn"_s, u"updateTabViewDisplay"_s,
            u"sortNameColumn"_s }));

    // A reload while the removed tab is on show keeps it.
    model.setIsRemovedStudentsTabSelected(true);
    model.setIsActiveStudentsTabSelected(false);
    model.setupActiveAndRemovedStudentsWithRoster(
        rosterOf({ rosterStudent(2, u"B"_s, u"B"_s, {}, true), rosterStudent(4, u"D"_s, u"D"_s, {}, true) }),
        u"c1"_s);
    // The button's title and the rows follow the selected tab: both students in this roster are
    // blocked, so the removed tab shows two.
    EXPECT_EQ(model.activateRemoveButtonTitle(), u"Activate"_s);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.participants().at(1)->participantId, rosterId(4));
    // The callback writes to the local list posted, so it must not outlive this test.
    NotificationCenter::defaultCenter().removeObserver(&listener);
}

TEST_F(RosterModel, CheckBoxesDriveTheButtonAndTheIdsInDisplayOrder)
{
    model.setupActiveAndRemovedStudentsWithRoster(
        rosterOf({ rosterStudent(1, u"A"_s, u"Adams"_s), rosterStudent(2, u"B"_s, u"Baker"_s),
            rosterStudent(3, u"C"_s, u"Clark"_s), rosterStudent(4, u"D"_s, u"Dunn"_s, {}, true) }),
        u"c1"_s);
    EXPECT_FALSE(model.isActivateRemoveButtonEnabled());

    // Descending puts Clark at row 0, Baker at 1 and Adams at 2, so a display row differs from the
    // roster position for Clark and Adams.
    model.sort(TWCourseRosterViewModel::NameColumn, Qt::DescendingOrder);
    // Adams is checked through the item model, as a view would do it, and Clark through the direct
    // call. Both must reach the same row state.
    model.setData(model.index(2, TWCourseRosterViewModel::CheckboxColumn), Qt::Checked, Qt::CheckStateRole);
    model.setupAdapterCheckboxStateWithState(1, 0);
    EXPECT_TRUE(model.isActivateRemoveButtonEnabled());
    EXPECT_EQ(model.getStudentIdsWithAdapterCheckboxOnState(), QStringList({ rosterId(3), rosterId(1) }));
    // The tab's own list stays in roster order, so Adams is at 0 here and at 2 on show.
    EXPECT_EQ(model.activeStudents().at(0)->checkboxState, 1) << "the tab's own row carries the check";

    // With both checks taken off again nobody is checked, and the button must switch off.
    model.setupAdapterCheckboxStateWithState(0, 0);
    model.setupAdapterCheckboxStateWithState(0, 2);
    EXPECT_FALSE(model.isActivateRemoveButtonEnabled());

    model.setupAdapterCheckboxStatesWithState(1);
    EXPECT_TRUE(model.isActivateRemoveButtonEnabled());
    EXPECT_EQ(model.getStudentIdsWithAdapterCheckboxOnState().size(), 3);
    EXPECT_EQ(model.removedStudents().at(0)->checkboxState, 0) << "the header checks only the tab on show";
    model.setupAdapterCheckboxStatesWithState(0);
    EXPECT_FALSE(model.isActivateRemoveButtonEnabled());

    // An index past the rows changes nothing.
    model.setupAdapterCheckboxStateWithState(1, 7);
    // There are three rows, so index 7 has no row to check.
    EXPECT_TRUE(model.getStudentIdsWithAdapterCheckboxOnState().isEmpty());
}

TEST_F(RosterModel, HeaderCheckOverAnEmptyTabLeavesTheButtonOff)
{
    model.setupActiveAndRemovedStudentsWithRoster(rosterOf({ rosterStudent(1, u"A"_s, u"A"_s) }), u"c1"_s);
    model.setIsRemovedStudentsTabSelected(true);
    model.setIsActiveStudentsTabSelected(false);
    // The header is checked but there are no rows under it. The button depends on checked rows,
    // not on the header alone.
    model.setupAdapterCheckboxStatesWithState(1);
    EXPECT_FALSE(model.isActivateRemoveButtonEnabled()) << "nobody to activate";
}

TEST_F(RosterModel, SortKeepsUnregisteredRowsLastInEitherOrder)
{
    // Students 1 and 3 both count as unregistered: one has no name at all, the other only a first
    // name.
    model.setupActiveAndRemovedStudentsWithRoster(
        rosterOf({ rosterStudent(1, QString(), QString(), { u"X1"_s }), rosterStudent(2, u"B"_s, u"baker"_s),
            rosterStudent(3, u"Z"_s, QString(), { u"X2"_s }), rosterStudent(4, u"C"_s, u"Clark"_s),
            rosterStudent(5, u"A"_s, u"Adams"_s) }),
        u"c1"_s);
    const QString none = u"-- Not Registered --"_s;
    model.sort(TWCourseRosterViewModel::NameColumn, Qt::DescendingOrder);
    // Capitals sort before small letters, so "baker" is the highest name and comes first in
    // descending order. Reversing the order moves only the three registered students.
    EXPECT_EQ(names(), QStringList({ u"baker, B"_s, u"Clark, C"_s, u"Adams, A"_s, none, none }));
    // Within the unregistered rows the order stays what it was (roster order).
    EXPECT_EQ(model.participants().at(3)->participantId, rosterId(1));
    model.sort(TWCourseRosterViewModel::NameColumn, Qt::AscendingOrder);
    EXPECT_EQ(names(), QStringList({ u"Adams, A"_s, u"Clark, C"_s, u"baker, B"_s, none, none }));
    // Sorting rearranges the rows on show only, so student 1 is still first in the tab's list
    // although last or next to last on show.
    EXPECT_EQ(model.activeStudents().at(0)->participantId, rosterId(1))
        << "the tab's list keeps roster order";

    // The check-box column does not sort.
    model.sort(TWCourseRosterViewModel::CheckboxColumn, Qt::DescendingOrder);
    // Had the descending order been applied, "baker, B" would now be first.
    EXPECT_EQ(names().first(), u"Adams, A"_s);
}

TEST_F(RosterModel, RequestCountNeverBelowZeroAndDrivesTheOverlay)
{
    EXPECT_TRUE(model.isProgressIndicatorHidden());
    model.setNetworkRequestCount(2);
    EXPECT_FALSE(model.isProgressIndicatorHidden());
    EXPECT_FALSE(model.isBlockingOverlayHidden());
    // A negative count is held at 0, so the overlay goes away and later requests count from zero.
    model.setNetworkRequestCount(-3);
    EXPECT_EQ(model.networkRequestCount(), 0);
    EXPECT_TRUE(model.isBlockingOverlayHidden());
}
