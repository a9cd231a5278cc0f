// The roster panel offscreen: the order after a load and after header clicks, the tabs, the check boxes and
// the button, the conflict icon's press and the banners.
#include "RosterFixtures.h"

#include "courses/TWCourseView.h"
#include "courses/roster/CourseRosterNotifications.h"
#include "courses/roster/TWCourseRosterCellDelegate.h"
#include "courses/roster/TWCourseRosterViewController.h"
#include "courses/roster/TWCourseRosterViewModel.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/TWDashboardBannerViewController.h"
#include "widgets/TWProgressIndicatorView.h"

#include "notifications/NotificationCenter.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNone = u"-- Not Registered --"_s;

// Each test gets a fresh panel already loaded with five participants, so checks, sorting and tabs
// never carry over from one test to the next.
class RosterView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The panel is built here and loaded below, so every test starts after a first load; the
        // state before one needs a plain TEST with its own panel.
        panel = std::make_unique<TWCourseRosterViewController>(m_resolver);
        panel->resize(820, 560);
        panel->show();
        auto stray = rosterStudent(5, QString(), QString(), { u"77"_s });
        auto claimant = rosterStudent(3, u"C"_s, u"Clark"_s, { u"0A"_s });
        // The conflict hangs on Clark alone and names Adams, number 1, as the owner. It spells the
        // clicker 0a while both students hold 0A, so the icon test also runs with a difference in
        // case.
        rosterConflict(claimant, u"0a"_s, rosterId(1), { rosterId(3) });
        // The participants go in as unnamed, Adams, Clark, Baker, Dunn, which is neither name
        // order, so the expected rows can only come from sorting. Dunn is blocked and counts as
        // removed, which leaves four active.
        panel->model()->setupActiveAndRemovedStudentsWithRoster(
            rosterOf({ stray, rosterStudent(1, u"A"_s, u"Adams"_s, { u"0A"_s }), claimant,
                rosterStudent(2, u"B"_s, u"Baker"_s), rosterStudent(4, u"D"_s, u"Dunn"_s, {}, true) }),
            u"course"_s);
    }

    // Reads through the table's own model, so the names come in the order the table shows and only
    // for the tab in view.
    QStringList names() const
    {
        QStringList out;
        QAbstractItemModel *rows = panel->tableView()->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            out.append(rows->index(row, TWCourseRosterViewModel::NameColumn).data().toString());
        return out;
    }

    // Aims at the middle of the section, away from the edges where a press would start a resize: a
    // section at 100 that is 80 wide is clicked at 140. The event goes to the viewport, which is
    // the widget that receives a header's mouse input.
    void clickHeader(int column)
    {
        QHeaderView *header = panel->tableView()->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    // The row counts in the order shown, so it changes meaning after a sort. A given point is in
    // viewport coordinates, not relative to the cell, and (0, 0) counts as no point and gives the
    // cell's centre.
    void clickCell(int row, int column, const QPoint &at = {})
    {
        QTableView *table = panel->tableView();
        const QRect cell = table->visualRect(table->model()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at.isNull() ? cell.center() : at);
    }

    // Declared before the panel, so it is destroyed after the panel that was built with it.
    TWDependencyResolver m_resolver;
    std::unique_ptr<TWCourseRosterViewController> panel;
};

// Collects the notifications of one name from one sender for as long as it lives; create it before
// the action whose posts are to be counted.
struct Posts : QObject {
    std::vector<Notification> posts;
    Posts(const char *name, QObject *sender)
    {
        NotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(name), sender, [this](const Notification &n) { posts.push_back(n); });
    }
    // The handler holds this object's address, so it has to be unregistered before the vector it
    // writes to is gone.
    ~Posts() override { NotificationCenter::defaultCenter().removeObserver(this); }
};

} // namespace

TEST_F(RosterView, LoadSortsByNameDescendingUnregisteredLastAndHeaderClicksReverse)
{
    // The unregistered student stays last in both directions, so the ascending list below is not
    // simply this one reversed.
    EXPECT_EQ(names(), QStringList({ u"Clark, C"_s, u"Baker, B"_s, u"Adams, A"_s, kNone }));
    QHeaderView *header = panel->tableView()->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), TWCourseRosterViewModel::NameColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    clickHeader(TWCourseRosterViewModel::NameColumn);
    EXPECT_EQ(names(), QStringList({ u"Adams, A"_s, u"Baker, B"_s, u"Clark, C"_s, kNone }));
    // The ids S1, S2, S3 and S5 give the same rows as names ascending, so only the indicator's
    // section shows that the sort column changed.
    clickHeader(TWCourseRosterViewModel::StudentIdColumn);
    EXPECT_EQ(names(), QStringList({ u"Adams, A"_s, u"Baker, B"_s, u"Clark, C"_s, kNone }));
    EXPECT_EQ(header->sortIndicatorSection(), TWCourseRosterViewModel::StudentIdColumn);
    // The check-box column does not sort, and the indicator stays where it was.
    clickHeader(TWCourseRosterViewModel::ClickerConflictColumn);
    EXPECT_EQ(header->sortIndicatorSection(), TWCourseRosterViewModel::StudentIdColumn);

    // A reload sorts by name descending again, even when that was the order already in force.
    clickHeader(TWCourseRosterViewModel::NameColumn);
    // The sort was on the student id, so the first click brings it back to the name and this one
    // reverses it.
    clickHeader(TWCourseRosterViewModel::NameColumn);
    panel->model()->setupActiveAndRemovedStudentsWithRoster(
        rosterOf({ rosterStudent(7, u"Z"_s, u"Abel"_s), rosterStudent(8, u"Y"_s, u"Zorn"_s) }), u"course"_s);
    EXPECT_EQ(names(), QStringList({ u"Zorn, Y"_s, u"Abel, Z"_s }));
}

TEST_F(RosterView, TabsSwitchColumnsAndHeaderButKeepRowChecks)
{
    QPushButton *button = panel->activateRemoveButtonWidget();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), u"Remove"_s);
    EXPECT_EQ(panel->activeAndRemovedStudentsTabView()->tabText(0), u"Active Students (4)"_s);
    EXPECT_EQ(panel->activeAndRemovedStudentsTabView()->tabText(1), u"Removed Students (1)"_s);

    // Row 1 is Baker, as the load sorts Clark, Baker, Adams.
    clickCell(1, TWCourseRosterViewModel::CheckboxColumn);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(panel->model()->getStudentIdsWithAdapterCheckboxOnState(), QStringList({ rosterId(2) }));
    panel->checkboxTableColumnHeaderButton()->click();
    EXPECT_EQ(panel->model()->getStudentIdsWithAdapterCheckboxOnState().size(), 4);
    panel->checkboxTableColumnHeaderButton()->click();
    // The second header click has cleared every row, so this click leaves Baker alone checked.
    clickCell(1, TWCourseRosterViewModel::CheckboxColumn);
    // setChecked does not emit clicked, so the header goes on without checking the other rows.
    // That lets the tab switch show that it resets the header and leaves Baker's check alone.
    panel->checkboxTableColumnHeaderButton()->setChecked(true);
    panel->model()->setCheckboxTableColumnHeaderButtonState(1);

    panel->activeAndRemovedStudentsTabView()->setCurrentIndex(
        TWCourseRosterViewController::RemovedStudentsTab);
    QTableView *table = panel->tableView();
    EXPECT_TRUE(table->isColumnHidden(TWCourseRosterViewModel::StatusColumn));
    EXPECT_TRUE(table->isColumnHidden(TWCourseRosterViewModel::ClickerConflictColumn));
    EXPECT_FALSE(panel->checkboxTableColumnHeaderButton()->isChecked());
    EXPECT_EQ(table->model()->rowCount(), 1);
    // Baker is still checked on the other tab, but the button follows the checks of the tab in
    // view.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), u"Activate"_s);
    clickCell(0, TWCourseRosterViewModel::CheckboxColumn);
    EXPECT_TRUE(button->isEnabled());

    panel->activeAndRemovedStudentsTabView()->setCurrentIndex(
        TWCourseRosterViewController::ActiveStudentsTab);
    EXPECT_FALSE(table->isColumnHidden(TWCourseRosterViewModel::StatusColumn));
    EXPECT_EQ(button->text(), u"Remove"_s);
    EXPECT_TRUE(button->isEnabled()) << "Baker is still checked";
    // Dunn was checked on the removed tab and must not appear among the active ids.
    EXPECT_EQ(panel->model()->getStudentIdsWithAdapterCheckboxOnState(), QStringList({ rosterId(2) }));
}

TEST_F(RosterView, ConflictIconOfTheThirdRowPostsItsIndex)
{
    // Clark's clicker is owned by Adams: Clark's row shows the icon; move it to the third row.
    clickHeader(TWCourseRosterViewModel::NameColumn); // Adams, Baker, Clark, unregistered
    ASSERT_EQ(names().at(2), u"Clark, C"_s);
    Posts pressed(kCourseRosterConflictWasPressedNotification, panel.get());
    clickCell(0, TWCourseRosterViewModel::ClickerConflictColumn); // Adams: no icon
    EXPECT_TRUE(pressed.posts.empty());
    clickCell(2, TWCourseRosterViewModel::ClickerConflictColumn);
    // An assertion that stops the test, because front() on an empty vector is undefined.
    ASSERT_EQ(pressed.posts.size(), 1u);
    // A missing key would read as 0, so a row other than the first is needed to prove the index
    // was sent.
    EXPECT_EQ(pressed.posts.front().userInfo.value(u"rowIndex"_s).toInt(), 2);
}

TEST_F(RosterView, BannersFollowTheLastCall)
{
    TWDashboardBannerViewController *banner = panel->bannerViewController();
    EXPECT_EQ(panel->bannerView()->height(), 0);
    panel->showArchivedCoursesBanner();
    EXPECT_EQ(panel->bannerView()->maximumHeight(), kDashboardBannerHeight);
    EXPECT_FALSE(banner->isHidden());
    // Both messages share one banner, so switching attendance off also takes down a message it did
    // not put up.
    panel->updateIsAttendanceSessionActiveState(false);
    EXPECT_EQ(panel->bannerView()->maximumHeight(), 0);
    EXPECT_TRUE(banner->isHidden()) << "attendance off hides the archived banner too";

    Posts attendees(kDisplayAttendeesWindowNotification, panel.get());
    panel->updateIsAttendanceSessionActiveState(true);
    EXPECT_TRUE(panel->model()->isAttendanceSessionActive());
    EXPECT_EQ(banner->label()->text(), u"Course attendance is running."_s);
    banner->buttonAction();
    EXPECT_EQ(attendees.posts.size(), 1u);
}

TEST_F(RosterView, BusyRequestShowsTheOverlayAndIgnoresAResizeWithoutFrame)
{
    EXPECT_TRUE(panel->progressIndicator()->isHidden());
    panel->model()->setNetworkRequestCount(1);
    EXPECT_FALSE(panel->progressIndicator()->isHidden());
    EXPECT_FALSE(panel->blockingOverlay()->isHidden());
    const QRect before = panel->progressIndicator()->geometry();
    // An invalid QVariant would convert to an empty rectangle; the overlay must keep its geometry
    // instead of shrinking to nothing.
    panel->dashboardWindowDidResize(QVariant());
    EXPECT_EQ(panel->progressIndicator()->geometry(), before);
    panel->dashboardWindowDidResize(QRect(40, 50, 900, 700));
    // Only the size of the window's frame is used: the indicator starts at (0, 0), not at the
    // frame's 40, 50.
    EXPECT_EQ(panel->progressIndicator()->geometry(), QRect(0, 0, 900, 700));
    panel->model()->setNetworkRequestCount(0);
    EXPECT_TRUE(panel->progressIndicator()->isHidden());
}

TEST(RosterViewBeforeALoad, ShowsNoSortOrderAndEmptyTabs)
{
    TWDependencyResolver resolver;
    TWCourseRosterViewController empty(resolver);
    // Qt's own default section is 0, so -1 shows that the panel cleared the indicator itself.
    EXPECT_EQ(empty.tableView()->horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_EQ(empty.activeAndRemovedStudentsTabView()->tabText(0), u"Active Students (0)"_s);
    EXPECT_FALSE(empty.activateRemoveButtonWidget()->isEnabled());
}
