// The institution list under the course form's institution field, offscreen: how it sizes itself to its
// rows, the keyboard moves, and what a pick posts (and what the course form model takes from it).
#include "courses/form/TWCreateCourseViewModel.h"
#include "courses/form/TWScrollListView.h"
#include "widgets/TWScrollListViewController.h"

#include "notifications/NotificationCenter.h"

#include <QAbstractItemModelTester>
#include <QFrame>
#include <QScrollBar>
#include <QStringListModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The list's full rectangle. At 22 pixels a row, 350 leaves room for the 330 that fifteen rows
// take, and kWidth is the width the border must keep.
constexpr int kWidth = 320;
constexpr int kHeight = 350;

struct RecordingDelegate : TWScrollListViewDelegate {
    // Kept in call order, so it can be compared whole with the names that Picks gathers from the
    // notifications.
    QStringList picked;
    void scrollListViewRowWasClicked(const QString &value) override { picked << value; }
};

// Records the list's picks as posted.
struct Picks : QObject {
    // Both lists grow by one entry for each notification, so the same index in names and senders
    // describes the same pick.
    QStringList names;
    QList<QObject *> senders;
    Picks()
    {
        // No sender is named in the registration, so senders records who posted and the test can
        // check that it was the list.
        NotificationCenter::defaultCenter().addObserver(this,
            QString::fromLatin1(kCreateCourseScrollListRowClickedNotification), nullptr,
            [this](const Notification &n) {
                names << n.userInfo.value(QString::fromLatin1(kScrollListInstitutionNameKey)).toString();
                senders << n.object;
            });
    }
    // The callback holds this, so the registration has to end before the two lists are destroyed.
    // A destructor body runs ahead of the members' own destruction.
    ~Picks() override { NotificationCenter::defaultCenter().removeObserver(this); }
};

// names(3) gives "Institution 0" to "Institution 2", and names(0) gives an empty list.
QStringList names(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("Institution %1").arg(i);
    return list;
}

// The list as the form places it: under a field, in a host window.
struct InstitutionList {
    // Declaration order matters: list is built with host.get(), and tester with the list's model,
    // so each needs the one above it. Destruction runs the other way, so tester goes before host.
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    TWScrollListView *list = new TWScrollListView(QRect(10, 30, kWidth, kHeight), host.get());
    RecordingDelegate delegate;
    // In Fatal mode a model that breaks the item model rules stops the run at once instead of only
    // logging.
    QAbstractItemModelTester tester { list->rowsModel(),
        QAbstractItemModelTester::FailureReportingMode::Fatal };

    InstitutionList()
    {
        // The host is 340 by 390, which leaves 10 pixels to the right of the list and 10 below it.
        host->resize(kWidth + 20, kHeight + 40);
        list->setDelegate(&delegate);
        host->show();
    }
    void show(const QStringList &rows)
    {
        // The rows are handed over first and the reload follows, so the assertions read the state
        // after both.
        list->setData(rows);
        list->reloadTable();
    }
};

TEST(InstitutionList, ItSizesToItsRowsFromItsTopEdgeUpToFifteen)
{
    InstitutionList l;
    // Each row is 22 high, so 3 rows give 66. Fifteen rows give 330 and sixteen still give 330,
    // the two sides of the limit. One list goes through all the cases, so shrinking from 330 to 22
    // and then to 0 is covered as well as growing.
    const std::pair<int, int> cases[]
        = { { 3, 66 }, { 40, 330 }, { 15, 330 }, { 16, 330 }, { 1, 22 }, { 0, 0 } };
    for (const auto &[rows, height] : cases) {
        l.show(names(rows));
        EXPECT_EQ(l.list->tableView()->model()->rowCount(), rows);
        // A reload selects the first row, and -1 stands for no selection when there are no rows.
        EXPECT_EQ(l.list->selectedRow(), rows > 0 ? 0 : -1) << rows;
        // The braced list needs a single element type, hence the cast of the border to QWidget.
        for (QWidget *view : { l.list->scrollView(), static_cast<QWidget *>(l.list->scrollViewBorder()) }) {
            EXPECT_EQ(view->height(), height) << rows;
            EXPECT_EQ(view->y(), 3) << rows;
        }
        EXPECT_EQ(l.list->scrollViewBorder()->width(), kWidth);
        EXPECT_EQ(l.list->scrollView()->width(), kWidth - 2);
    }
    // Forty rows scroll.
    l.show(names(40));
    // Item views may leave layout work to the event loop, so pending events run before the scroll
    // range is read. Forty rows need 880 pixels where 330 are on show.
    QCoreApplication::processEvents();
    EXPECT_GT(l.list->tableView()->verticalScrollBar()->maximum(), 0);
    // Only the inner views change height; the list widget keeps the rectangle it was built with.
    EXPECT_EQ(l.list->geometry(), QRect(10, 30, kWidth, kHeight));
}

TEST(InstitutionList, TheArrowsStopAtTheEnds)
{
    InstitutionList l;
    l.show(names(3));
    // The reload has already selected row 0, so this step must stay there and not wrap to row 2 or
    // fall to -1.
    l.list->decrementSelection();
    EXPECT_EQ(l.list->selectedRow(), 0);
    l.list->incrementSelection();
    l.list->incrementSelection();
    EXPECT_EQ(l.list->selectedRow(), 2);
    l.list->incrementSelection();
    EXPECT_EQ(l.list->selectedRow(), 2);
    l.list->decrementSelection();
    EXPECT_EQ(l.list->selectedRow(), 1);

    // Down far along a long list brings the row into view.
    l.show(names(40));
    // The new rows put the selection back on row 0, so thirty steps end on row 30.
    for (int i = 0; i < 30; ++i)
        l.list->incrementSelection();
    EXPECT_EQ(l.list->selectedRow(), 30);
    // visualRect answers in viewport coordinates, so it is compared with the viewport's own
    // rectangle. Unscrolled, row 30 would start at 660, well below the 330 on show.
    const QRect rowRect = l.list->tableView()->visualRect(l.list->rowsModel()->index(30));
    EXPECT_TRUE(l.list->tableView()->viewport()->rect().contains(rowRect)) << rowRect.y();
}

TEST(InstitutionList, APickPostsTheSelectedNameAndTheModelTakesIt)
{
    InstitutionList l;
    Picks picks;
    // The test never hands a pick to this model itself, so a name found in it later must have come
    // through the list's pick.
    TWCreateCourseViewModel model;
    model.setInstitutions(JsonList::create({ JsonDict::create(
        { { QString::fromLatin1(kInstitutionNameKey), QStringLiteral("Hillcrest University") },
            { QString::fromLatin1(kInstitutionIdKey), QStringLiteral("h-1") } }) }));
    l.show({ QStringLiteral("Riverside College"), QStringLiteral("Hillcrest University"),
        QStringLiteral("Lakeside Academy") });

    // Return right after the results picks the first row.
    l.list->selectCurrentRow();
    l.list->incrementSelection();
    l.list->selectCurrentRow();
    // A click picks the row clicked.
    QTableView *table = l.list->tableView();
    // Mouse events of an item view arrive at its viewport, and visualRect is in the same
    // coordinates, so the centre of row 2 can be used as it is.
    QTest::mouseClick(
        table->viewport(), Qt::LeftButton, {}, table->visualRect(l.list->rowsModel()->index(2)).center());
    EXPECT_EQ(picks.names,
        QStringList({ QStringLiteral("Riverside College"), QStringLiteral("Hillcrest University"),
            QStringLiteral("Lakeside Academy") }));
    EXPECT_EQ(picks.senders, QList<QObject *>({ l.list, l.list, l.list }));
    // The delegate hears the same three picks in the same order as the notification's observers.
    EXPECT_EQ(l.delegate.picked, picks.names);
    EXPECT_EQ(model.institutionName(), QStringLiteral("Lakeside Academy"));
    EXPECT_EQ(model.institutionId(), QStringLiteral("h-1"));

    // A row stays selected: a control-click on it does not leave the list without one.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
        table->visualRect(l.list->rowsModel()->index(2)).center());
    EXPECT_EQ(l.list->selectedRow(), 2);
}

TEST(InstitutionList, AnEmptyListMovesNothingAndPostsNothing)
{
    InstitutionList l;
    Picks picks;
    // Three rows go in first so that the empty load has a selection to clear; otherwise -1 might
    // be just the starting state.
    l.show(names(3));
    l.show({});
    l.list->incrementSelection();
    l.list->decrementSelection();
    l.list->selectCurrentRow();
    l.list->rowWasClicked();
    EXPECT_EQ(l.list->selectedRow(), -1);
    EXPECT_TRUE(picks.names.isEmpty());
    EXPECT_TRUE(l.delegate.picked.isEmpty());
}

} // namespace
