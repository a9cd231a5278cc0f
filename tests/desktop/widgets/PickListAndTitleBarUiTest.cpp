// The scroll pick list (its height, the keyboard selection, what it reports) and the window title bar
// (the close button and its delegate), offscreen.
#include "widgets/TWScrollListViewController.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWWindowTitleViewController.h"

#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps each callback's argument in arrival order, so a test can check the newest value with
// last() or prove that nothing came at all.
struct RecordingDelegate : TWScrollListViewDelegate {
    QStringList clicked;
    QList<double> heights;
    void scrollListViewRowWasClicked(const QString &value) override { clicked << value; }
    void scrollListViewHeightDidResize(double height) override { heights << height; }
};

// Numbering starts at 0, so row n holds "Institution n"; a count of 0 gives an empty list, which
// the height test uses.
QStringList names(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("Institution %1").arg(i);
    return list;
}

// As the account windows make it: text 13, rows 22, at most 12, in a host 340 x 300.
struct PickList {
    // Declared first and so destroyed last: the list holds a pointer to it and goes before it.
    RecordingDelegate delegate;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    // Declared after the host, so it is destroyed while the host, the parent of its view, still
    // exists.
    TWScrollListViewController list { 13, 22, 12, 340, 300 };

    PickList()
    {
        host->resize(340, 300);
        list.setDelegate(&delegate);
        // Done before the host is shown, because setParent() hides a widget; as a child it then
        // appears together with the host.
        list.view()->setParent(host.get());
        host->show();
    }
    void show(const QStringList &values)
    {
        // The model is filled first, since reloadTable() is what brings the table, the selection
        // and the reported height in line with it.
        list.model().setupWithValuesInArray(values);
        list.reloadTable();
    }
};

TEST(ScrollPickList, ItsHeightFollowsTheRowsUpToTheMaximumAgainstTheTopEdge)
{
    PickList p;
    // A row counts 24, two more than the row height of 22: 5 rows give 120, while 30 stop at 12 *
    // 24 = 288. Neighbouring cases differ in height, so a missed report would leave a stale last
    // value and fail. The same list serves all cases, so shrinking is covered too.
    const std::pair<int, int> cases[] = { { 5, 120 }, { 30, 288 }, { 0, 0 }, { 12, 288 }, { 1, 24 } };
    for (const auto &[rows, height] : cases) {
        p.show(names(rows));
        EXPECT_EQ(p.delegate.heights.last(), height) << rows;
        EXPECT_EQ(p.list.scrollView()->geometry(), QRect(0, 0, 340, height)) << rows;
        EXPECT_EQ(p.list.scrollViewBorderView()->geometry(), QRect(0, 0, 340, height)) << rows;
        EXPECT_EQ(p.list.tableView()->rowCount(), rows);
    }
}

TEST(ScrollPickList, TheArrowsStopAtTheEndsAndReturnReportsTheSelectedRow)
{
    PickList p;
    p.show({ QStringLiteral("Aalto"), QStringLiteral("Bologna"), QStringLiteral("Coimbra") });
    // Return right after new results picks the first.
    p.list.selectCurrentRow();
    EXPECT_EQ(p.delegate.clicked, QStringList({ QStringLiteral("Aalto") }));
    // Row 0 is already selected, so this must neither wrap to the end nor clear the selection.
    p.list.decrementSelection();
    EXPECT_EQ(p.list.selectedRow(), 0);
    p.list.incrementSelection();
    p.list.incrementSelection();
    // The third step has nowhere to go: 0 to 1, 1 to 2, then it stays on 2.
    p.list.incrementSelection();
    EXPECT_EQ(p.list.selectedRow(), 2);
    p.list.decrementSelection();
    p.list.selectCurrentRow();
    EXPECT_EQ(p.delegate.clicked.last(), QStringLiteral("Bologna"));
    // A new set selects its first row again.
    p.show({ QStringLiteral("Delft"), QStringLiteral("Edinburgh") });
    // The old selection was row 1, so "Edinburgh" here would mean it had survived the reload.
    p.list.selectCurrentRow();
    EXPECT_EQ(p.delegate.clicked.last(), QStringLiteral("Delft"));
}

TEST(ScrollPickList, AnEmptyListSelectsAndReportsNothing)
{
    PickList p;
    p.show({});
    p.list.incrementSelection();
    p.list.decrementSelection();
    // -1 stands for no selection, and neither arrow may move away from it while there are no rows.
    EXPECT_EQ(p.list.selectedRow(), -1);
    p.list.selectCurrentRow();
    EXPECT_TRUE(p.delegate.clicked.isEmpty());
}

TEST(ScrollPickList, AClickOnARowReportsIt)
{
    PickList p;
    p.show(names(4));
    QWidget *viewport = p.list.tableView()->viewport();
    // visualRect() answers in viewport coordinates, which is why the click goes to the viewport
    // and not to the table.
    const QRect row = p.list.tableView()->visualRect(p.list.tableView()->model()->index(2, 0));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row.center());
    EXPECT_EQ(p.delegate.clicked, QStringList({ QStringLiteral("Institution 2") }));
}

TEST(ScrollPickList, FrameSizesOfZeroKeepTheLayoutsSizes)
{
    TWScrollListViewController keep(13, 0, 12, 0, 0);
    QWidget *view = keep.view();
    EXPECT_EQ(view->size(), TWScrollListViewController::kLayoutSize);
    EXPECT_EQ(keep.scrollView()->size(), TWScrollListViewController::kLayoutSize);
    EXPECT_EQ(keep.scrollViewBorderView()->size(), TWScrollListViewController::kLayoutSize);

    // Width and height fall back separately: 500 is used, and only the zero height takes the
    // layout's value.
    TWScrollListViewController wide(13, 22, 12, 500, 0);
    EXPECT_EQ(wide.view()->size(), QSize(500, TWScrollListViewController::kLayoutSize.height()));
    // The model keeps what it was given, and its own defaults when made without sizes.
    EXPECT_EQ(wide.model().frameWidth(), 500);
    TWScrollListViewController plain;
    EXPECT_EQ(plain.model().maxRows(), 8);
    EXPECT_EQ(plain.model().rowHeight(), 45);
    EXPECT_EQ(plain.model().textSize(), 18);
    EXPECT_EQ(plain.model().frameWidth(), 200);
    EXPECT_EQ(plain.model().frameHeight(), 400);
}

struct RecordingTitleDelegate : TWWindowTitleDelegate {
    QList<QObject *> senders;
    void closeButtonWasPressed(QObject *sender) override { senders << sender; }
};

TEST(WindowTitleBar, TheCloseButtonReachesTheDelegateUntilCleanup)
{
    RecordingTitleDelegate delegate;
    TWWindowTitleViewController title(QStringLiteral("Attendees"), &delegate);
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    title.view()->setParent(window.get());
    window->show();
    EXPECT_EQ(title.titleLabel()->text(), QStringLiteral("Attendees"));
    EXPECT_EQ(title.model()->titleString(), QStringLiteral("Attendees"));

    // Fetched before cleanup() because the same button is clicked again afterwards.
    TWToolbarButtons *close = title.closeButton();
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(12, 7));
    // Comparing the whole list checks both that one press reports once and that the sender is the
    // button itself.
    EXPECT_EQ(delegate.senders, QList<QObject *>({ close }));
    // Back to its normal look after the press.
    EXPECT_EQ(close->state(), 0);

    title.cleanup();
    // The second call checks that cleanup can be repeated once the delegate and model are gone.
    title.cleanup();
    EXPECT_EQ(title.delegate(), nullptr);
    EXPECT_EQ(title.model(), nullptr);
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(12, 7));
    EXPECT_EQ(delegate.senders.size(), 1);
}

TEST(WindowTitleBar, WithoutATitleItShowsAnEmptyOne)
{
    TWWindowTitleViewController title(QString(), nullptr);
    // A null QString also counts as empty, so isEmpty() alone would not show that the null title
    // was replaced.
    EXPECT_FALSE(title.model()->titleString().isNull());
    EXPECT_TRUE(title.model()->titleString().isEmpty());
    EXPECT_TRUE(title.titleLabel()->text().isEmpty());
}

} // namespace
