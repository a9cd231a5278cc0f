// The grid of reusable cells: layout, geometry, the band of placed cells, selection and keys.
#include "ScopedClock.h"
#include "widgets/TWCollectionView.h"
#include "widgets/TWCollectionViewCell.h"
#include "widgets/TWCollectionViewDataSource.h"
#include "widgets/TWCollectionViewDelegate.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Drives a TWCollectionView through synthesized mouse and key events and direct calls, and checks
// its geometry, its placed cells and what it reports. Cells answers the view's requests, taking a
// queued cell before making a new one, and counts them; Reports turns the delegate calls into a
// list of strings, so a comparison also checks their order. Grid ties the two to a view without a
// scroll area and loads it once, while the scrolling test puts a view into a QScrollArea to limit
// the band. The last two tests look at the cell alone: how an image is fitted and what is painted.
const QString kIdentifier = QStringLiteral("cell");
constexpr quint64 kNotFound = TWCollectionView::kNotFound;

// Counts the resets and still passes them to the base class, whose reset clears hover, image and
// selection drawing; without that call the reuse test would find the old values.
class CountingCell : public TWCollectionViewCell {
public:
    using TWCollectionViewCell::TWCollectionViewCell;
    void prepareForReuse() override
    {
        ++preparedForReuse;
        TWCollectionViewCell::prepareForReuse();
    }
    int preparedForReuse = 0;
};

// A data source whose counters show what the view did: `asked` grows with each request for an
// index, `made` only when the queue had no cell to give.
class Cells : public TWCollectionViewDataSource {
public:
    explicit Cells(quint64 count)
        : count(count)
    {
    }
    quint64 numberOfCellsInCollectionView(TWCollectionView *) override { return count; }
    TWCollectionViewCell *collectionView(TWCollectionView *view, quint64 index) override
    {
        // Counted before the withholding check, so a request answered with null is seen too.
        ++asked[index];
        if (withholding.contains(index))
            return nullptr;
        // Asking the queue first is what keeps `made` at 24 while the view scrolls through 10000
        // cells.
        TWCollectionViewCell *cell = view->dequeueReusableCellWithIdentifier(kIdentifier);
        if (!cell) {
            cell = new CountingCell(kIdentifier);
            ++made;
        }
        return cell;
    }

    quint64 count;
    // Indexes answered with null, which the view leaves as gaps.
    std::set<quint64> withholding;
    // Reading an index that was never asked for inserts it with 0, so tests can compare without
    // looking it up first.
    std::map<quint64, int> asked;
    int made = 0;
};

class Reports : public TWCollectionViewDelegate {
public:
    void collectionViewDidSelectCellAtIndex(TWCollectionView *, quint64 index) override
    {
        log.append(QStringLiteral("select %1").arg(index));
    }
    void collectionViewDidDoubleClickedCellAtIndex(TWCollectionView *, quint64 index) override
    {
        log.append(QStringLiteral("double %1").arg(index));
    }
    void collectionViewDidDeselectCellAtIndex(TWCollectionView *, quint64 index) override
    {
        log.append(QStringLiteral("deselect %1").arg(index));
    }
    void collectionView(TWCollectionView *, QKeyEvent *event, quint64 index) override
    {
        log.append(QStringLiteral("key %1 %2").arg(event->key()).arg(index));
    }
    // Empties the log as it hands it over, so each check sees only what was reported since the one
    // before.
    QStringList take() { return std::exchange(log, {}); }
    QStringList log;
};

// A view of 100 × 50 cells on its own: every cell is in sight.
struct Grid {
    // Size and columns are set before the data source, and the reload comes last, so the first
    // layout already has everything it needs.
    Grid(quint64 count, quint64 columns = 4)
        : cells(count)
    {
        view.setCellSize(QSizeF(100, 50));
        view.setDesiredNumberOfColumns(columns);
        view.setDataSource(&cells);
        view.setDelegate(&reports);
        view.reloadData();
    }
    // Takes the data source and delegate away first, so nothing the view does while it is
    // destroyed can call back into them. The view is also declared last and therefore goes before
    // `cells` and `reports`.
    ~Grid()
    {
        view.setDataSource(nullptr);
        view.setDelegate(nullptr);
    }

    // Sends a press and a release straight to the view, in its own coordinates. It needs no shown
    // window, and a point outside the view's rectangle arrives as well. The release names the left
    // button as the one that changed, with none held any more.
    void click(QPointF point)
    {
        QMouseEvent press(QEvent::MouseButtonPress, point, view.mapToGlobal(point), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, view.mapToGlobal(point), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &release);
    }
    // The index must exist: for an unknown one the rectangle is empty and its centre is (0, 0),
    // which would click cell 0.
    void clickCell(quint64 index) { click(view.rectForCellAtIndex(index).center()); }
    // Goes directly to the view, so the keyboard focus plays no part.
    void press(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    }

    // Declared before the view because the view holds pointers to both; members are destroyed in
    // reverse order.
    Cells cells;
    Reports reports;
    TWCollectionView view;
};

using Set = TWCollectionView::IndexSet;

} // namespace

// GoogleTest finds this by argument-dependent lookup in the namespace that encloses
// TWCollectionView, the global one. Inside the unnamed namespace it would not be found, which is
// why that namespace is closed around it.
void PrintTo(const TWCollectionView::Range &range, std::ostream *out)
{
    *out << "{" << range.location << ", " << range.length << "}";
}

namespace {

// The style hint is in milliseconds and the test clock advances in seconds: 400 becomes 0.4.
// Reading the hint keeps the click tests right whatever interval the platform has.
double doubleClickInterval()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}

} // namespace

TEST(TWCollectionView, LaysOutRowsFromTheCountAndColumnsFromTheWidthOrTheDesiredCount)
{
    // Ten cells in 4 columns need 2.5 rows, rounded up to 3: 400 wide, 150 high. Index 9 is then
    // row 2, column 1, with its corner at (100, 100).
    Grid grid(10);
    EXPECT_EQ(grid.view.numberOfColumns(), 4u);
    EXPECT_EQ(grid.view.numberOfRows(), 3u);
    EXPECT_EQ(grid.view.size(), QSize(400, 150));
    EXPECT_EQ(grid.view.numberOfPlacedCells(), 10);
    EXPECT_EQ(grid.view.cellAtIndex(9)->geometry(), QRect(100, 100, 100, 50));

    // Without a desired count the width decides, and a frame narrower than a cell still has a column.
    grid.view.setDesiredNumberOfColumns(TWCollectionView::kUnset);
    // 250 / 100 leaves 2 whole columns, so 5 rows and a height of 250; the height of 10 given here
    // is replaced by the layout, the width is kept.
    grid.view.setFrame(QRect(0, 0, 250, 10));
    EXPECT_EQ(grid.view.numberOfColumns(), 2u);
    EXPECT_EQ(grid.view.size(), QSize(250, 250));
    EXPECT_EQ(grid.view.cellAtIndex(3)->geometry(), QRect(100, 50, 100, 50));
    // 30 / 100 gives no whole column and is raised to 1, so the ten cells stand in ten rows, 500
    // high.
    grid.view.setFrame(QRect(0, 0, 30, 10));
    EXPECT_EQ(grid.view.numberOfColumns(), 1u);
    EXPECT_EQ(grid.view.size(), QSize(30, 500));

    // A desired number of rows wins over the count: 2 rows of 50 make 100, though ten cells in one
    // column would need ten.
    grid.view.setDesiredNumberOfRows(2);
    EXPECT_EQ(grid.view.numberOfRows(), 2u);
    EXPECT_EQ(grid.view.height(), 100);
}

TEST(TWCollectionView, NoCellsGiveNoRowsNoHeightAndNothingToSelect)
{
    Grid grid(0);
    EXPECT_EQ(grid.view.numberOfRows(), 0u);
    EXPECT_EQ(grid.view.height(), 0);
    EXPECT_EQ(grid.view.numberOfPlacedCells(), 0);
    // The view has no height here, yet the event still reaches it; finding no cell must neither
    // select nor report.
    grid.click(QPointF(10, 10));
    EXPECT_TRUE(grid.view.selection().empty());
    EXPECT_TRUE(grid.reports.log.isEmpty());
}

TEST(TWCollectionView, GeometryOfCellsPositionsAndPoints)
{
    Grid grid(10); // 4 columns of 100 × 50; the last row holds 8 and 9
    grid.view.setDesiredNumberOfColumns(TWCollectionView::kUnset);
    grid.view.setFrame(QRect(0, 0, 430, 0)); // 30 of margin right of the last column
    ASSERT_EQ(grid.view.numberOfColumns(), 4u);

    EXPECT_EQ(grid.view.rectForCellAtIndex(0), QRectF(0, 0, 100, 50));
    EXPECT_EQ(grid.view.rectForCellAtIndex(6), QRectF(200, 50, 100, 50));
    EXPECT_EQ(grid.view.rectForCellAtIndex(10), QRectF());
    EXPECT_EQ(grid.view.rectForCellAtIndex(kNotFound), QRectF());
    // A position is (column, row): 9 = 2 * 4 + 1 gives (1, 2).
    EXPECT_EQ(grid.view.positionOfCellAtIndex(9), QPointF(1, 2));
    // An unknown index gives (0, 0), the same value as the place of cell 0, so callers have to
    // check the index themselves.
    EXPECT_EQ(grid.view.positionOfCellAtIndex(10), QPointF());

    // Fractions are cut down to the place they lie in: (1.9, 2.5) is column 1, row 2, so 2 * 4 + 1
    // = 9. A column of 4 must not run on into index 4 of the next row, and -0.5 must not be cut to
    // row 0.
    const struct {
        QPointF position;
        quint64 index;
    } positions[] = {
        { { 0, 0 }, 0 },
        { { 3, 1 }, 7 },
        { { 1.9, 2.5 }, 9 },
        { { 2, 2 }, kNotFound }, // empty place
        { { 4, 0 }, kNotFound },
        { { 0, 3 }, kNotFound },
        { { -1, 0 }, kNotFound },
        { { 0, -0.5 }, kNotFound },
        { { qQNaN(), 0 }, kNotFound },
    };
    for (const auto &c : positions) {
        EXPECT_EQ(grid.view.indexOfCellAtPosition(c.position), c.index)
            << c.position.x() << "," << c.position.y();
    }

    // Points are divided by the cell size: (399.5, 99) is column 3, row 1, index 7. The right and
    // bottom edges are outside, so y = 150 would be row 3, which does not exist.
    const struct {
        QPointF point;
        quint64 index;
    } points[] = {
        { { 0, 0 }, 0 },
        { { 399.5, 99 }, 7 },
        { { 150, 120 }, 9 },
        { { 250, 120 }, kNotFound }, // empty place of the last row
        { { 410, 10 }, kNotFound }, // margin right of the last column
        { { 430, 10 }, kNotFound },
        { { 10, 150 }, kNotFound },
        { { -1, 10 }, kNotFound },
    };
    for (const auto &c : points)
        EXPECT_EQ(grid.view.indexOfCellAtPoint(c.point), c.index) << c.point.x() << "," << c.point.y();

    // The rectangle spans x 150 to 250 and y 40 to 60, touching columns 1 and 2 in rows 0 and 1.
    // Cells only partly covered count.
    EXPECT_EQ(grid.view.indexesOfCellsInRect(QRectF(150, 40, 100, 20)), (Set { 1, 2, 5, 6 }));
}

TEST(TWCollectionView, OnlyTheRowsInSightAndOneRowAroundThemHaveCells)
{
    // 2500 rows of 4, 125000 high in all. Declared before the scroll area, so it outlives the view
    // that the area owns.
    Cells cells(10000);
    QScrollArea area;
    // Fixed policies keep the bars from coming and going as the view grows; a horizontal one would
    // take height from the viewport and change the number of rows in sight.
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *view = new TWCollectionView;
    view->setCellSize(QSizeF(100, 50));
    view->setDesiredNumberOfColumns(4);
    area.setWidget(view);
    area.viewport()->setFixedHeight(200); // 4 rows in sight
    area.resize(450, 220);
    area.show();
    view->setDataSource(&cells);
    view->reloadData();

    // At the top: the four rows in sight and the two below them (the row above would be -1).
    EXPECT_EQ(view->visibleRange(), (TWCollectionView::Range { 0, 24 }));
    // Six rows of 4 cells, each made new because the queue is still empty.
    EXPECT_EQ(view->numberOfPlacedCells(), 24);
    EXPECT_EQ(cells.made, 24);

    // Further down the same cells are reused.
    area.verticalScrollBar()->setValue(25);
    // At 25 the viewport covers y 25 to 225, so rows 0 to 4 are at least partly in sight; with row
    // 5 below them the band is the same six rows.
    EXPECT_EQ(view->visibleRange(), (TWCollectionView::Range { 0, 24 }));
    // Index 4000 starts row 1000, at y = 50000. Rows 1000 to 1003 are in sight, and with one row
    // on either side the band runs from 999 to 1004: 999 * 4 = 3996, and 24 cells.
    view->scrollPoint(view->rectForCellAtIndex(4000).topLeft());
    EXPECT_EQ(area.verticalScrollBar()->value(), 50000);
    EXPECT_EQ(view->visibleRange(), (TWCollectionView::Range { 3996, 24 }));
    EXPECT_EQ(view->numberOfPlacedCells(), 24);
    EXPECT_EQ(cells.made, 24);
    ASSERT_NE(view->cellAtIndex(4000), nullptr);
    EXPECT_EQ(view->cellAtIndex(4000)->index(), 4000);
    // Cells that left the band are no longer found by index, so callers must expect null for an
    // index out of sight.
    EXPECT_EQ(view->cellAtIndex(0), nullptr);

    // The end of the range: the band stops at the last cell.
    view->scrollPoint(QPointF(0, view->height()));
    // Scrolling stops at 125000 - 200 = 124800, which is row 2496. The row above it starts the
    // band, 2495 * 4 = 9980, and there is none below row 2499, so 20 cells remain.
    EXPECT_EQ(view->visibleRange(), (TWCollectionView::Range { 9980, 20 }));
    EXPECT_EQ(cells.made, 24);
    view->setDataSource(nullptr);
}

TEST(TWCollectionView, QueuedCellsComeBackLastInFirstOutAndPreparedForReuse)
{
    Grid grid(6, 2);
    auto *first = grid.view.cellAtIndex(0);
    auto *second = grid.view.cellAtIndex(1);
    // Three values away from their defaults, so that the reset on reuse can be seen.
    first->setHovering(true);
    first->setImage(QImage(4, 4, QImage::Format_ARGB32));
    first->setDrawSelection(false);
    grid.view.queueCell(first);
    grid.view.queueCell(second);
    EXPECT_EQ(grid.view.cellAtIndex(0), nullptr);
    // Queuing takes the index away and hides the cell, so it neither shows nor answers for its old
    // place.
    EXPECT_EQ(first->index(), -1);
    EXPECT_TRUE(first->isHidden());

    // The queue is kept by identifier: a name nobody queued under gives null although two cells
    // are waiting.
    EXPECT_EQ(grid.view.dequeueReusableCellWithIdentifier(QStringLiteral("other")), nullptr);
    EXPECT_EQ(grid.view.dequeueReusableCellWithIdentifier(kIdentifier), second);
    // Exactly one reset for the whole trip through the queue, whether it is counted on the way in
    // or out.
    EXPECT_EQ(static_cast<CountingCell *>(second)->preparedForReuse, 1);
    auto *again = static_cast<CountingCell *>(grid.view.dequeueReusableCellWithIdentifier(kIdentifier));
    ASSERT_EQ(again, first);
    EXPECT_EQ(again->preparedForReuse, 1);
    EXPECT_FALSE(again->isHovering());
    EXPECT_TRUE(again->image().isNull());
    EXPECT_TRUE(again->drawSelection());
    EXPECT_EQ(grid.view.dequeueReusableCellWithIdentifier(kIdentifier), nullptr);
    // Both cells have left the queue and were not placed again, so the test disposes of them
    // itself.
    delete first;
    delete second;
}

TEST(TWCollectionView, AnIndexWithoutACellIsAGapThatIsAskedForAgain)
{
    Cells cells(8);
    cells.withholding = { 5 };
    TWCollectionView view;
    view.setCellSize(QSizeF(100, 50));
    view.setDesiredNumberOfColumns(2);
    view.setDataSource(&cells);
    view.reloadData();
    EXPECT_EQ(view.cellAtIndex(5), nullptr);
    EXPECT_EQ(view.numberOfPlacedCells(), 7);
    // How often the first layout asks for the gap is left open, so the count is kept and only the
    // differences are checked from here on.
    const int asked = cells.asked[5];
    EXPECT_GE(asked, 1);
    EXPECT_EQ(cells.asked[4], 1);

    view.scrollViewDidScroll(); // the cells in place are not asked for again, the gap is
    EXPECT_EQ(cells.asked[5], asked + 1);
    EXPECT_EQ(cells.asked[4], 1);
    cells.withholding.clear();
    // A layout alone is enough to fill the gap once the data source gives a cell; no reload is
    // needed. Index 5 in 2 columns is row 2, column 1, hence (100, 100).
    view.updateLayout();
    EXPECT_EQ(cells.asked[5], asked + 2);
    ASSERT_NE(view.cellAtIndex(5), nullptr);
    EXPECT_EQ(view.cellAtIndex(5)->geometry(), QRect(100, 100, 100, 50));
    view.setDataSource(nullptr);
}

TEST(TWCollectionView, ClicksSelectReportAndDetectDoubleClicksOnTheInjectedClock)
{
    // The time stands still unless the test advances it, so the gaps between clicks are exact
    // however slow the machine is.
    ScopedClock clock(VantryDate(1000));
    const double interval = doubleClickInterval();
    Grid grid(10);

    grid.clickCell(1);
    EXPECT_EQ(grid.reports.take(), QStringList { "select 1" });
    EXPECT_TRUE(grid.view.cellAtIndex(1)->isSelected());

    // Late: reported as deselected and left selected, nothing else.
    clock.advance(interval + 0.5);
    grid.clickCell(1);
    EXPECT_EQ(grid.reports.take(), QStringList { "deselect 1" });
    EXPECT_EQ(grid.view.selection(), Set { 1 });
    EXPECT_TRUE(grid.view.cellAtIndex(1)->isSelected());

    // Within the interval: one double click; again within the interval of that report: none.
    clock.advance(interval / 4);
    grid.clickCell(1);
    EXPECT_EQ(grid.reports.take(), (QStringList { "deselect 1", "double 1" }));
    clock.advance(interval / 4);
    grid.clickCell(1);
    EXPECT_EQ(grid.reports.take(), QStringList { "deselect 1" });

    // Another cell moves the selection.
    clock.advance(interval / 4);
    grid.clickCell(2);
    // The old cell is reported before the new one. Only a quarter of the interval has passed, but
    // a click on another cell is no double click.
    EXPECT_EQ(grid.reports.take(), (QStringList { "deselect 1", "select 2" }));
    EXPECT_FALSE(grid.view.cellAtIndex(1)->isSelected());
    EXPECT_TRUE(grid.view.cellAtIndex(2)->isSelected());
}

TEST(TWCollectionView, AClickBesideTheCellsKeepsTheSelectionButCountsForTheNextDoubleClick)
{
    ScopedClock clock(VantryDate(1000));
    const double interval = doubleClickInterval();
    Grid grid(10);
    grid.clickCell(9);
    grid.reports.take();

    // Two steps of 0.6 make 1.2 intervals since the click on cell 9, but 0.6 since the clicks
    // beside it. The double click below therefore shows that the time of the last click anywhere
    // is what counts.
    clock.advance(interval * 0.6);
    grid.click(QPointF(250, 120)); // the empty place right of the last cell
    grid.click(QPointF(399, 160)); // below the grid
    EXPECT_EQ(grid.view.selection(), Set { 9 });
    EXPECT_TRUE(grid.reports.log.isEmpty());

    // Longer than the interval since the click on the cell, within it since the click beside.
    clock.advance(interval * 0.6);
    grid.clickCell(9);
    EXPECT_EQ(grid.reports.take(), (QStringList { "deselect 9", "double 9" }));
}

TEST(TWCollectionView, SelectionModesAndTheUnselectOnMouseUpSwitch)
{
    Grid grid(10);
    // With single selection only the lowest of the given indexes is taken, whatever order they are
    // written in.
    grid.view.selectCellsAtIndexes({ 5, 2 });
    EXPECT_EQ(grid.view.selection(), Set { 2 });
    EXPECT_EQ(grid.reports.take(), QStringList { "select 2" });

    grid.view.setAllowsMultipleSelection(true);
    grid.view.selectCellsAtIndexes({ 5, 2, 7 });
    EXPECT_EQ(grid.view.selection(), (Set { 2, 5, 7 }));
    // Index 2 was selected already: it is reported as deselected and yet stays in the selection,
    // just as with a second click on a selected cell.
    EXPECT_EQ(grid.reports.take(), (QStringList { "deselect 2", "select 5", "select 7" }));
    // Index 8 is not selected, so it is passed over without a report.
    grid.view.deselectCellsAtIndexes({ 5, 8 });
    EXPECT_EQ(grid.reports.take(), QStringList { "deselect 5" });
    EXPECT_FALSE(grid.view.cellAtIndex(5)->isSelected());

    grid.view.deselectAllCells();
    grid.reports.take();
    // With this switch the press selects and the release deselects, so one click gives both
    // reports and leaves nothing selected.
    grid.view.setUnselectOnMouseUp(true);
    grid.clickCell(3);
    EXPECT_EQ(grid.reports.take(), (QStringList { "select 3", "deselect 3" }));
    EXPECT_TRUE(grid.view.selection().empty());

    // The switch also holds for selection from code, not just for clicks.
    grid.view.setAllowsSelection(false);
    grid.view.selectCellAtIndex(4);
    EXPECT_TRUE(grid.view.selection().empty());
    EXPECT_TRUE(grid.reports.log.isEmpty());
}

// Left and Right step by 1, Up and Down by the number of columns, and a target outside the cells
// leaves the selection alone: Down from 6 would be 10, one past the last. Indexes are unsigned, so
// Up from 2 would wrap to a huge number instead of -2.
TEST(TWCollectionView, ArrowKeysMoveTheSelectionWithinTheGridAndHandTheRestToTheDelegate)
{
    // 10 cells in 4 columns:  0 1 2 3 / 4 5 6 7 / 8 9
    const struct {
        quint64 columns;
        quint64 from;
        int key;
        quint64 to; // kNotFound: the key goes to the delegate and the selection stays
    } cases[] = {
        { 4, 5, Qt::Key_Left, 4 },
        { 4, 4, Qt::Key_Left, 3 }, // wraps to the row above
        { 4, 3, Qt::Key_Right, 4 },
        { 4, 1, Qt::Key_Down, 5 },
        { 4, 9, Qt::Key_Up, 5 },
        { 4, 0, Qt::Key_Left, kNotFound },
        { 4, 9, Qt::Key_Right, kNotFound },
        { 4, 9, Qt::Key_Down, kNotFound },
        { 4, 0, Qt::Key_Up, kNotFound },
        { 4, 2, Qt::Key_Up, kNotFound }, // first row
        { 4, 6, Qt::Key_Down, kNotFound }, // above an empty place of the last row
        { 4, 8, Qt::Key_Down, kNotFound }, // last row
        { 4, 5, Qt::Key_Return, kNotFound },
        { 1, 0, Qt::Key_Up, kNotFound },
        { 1, 9, Qt::Key_Down, kNotFound },
        { 1, 4, Qt::Key_Down, 5 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, " << c.from << " key " << c.key);
        // A fresh grid for each case, so no selection or report carries over.
        Grid grid(10, c.columns);
        grid.view.selectCellAtIndex(c.from);
        grid.reports.take();
        grid.press(c.key);
        if (c.to == kNotFound) {
            EXPECT_EQ(grid.view.selection(), Set { c.from });
            EXPECT_EQ(
                grid.reports.take(), QStringList { QStringLiteral("key %1 %2").arg(c.key).arg(c.from) });
        } else {
            // A move is a deselection followed by a selection, in that order.
            EXPECT_EQ(grid.view.selection(), Set { c.to });
            EXPECT_EQ(grid.reports.take(),
                (QStringList {
                    QStringLiteral("deselect %1").arg(c.from), QStringLiteral("select %1").arg(c.to) }));
        }
    }
}

TEST(TWCollectionView, KeysMoveFromTheLowestSelectedIndexAndOtherKeysReachEverySelectedIndex)
{
    Grid grid(10);
    grid.press(Qt::Key_Right); // nothing selected: nothing happens
    EXPECT_TRUE(grid.reports.log.isEmpty());
    grid.view.setAllowsMultipleSelection(true);
    grid.view.selectCellsAtIndexes({ 6, 2 });
    grid.reports.take();
    grid.press(Qt::Key_Space);
    // 32 is the value of Qt::Key_Space. A key that does not move the selection is reported once
    // per selected index, in ascending order.
    EXPECT_EQ(grid.reports.take(), (QStringList { "key 32 2", "key 32 6" }));
    // The move starts at 2 and lands on 2 + 4 = 6, which is selected already. Both old indexes are
    // deselected first, so 6 is reported twice, as deselected and as selected.
    grid.press(Qt::Key_Down);
    EXPECT_EQ(grid.view.selection(), Set { 6 });
    EXPECT_EQ(grid.reports.take(), (QStringList { "deselect 2", "deselect 6", "select 6" }));
}

TEST(TWCollectionView, AReloadInABatchRunsOnceAtTheCommitAndClearsTheSelectionSilently)
{
    Grid grid(10);
    grid.view.selectCellAtIndex(3);
    grid.reports.take();
    // Cell 0 was asked for during the first load; the batch is measured against this count.
    const int askedBefore = grid.cells.asked[0];

    grid.view.beginChanges();
    grid.cells.count = 3;
    grid.view.reloadData();
    grid.view.setCellSize(QSizeF(50, 50));
    grid.view.reloadData();
    // Until the commit the view goes on with the old count, although the data source already says
    // 3.
    EXPECT_EQ(grid.view.numberOfCells(), 10u);
    EXPECT_EQ(grid.cells.asked[0], askedBefore);
    grid.view.commitChanges();

    // Two reloads and a new cell size end in a single request. Three cells of 50 × 50 in 4 columns
    // fill one row, 200 wide and 50 high.
    EXPECT_EQ(grid.cells.asked[0], askedBefore + 1);
    EXPECT_EQ(grid.view.numberOfCells(), 3u);
    EXPECT_EQ(grid.view.numberOfRows(), 1u);
    EXPECT_EQ(grid.view.size(), QSize(200, 50));
    EXPECT_TRUE(grid.view.selection().empty());
    EXPECT_TRUE(grid.reports.log.isEmpty());
    EXPECT_EQ(grid.view.numberOfPlacedCells(), 3);
}

TEST(TWCollectionView, ReloadingInsideASelectionReportIsSafe)
{
    // Declared before the grid, so it is still there when the Grid destructor takes the delegate
    // away.
    struct Reloading : Reports {
        void collectionViewDidSelectCellAtIndex(TWCollectionView *view, quint64 index) override
        {
            Reports::collectionViewDidSelectCellAtIndex(view, index);
            // Runs while the view is still handling the press: the cells are replaced and the
            // selection cleared under it. The view must not put index 4 back once this returns.
            view->reloadData();
        }
    } reloading;
    Grid grid(10);
    grid.view.setDelegate(&reloading);
    grid.clickCell(4);
    EXPECT_EQ(reloading.log, QStringList { "select 4" });
    EXPECT_TRUE(grid.view.selection().empty());
    EXPECT_EQ(grid.view.numberOfPlacedCells(), 10);
}

TEST(TWCollectionView, HoverMarksOneCellAtATime)
{
    Grid grid(10);
    grid.view.hoverOverCellAtIndex(2);
    EXPECT_TRUE(grid.view.cellAtIndex(2)->isHovering());
    // (150, 75) lies in column 1, row 1, index 5. The move must also clear the mark on cell 2,
    // which was set from code.
    QMouseEvent move(
        QEvent::MouseMove, QPointF(150, 75), QPointF(150, 75), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&grid.view, &move);
    EXPECT_FALSE(grid.view.cellAtIndex(2)->isHovering());
    EXPECT_TRUE(grid.view.cellAtIndex(5)->isHovering());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&grid.view, &leave);
    EXPECT_FALSE(grid.view.cellAtIndex(5)->isHovering());
}

TEST(TWCollectionView, ACellSizeWithoutAreaPlacesNothingAndDoesNotCrash)
{
    Grid grid(10);
    // No width, no height, a negative width and a NaN: none may be divided by, and a plain test
    // for zero would let the last two through.
    for (const QSizeF size : { QSizeF(0, 50), QSizeF(100, 0), QSizeF(-5, 10), QSizeF(qQNaN(), 20) }) {
        grid.view.setCellSize(size);
        EXPECT_EQ(grid.view.numberOfColumns(), 4u); // the desired count still holds
        EXPECT_EQ(grid.view.numberOfPlacedCells(), 0);
        EXPECT_EQ(grid.view.indexOfCellAtPoint(QPointF(1, 1)), kNotFound);
    }
    grid.view.setDesiredNumberOfColumns(TWCollectionView::kUnset);
    // The size is still the one with the NaN width, so no column count follows from it and the
    // minimum of 1 applies.
    EXPECT_EQ(grid.view.numberOfColumns(), 1u);
    // A usable size brings all ten cells back without a reload.
    grid.view.setCellSize(QSizeF(100, 50));
    EXPECT_EQ(grid.view.numberOfPlacedCells(), 10);
}

TEST(TWCollectionViewCell, ImagesAreShrunkToFitCentredAndNeverEnlarged)
{
    const QRectF bounds(0, 0, 100, 100);
    // The smaller ratio decides: 100 / 400 = 0.25 against 100 / 100 gives 100 × 25, centred at y =
    // (100 - 25) / 2 = 37.5. A ratio above 1 is held at 1, so 20 × 20 keeps its size, and an empty
    // image ends as a point in the centre.
    EXPECT_EQ(TWCollectionViewCell::fittedImageRect(QSizeF(400, 100), bounds), QRectF(0, 37.5, 100, 25));
    EXPECT_EQ(TWCollectionViewCell::fittedImageRect(QSizeF(20, 20), bounds), QRectF(40, 40, 20, 20));
    EXPECT_EQ(TWCollectionViewCell::fittedImageRect(QSizeF(50, 400), bounds), QRectF(43.75, 0, 12.5, 100));
    EXPECT_EQ(TWCollectionViewCell::fittedImageRect(QSizeF(0, 0), bounds), QRectF(50, 50, 0, 0));
}

TEST(TWCollectionViewCell, DrawsItsImageAndASelectionFrameAfterItsPreDrawHook)
{
    // Counts the hook, which the cell calls whenever it is about to paint.
    struct HookedCell : TWCollectionViewCell {
        using TWCollectionViewCell::TWCollectionViewCell;
        void viewWillDraw() override { ++hooked; }
        int hooked = 0;
    };
    // White shows through wherever the cell paints nothing. This widget also owns the cell.
    QWidget background;
    background.setStyleSheet(QStringLiteral("background: white;"));
    background.resize(100, 100);
    auto *cell = new HookedCell(kIdentifier, &background);
    cell->setGeometry(0, 0, 100, 100);
    // Fitted into 100 × 100 this covers y 37.5 to 62.5, so a pixel at y = 20 is clear of the image
    // and shows either background or frame.
    QImage red(400, 100, QImage::Format_ARGB32);
    red.fill(Qt::red);
    cell->setImage(red);
    cell->setSelected(true);

    const QImage shot = background.grab().toImage();
    // How often a grab paints the cell is left open; at least once is enough.
    EXPECT_GE(cell->hooked, 1);
    EXPECT_EQ(QColor(shot.pixel(50, 50)), QColor(Qt::red)); // the image, 25 high in the middle
    EXPECT_EQ(QColor(shot.pixel(50, 20)), QColor(Qt::white));
    EXPECT_EQ(QColor(shot.pixel(0, 20)), QColor(11, 116, 184)); // the frame

    // The cell stays selected; only the drawing of its frame is turned off.
    cell->setDrawSelection(false);
    EXPECT_EQ(QColor(background.grab().toImage().pixel(0, 20)), QColor(Qt::white));
}
