// The dashboard's course column: drawer headers and heights, the notifications its clicks post, row
// removal and renumbering, attendance indicators and the highlighted row.
#include "dashboard/TWCoursesTableCellView.h"
#include "dashboard/TWDashboardLeftViewController.h"

#include "notifications/NotificationCenter.h"
#include "widgets/TWWindowControllerBase.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives a TWDashboardLeftViewController, mostly by handing it course lists through
// setupCoursesTableAdapters and then clicking or calling it, and reads the outcome back from its
// labels, heights, models and cell views. The fixture subscribes one listener to six notification
// names, so whatever a click posts lands in m_posted in posting order, and a test clears that list
// when earlier steps have filled it. Heights are compared with multiples of the section size read
// from the table itself, so no pixel value is fixed. The cases without the fixture need no column
// and work on a lone cell view or table model.
JsonDictPtr course(const QString &id, const QString &name)
{
    return JsonDict::create({ { u"id"_s, id }, { u"name"_s, name } });
}

// One record per id, in the given order and named after it: "cc-3" becomes "Course cc-3", so a
// name shown in a row tells which record the row stands for.
CourseDictionaryList courses(const QStringList &ids)
{
    CourseDictionaryList list;
    for (const QString &id : ids)
        list.append(course(id, u"Course "_s + id));
    return list;
}

class CourseColumnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Row clicks aim at the centre of a cell's rectangle, so the column gets a definite size
        // before a test works one out.
        m_column.view()->resize(240, 500);
        // The null object leaves the sender open: the list collects posts of the column and of its
        // table controllers alike, so tests that care about the sender compare n.object
        // themselves.
        for (const char *name :
            { kActiveCoursesDrawerDidToggleNotification, kArchivedCoursesDrawerDidToggleNotification,
                kCoursesTableRowWasPressedNotification, kAddCourseLeftViewButtonWasPressedNotification,
                kDeleteCourseButtonWasPressedNotification, kCourseSettingsButtonWasPressedNotification })
            NotificationCenter::defaultCenter().addObserver(&m_listener, QString::fromLatin1(name), nullptr,
                [this](const Notification &n) { m_posted.append(n); });
    }
    // The callbacks capture this and the centre is shared through defaultCenter(), so the
    // subscriptions end before the fixture is destroyed.
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(&m_listener); }

    // Row numbers and ids of a table's adapters.
    static QList<QPair<qint64, QString>> rows(const TWCoursesTableRowAdapterList &adapters)
    {
        QList<QPair<qint64, QString>> result;
        for (const TWCoursesTableRowAdapterPtr &adapter : adapters)
            result.append({ adapter->row(), adapter->courseId() });
        return result;
    }

    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // table around it. The row must exist and its section must be open, or there is no rectangle
    // to hit.
    void clickRow(TWCustomClickableTableView *table, int row)
    {
        QTest::mouseClick(
            table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 0)).center());
    }

    TWDashboardLeftViewController m_column;
    // Serves only as the identity under which the subscriptions are added and later removed
    // together.
    QObject m_listener;
    QList<Notification> m_posted;
};

int rowHeight(TWCoursesTableViewController *table)
{
    return table->getTableView()->verticalHeader()->defaultSectionSize();
}

} // namespace

TEST_F(CourseColumnTest, DrawerLabelsAndHeightsFollowTheListsAndCollapsedStates)
{
    // The drawer controllers are fetched once and read after both setups, so the test also relies
    // on a setup updating them in place.
    auto *active = m_column.activeCoursesDrawerViewController();
    auto *archived = m_column.archivedCoursesDrawerViewController();
    m_column.setupCoursesTableAdapters({}, {});
    EXPECT_EQ(active->labelField()->text(), u"COURSES (0)"_s);
    EXPECT_EQ(archived->labelField()->text(), u"ARCHIVE (0)"_s);
    EXPECT_EQ(m_column.activeCoursesTableViewHeight(), 0);
    EXPECT_EQ(m_column.archivedCoursesTableViewHeight(), 0);

    m_column.setupCoursesTableAdapters(courses({ u"a"_s, u"b"_s, u"c"_s }), courses({ u"x"_s, u"y"_s }));
    EXPECT_EQ(active->labelField()->text(), u"COURSES (3)"_s);
    EXPECT_EQ(archived->labelField()->text(), u"ARCHIVE (2)"_s);
    const int row = rowHeight(m_column.activeCoursesTableViewController());
    // Keeps the next check meaningful: with a row height of 0, 3 * row would be 0 and a closed
    // table would pass for an open one.
    EXPECT_GT(row, 0);
    EXPECT_EQ(m_column.activeCoursesTableViewHeight(), 3 * row);
    // The archive starts collapsed: its header counts its courses, its table shows none.
    EXPECT_EQ(m_column.archivedCoursesTableViewHeight(), 0);
    // The arrow follows the collapsed state: right for the closed archive, down for the open
    // active list.
    EXPECT_EQ(archived->model()->image(), QString::fromLatin1(kDrawerArrowRightImage));
    EXPECT_EQ(active->model()->image(), QString::fromLatin1(kDrawerArrowDownImage));
}

TEST_F(CourseColumnTest, ADrawerClickTogglesItsSectionAndPostsBothStatesInOrder)
{
    m_column.setupCoursesTableAdapters(courses({ u"a"_s, u"b"_s }), courses({ u"x"_s }));
    TWClickableView *activeHeader = m_column.activeCoursesDrawerViewController()->view();
    const int row = rowHeight(m_column.activeCoursesTableViewController());

    // The active section starts open, so the first click closes it (height 0) and the second opens
    // it again (two courses, 2 * row). The archive starts closed, so its single click opens it to
    // one row.
    QTest::mouseClick(activeHeader, Qt::LeftButton);
    EXPECT_EQ(m_column.activeCoursesTableViewHeight(), 0);
    EXPECT_TRUE(m_column.activeCoursesDrawerViewController()->model()->isDrawerCollapsed());
    QTest::mouseClick(activeHeader, Qt::LeftButton);
    EXPECT_EQ(m_column.activeCoursesTableViewHeight(), 2 * row);
    QTest::mouseClick(m_column.archivedCoursesDrawerViewController()->view(), Qt::LeftButton);
    EXPECT_EQ(m_column.archivedCoursesTableViewHeight(), row);

    // Each click posts the active section's state, then the archived one's.
    const QList<QPair<QString, bool>> expected { { u"activeCoursesDrawerDidToggle"_s, true },
        { u"archivedCoursesDrawerDidToggle"_s, true }, { u"activeCoursesDrawerDidToggle"_s, false },
        { u"archivedCoursesDrawerDidToggle"_s, true }, { u"activeCoursesDrawerDidToggle"_s, false },
        { u"archivedCoursesDrawerDidToggle"_s, false } };
    // Three clicks at two posts each make six. A different count ends the test here, because the
    // loop below indexes m_posted up to expected.size().
    ASSERT_EQ(m_posted.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m_posted[i].name, expected[i].first) << i;
        EXPECT_EQ(m_posted[i].object, &m_column) << i;
        // Comparing the whole map also shows that isCollapsed is the only key sent.
        EXPECT_EQ(m_posted[i].userInfo, QVariantMap({ { u"isCollapsed"_s, expected[i].second } })) << i;
    }

    // A click area that names no drawer changes nothing but still reports both states.
    m_posted.clear();
    TWClickableView stranger;
    stranger.setUserInfo({ { u"id"_s, u"other"_s } });
    // The handler is called directly because this view is not part of the column. The height to
    // keep is 2 * row, since the second click above left the active section open.
    m_column.drawerViewWasClicked(&stranger);
    EXPECT_EQ(m_column.activeCoursesTableViewHeight(), 2 * row);
    EXPECT_EQ(m_posted.size(), 2);
}

TEST_F(CourseColumnTest, RemovingACourseMatchesItsIdIgnoringCaseAndRenumbersTheRows)
{
    m_column.setupCoursesTableAdapters(
        courses({ u"aa-1"_s, u"Bb-2"_s, u"cc-3"_s, u"dd-4"_s }), courses({ u"x"_s }));
    const int row = rowHeight(m_column.activeCoursesTableViewController());
    // "bB-2" finds "Bb-2" in row 1. The rows behind it move up by one: "cc-3" from 2 to 1 and
    // "dd-4" from 3 to 2, so row numbers stay without gaps and equal to list positions.
    m_column.cleanupAfterActiveCourseWasDeleted(u"bB-2"_s);
    EXPECT_EQ(rows(m_column.model()->activeCoursesTableAdapters()),
        (QList<QPair<qint64, QString>> { { 0, u"aa-1"_s }, { 1, u"cc-3"_s }, { 2, u"dd-4"_s } }));
    EXPECT_EQ(m_column.activeCoursesDrawerViewController()->labelField()->text(), u"COURSES (3)"_s);
    EXPECT_EQ(m_column.activeCoursesTableViewHeight(), 3 * row);
    EXPECT_EQ(m_column.activeCoursesTableViewController()->model()->rowCount(), 3);
    // Reads the cell view as well as the adapters, so a view left showing the removed course would
    // be noticed.
    EXPECT_EQ(m_column.activeCoursesTableViewController()->cellViewAtRow(1)->courseName(), u"Course cc-3"_s);

    // An unknown id removes nothing; the archived list has its own twin.
    m_column.cleanupAfterActiveCourseWasDeleted(u"zz"_s);
    EXPECT_EQ(m_column.model()->activeCoursesTableAdapters().size(), 3);
    m_column.cleanupAfterArchiveCourseWasDeleted(u"X"_s);
    EXPECT_TRUE(m_column.model()->archivedCoursesTableAdapters().isEmpty());
    EXPECT_EQ(m_column.archivedCoursesDrawerViewController()->labelField()->text(), u"ARCHIVE (0)"_s);
}

// A collapsed drawer stays closed when one of its courses goes.
TEST_F(CourseColumnTest, RemovingFromACollapsedSectionKeepsItsTableClosed)
{
    // The archive is not opened in this test, so its height has to stay 0 while the count in its
    // header goes from 2 to 1.
    m_column.setupCoursesTableAdapters(courses({ u"a"_s, u"b"_s }), courses({ u"x"_s, u"y"_s }));
    m_column.cleanupAfterArchiveCourseWasDeleted(u"x"_s);
    EXPECT_EQ(m_column.archivedCoursesTableViewHeight(), 0);
    EXPECT_EQ(m_column.archivedCoursesDrawerViewController()->labelField()->text(), u"ARCHIVE (1)"_s);
}

TEST_F(CourseColumnTest, IndicatorsMatchIdsIgnoringCaseAndARebuildHidesThemAll)
{
    m_column.setupCoursesTableAdapters(courses({ u"aa"_s, u"bb"_s, u"cc"_s }), {});
    auto *table = m_column.activeCoursesTableViewController();
    // The flag says hidden, so false starts the indicator. "BB" matches row 1 and "cC" row 2,
    // while row 0 must stay as it was.
    m_column.updateAttendanceAnimationIsHiddenState(false, u"BB"_s);
    m_column.updateAttendanceAnimationIsHiddenState(false, u"cC"_s);
    EXPECT_TRUE(m_column.model()->activeCoursesTableAdapters()[0]->isAttendanceInfoLoadingAnimationHidden());
    EXPECT_FALSE(m_column.model()->activeCoursesTableAdapters()[1]->isAttendanceInfoLoadingAnimationHidden());
    EXPECT_TRUE(table->cellViewAtRow(1)->isTimerRunning());
    // The column is not shown here, so isVisible() would be false in any case; isVisibleTo() asks
    // whether the image would appear if its cell did.
    EXPECT_TRUE(table->cellViewAtRow(1)->imageView()->isVisibleTo(table->cellViewAtRow(1)));
    EXPECT_FALSE(table->cellViewAtRow(0)->isTimerRunning());

    // The same three ids come in again while two indicators run: the rebuilt adapters start out
    // hidden and do not take over the state of their predecessors.
    m_column.setupCoursesTableAdapters(courses({ u"aa"_s, u"bb"_s, u"cc"_s }), {});
    for (const TWCoursesTableRowAdapterPtr &adapter : m_column.model()->activeCoursesTableAdapters())
        EXPECT_TRUE(adapter->isAttendanceInfoLoadingAnimationHidden()) << qPrintable(adapter->courseId());
    // The cell views hold their own hidden flag, so they are checked apart from the adapters.
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(table->cellViewAtRow(row)->isImageHidden()) << row;
}

// An indicator told to hide finishes its three-frame cycle first.
TEST(CourseTableCellViewTest, AHiddenIndicatorStopsAtTheEndOfItsCycle)
{
    TWCoursesTableCellView cell(true);
    cell.setIsImageHidden(false);
    ASSERT_TRUE(cell.isTimerRunning());
    // Direct calls stand in for timer ticks, so nothing has to wait. The hide request comes after
    // the first call; the second brings the index to 2 with the timer still running, and the third
    // wraps it to 0, where the timer stops and the image disappears.
    cell.animation();
    cell.setIsImageHidden(true);
    EXPECT_TRUE(cell.isTimerRunning());
    cell.animation();
    EXPECT_EQ(cell.imageIndex(), 2);
    EXPECT_TRUE(cell.isTimerRunning());
    cell.animation();
    EXPECT_EQ(cell.imageIndex(), 0);
    EXPECT_FALSE(cell.isTimerRunning());
    EXPECT_FALSE(cell.imageView()->isVisibleTo(&cell));
}

// A name too long for its row ends in an ellipsis within the room it has, also once the indicator takes
// part of the row and again when it leaves.
TEST(CourseTableCellViewTest, ALongNameIsCutToTheRoomBesideTheIndicator)
{
    QWidget table;
    // The parent widget owns the cell and deletes it, so there is no delete here.
    auto *cell = new TWCoursesTableCellView(true, &table);
    cell->setGeometry(0, 0, 200, 30);
    cell->setCourseName(u"A course name far too long for the column it is listed in"_s);
    table.show();
    // Reads the cell anew on each call, so one check serves all three states. The ending must be
    // the single ellipsis character, not three dots, and the text is measured in the 13-point
    // system font against the room the cell reports.
    const auto fits = [cell] {
        const QString shown = cell->displayedCourseName();
        return shown.endsWith(QChar(0x2026))
            && QFontMetrics(TWWindowControllerBase::systemFont(13)).horizontalAdvance(shown)
            <= cell->courseNameRect().width();
    };
    EXPECT_TRUE(fits());
    const int whole = cell->courseNameRect().width();
    cell->setIsImageHidden(false);
    EXPECT_LT(cell->courseNameRect().width(), whole);
    EXPECT_TRUE(fits());
    cell->setIsImageHidden(true);
    // Hiding takes effect only when the cycle ends, so the full width is back after three calls
    // and not right after setIsImageHidden(true).
    for (int frame = 0; frame < 3; ++frame)
        cell->animation();
    EXPECT_EQ(cell->courseNameRect().width(), whole);
    EXPECT_TRUE(fits());
}

TEST_F(CourseColumnTest, RowClicksArePostedOnlyWhileTheTablesAreEnabled)
{
    m_column.setupCoursesTableAdapters(courses({ u"a"_s, u"b"_s }), courses({ u"x"_s }));
    // The archive starts closed and needs opening before its row 0 can be clicked. That click
    // posts two toggle notifications, which is why the list is cleared below.
    QTest::mouseClick(m_column.archivedCoursesDrawerViewController()->view(), Qt::LeftButton);
    m_column.view()->show();
    m_posted.clear();

    // The tables start disabled, so this click posts nothing until
    // updateTableisEnabledState(true).
    clickRow(m_column.getActiveCoursesTableView(), 1);
    EXPECT_TRUE(m_posted.isEmpty());

    m_column.updateTableisEnabledState(true);
    clickRow(m_column.getActiveCoursesTableView(), 1);
    clickRow(m_column.getArchivedCoursesTableView(), 0);
    ASSERT_EQ(m_posted.size(), 2);
    EXPECT_EQ(m_posted[0].name, u"coursesTableRowWasPressed"_s);
    EXPECT_EQ(m_posted[0].object, m_column.activeCoursesTableViewController());
    // Both tables post under the same name, so id tells which table was clicked, not which course;
    // a receiver needs it together with row.
    EXPECT_EQ(m_posted[0].userInfo, QVariantMap({ { u"row"_s, 1 }, { u"id"_s, u"active"_s } }));
    EXPECT_EQ(m_posted[1].userInfo, QVariantMap({ { u"row"_s, 0 }, { u"id"_s, u"archived"_s } }));
    // The table follows the dashboard's selection, not the click.
    EXPECT_FALSE(m_column.activeCoursesTableViewController()->cellViewAtRow(1)->isSelected());
}

TEST_F(CourseColumnTest, SelectingARowOfOneTableHighlightsNoneOfTheOther)
{
    m_column.setupCoursesTableAdapters(courses({ u"a"_s, u"b"_s }), courses({ u"x"_s, u"y"_s }));
    auto *active = m_column.activeCoursesTableViewController();
    auto *archived = m_column.archivedCoursesTableViewController();
    // After a setup the first active course is selected without any call.
    EXPECT_TRUE(active->cellViewAtRow(0)->isSelected());

    m_column.selectArchivedCoursesTableRow(1);
    // -1 stands for no selected row. Selecting in one table has to clear the other, so that the
    // column highlights one course at a time.
    EXPECT_EQ(active->model()->selectedRow(), -1);
    EXPECT_FALSE(active->cellViewAtRow(0)->isSelected());
    EXPECT_TRUE(archived->cellViewAtRow(1)->isSelected());
    // The highlight exists twice, as the cell view's flag and as the model's background colour,
    // and both must agree.
    EXPECT_EQ(archived->model()->data(archived->model()->index(1, 0), Qt::BackgroundRole).value<QColor>(),
        TWCoursesTableCellView::selectedRowColor());

    m_column.selectActiveCoursesTableRow(1);
    EXPECT_EQ(archived->model()->selectedRow(), -1);
    EXPECT_TRUE(active->cellViewAtRow(1)->isSelected());
}

TEST_F(CourseColumnTest, ButtonsFollowTheirFlagsAndPostTheirNotifications)
{
    EXPECT_FALSE(m_column.addCourseButton()->isEnabled());
    EXPECT_FALSE(m_column.blockingOverlay()->isVisibleTo(m_column.view()));
    // A Qt button ignores click() while it is disabled, so the three flags go on before the clicks
    // or nothing would be posted.
    m_column.updateAddCourseButtonIsEnabledState(true);
    m_column.updateDeleteCourseButtonIsEnabledState(true);
    m_column.updateEditCourseButtonIsEnabledState(true);
    m_column.model()->setIsBlockingOverlayHidden(false);
    EXPECT_TRUE(m_column.blockingOverlay()->isVisibleTo(m_column.view()));
    m_column.model()->setIsBlockingOverlayHidden(true);
    m_column.addCourseButton()->click();
    m_column.deleteCourseButton()->click();
    m_column.courseSettingsButton()->click();
    QStringList names;
    for (const Notification &n : m_posted) {
        names.append(n.name);
        EXPECT_EQ(n.object, &m_column);
        EXPECT_TRUE(n.userInfo.isEmpty());
    }
    EXPECT_EQ(names,
        QStringList({ u"addCourseLeftViewButtonWasPressed"_s, u"deleteCourseButtonWasPressed"_s,
            u"courseSettingsButtonWasPressed"_s }));
}

TEST(CoursesTableModelTest, PassesTheItemModelTesterThroughResetsAndChanges)
{
    TWCoursesTableModel model(0);
    // Attached while the model is still empty, so it watches every reset and change below. In
    // Fatal mode a broken model rule aborts the run, which is why most steps need no expectation
    // of their own.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto adapters = [](int count) {
        TWCoursesTableRowAdapterList list;
        for (int i = 0; i < count; ++i)
            list.append(std::make_shared<TWCoursesTableRowAdapter>(u"n"_s, u"id%1"_s.arg(i), i));
        return list;
    };
    model.updateAdapters(adapters(3));
    model.selectRow(2);
    // "ID1" reaches the adapter "id1" in row 1, so a change to a single row is signalled between
    // the resets.
    model.updateAttendanceAnimationIsHiddenState(false, u"ID1"_s);
    model.updateAdapters(adapters(3));
    // The model shrinks from three rows to none after row 2 had been selected; asking the empty
    // model for row 0 must then give a null adapter.
    model.updateAdapters(adapters(0));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.adapterAt(0));
}
