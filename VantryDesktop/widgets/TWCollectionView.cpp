/*
 * Lays out a grid of cells and keeps widgets only for the rows near the visible part. Changes of
 * size, count or data lead to updateLayout, which works out columns and rows, resizes the view,
 * moves the placed cells, queues those outside the band and asks the data source for the missing
 * ones. Scrolling repeats only the last two steps. The selection is a set of indexes held apart
 * from the widgets, so it outlasts a cell scrolled out of sight, and the delegate hears of changes
 * to it.
 */
#include "widgets/TWCollectionView.h"

#include "core/VantryDate.h"
#include "widgets/TWCollectionViewCell.h"
#include "widgets/TWCollectionViewDataSource.h"
#include "widgets/TWCollectionViewDelegate.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>

#include <cmath>

namespace {

// Caps instead of wrapping, so that in visibleRange an overflowing end is cut to the number of
// cells rather than turning into a small index.
quint64 saturatingMultiply(quint64 a, quint64 b)
{
    quint64 product = 0;
    return qMulOverflow(a, b, &product) ? std::numeric_limits<quint64>::max() : product;
}

// A whole, non-negative count from a double, NaN and negatives as 0, huge values capped.
quint64 wholeCount(double value)
{
    // Written as a negation because NaN fails every comparison; value <= 0 would let it through to
    // the cast.
    if (!(value > 0))
        return 0;
    // Converting a double beyond the integer's range is undefined, so the cap comes before the
    // cast.
    if (value >= 9.0e18)
        return quint64(9.0e18);
    return quint64(std::floor(value));
}

// A frame length in pixels, within what a widget can be.
int frameLength(double length)
{
    if (!(length > 0))
        return 0;
    // The limit is applied while still a double: a million rows of 32 pixels make 32000000, which
    // is cut to 16777215.
    return int(std::min(std::round(length), double(QWIDGETSIZE_MAX)));
}

double secondsNow()
{
    return VantryDate::now().timeIntervalSince1970();
}

double doubleClickInterval()
{
    // Qt gives milliseconds; dividing makes 400 into 0.4, the unit of secondsNow.
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}

} // namespace

TWCollectionView::TWCollectionView(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is down, and mouseMoveEvent ignores
    // those, so no cell would ever be marked as hovered.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // A parent passed to the constructor is set before this class's event override can run, so the
    // search has to be started here.
    attachToScrollArea();
    updateLayout();
    reloadData();
}

TWCollectionView::~TWCollectionView() = default;

void TWCollectionView::setCellSize(const QSizeF &size)
{
    m_cellSize = size;
    updateLayout();
}

void TWCollectionView::setDesiredNumberOfColumns(quint64 columns)
{
    m_desiredNumberOfColumns = columns;
    updateLayout();
}

void TWCollectionView::setDesiredNumberOfRows(quint64 rows)
{
    m_desiredNumberOfRows = rows;
    updateLayout();
}

void TWCollectionView::setFrame(const QRect &frame)
{
    // The flag keeps resizeEvent from laying out as well; the explicit call below does it once,
    // and also when the size did not change.
    m_applyingLayout = true;
    setGeometry(frame);
    m_applyingLayout = false;
    updateLayout();
}

bool TWCollectionView::cellSizeIsUsable() const
{
    // A cell with no area has no place in a grid: nothing is laid out or placed rather than
    // dividing by zero.
    return m_cellSize.width() > 0 && m_cellSize.height() > 0 && std::isfinite(m_cellSize.width())
        && std::isfinite(m_cellSize.height());
}

// Derives the grid from the frame and the cell size. A view 100 wide with 32 by 32 cells gets 3
// columns; 10 cells then need 4 rows, and the height becomes 128.
void TWCollectionView::updateLayout()
{
    if (m_updatingData)
        return;
    QRect frame = geometry();
    const double width = m_cellSize.width();
    const double height = m_cellSize.height();
    if (m_desiredNumberOfColumns == kUnset) {
        m_numberOfColumns = cellSizeIsUsable() ? wholeCount(frame.width() / width) : 0;
    } else {
        m_numberOfColumns = m_desiredNumberOfColumns;
        frame.setWidth(frameLength(double(m_numberOfColumns) * width));
    }
    // The column count is a divisor here and in positionOfCellAtIndex, so even a view narrower
    // than one cell gets one column.
    if (m_numberOfColumns == 0)
        m_numberOfColumns = 1;
    if (m_desiredNumberOfRows == kUnset)
        m_numberOfRows = m_numberOfCells / m_numberOfColumns + (m_numberOfCells % m_numberOfColumns ? 1 : 0);
    else
        m_numberOfRows = m_desiredNumberOfRows;
    frame.setHeight(frameLength(double(m_numberOfRows) * height));

    m_applyingLayout = true;
    QWidget::setGeometry(frame);
    m_applyingLayout = false;

    // The order matters: the band depends on the new geometry and column count, and queueing
    // before adding lets the data source reuse the cells that just left.
    reorderCellsAnimated(false);
    removeInvisibleCells();
    addMissingCells();
}

void TWCollectionView::reloadData()
{
    if (m_updatingData) {
        m_calledReloadData = true;
        return;
    }
    // The dropped cells may be the ones whose events are being handled right now.
    for (const auto &[index, cell] : m_visibleCells) {
        // Hidden at once, because deleteLater takes effect only when control returns to the event
        // loop.
        cell->hide();
        cell->deleteLater();
    }
    m_visibleCells.clear();
    for (const auto &[identifier, queue] : m_reusableCellQueues) {
        for (TWCollectionViewCell *cell : queue)
            cell->deleteLater();
    }
    m_reusableCellQueues.clear();
    // Cleared directly, so the delegate gets no deselect calls for a reload.
    m_selection.clear();
    m_numberOfCells = m_dataSource ? m_dataSource->numberOfCellsInCollectionView(this) : 0;
    updateLayout();
    addMissingCells();
}

void TWCollectionView::beginChanges()
{
    // A flag and not a counter: a single commitChanges ends the block however many times this was
    // called.
    m_updatingData = true;
}

void TWCollectionView::commitChanges()
{
    // Reset first, because both reloadData and updateLayout return early while it is set.
    m_updatingData = false;
    const bool reload = m_calledReloadData;
    m_calledReloadData = false;
    if (reload)
        reloadData();
    else
        updateLayout();
}

// Takes the cell queued last, or returns null when none waits. The cell is then in neither
// container until addMissingCells places it.
TWCollectionViewCell *TWCollectionView::dequeueReusableCellWithIdentifier(const QString &identifier)
{
    const auto queue = m_reusableCellQueues.find(identifier);
    if (queue == m_reusableCellQueues.end() || queue->second.empty())
        return nullptr;
    TWCollectionViewCell *cell = queue->second.back();
    queue->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

TWCollectionViewCell *TWCollectionView::cellAtIndex(quint64 index) const
{
    const auto found = m_visibleCells.find(index);
    return found == m_visibleCells.end() ? nullptr : found->second;
}

void TWCollectionView::selectCellAtIndex(quint64 index)
{
    if (index == kNotFound || !m_allowsSelection)
        return;
    selectCellsAtIndexes({ index });
}

void TWCollectionView::selectCellsAtIndexes(const IndexSet &indexes)
{
    if (!m_allowsSelection)
        return;
    // Copied because the delegate calls below could change the caller's set.
    const IndexSet wanted = indexes;
    const IndexSet old = m_selection;
    deselectAllCells();
    if (m_allowsMultipleSelection)
        m_selection.insert(wanted.begin(), wanted.end());
    else if (!wanted.empty())
        m_selection.insert(*wanted.begin());

    // With an interval of 0.4 s, releases on one cell at 10.0 and 10.3 report a double click at
    // the second. A third at 10.6 is close enough to the last release but only 0.3 after the
    // reported double click, so it is not reported.
    const double now = secondsNow();
    const double interval = doubleClickInterval();
    // The delegate may change the selection from inside its calls, which would invalidate
    // iterators into m_selection.
    const IndexSet selected = m_selection;
    for (const quint64 index : selected) {
        if (TWCollectionViewCell *cell = cellAtIndex(index))
            cell->setSelected(true);
        if (!m_delegate)
            continue;
        if (!old.contains(index)) {
            m_delegate->collectionViewDidSelectCellAtIndex(this, index);
            continue;
        }
        // A click on a selected cell soon after the last one; reported at most once an interval.
        if (now - m_lastSelection <= interval && now - m_lastDoubleClick > interval) {
            // Stored before the call, so that a selection the delegate makes in response, within
            // the interval, is not reported again.
            m_lastDoubleClick = now;
            m_delegate->collectionViewDidDoubleClickedCellAtIndex(this, index);
        }
    }
}

void TWCollectionView::deselectCellAtIndex(quint64 index)
{
    if (index == kNotFound)
        return;
    deselectCellsAtIndexes({ index });
}

void TWCollectionView::deselectCellsAtIndexes(const IndexSet &indexes)
{
    // The copy is essential: deselectAllCells passes m_selection itself, and the first loop erases
    // from it.
    const IndexSet leaving = indexes;
    const IndexSet old = m_selection;
    // Everything is erased before the first report, so a delegate that asks for the selection sees
    // the reduced set.
    for (const quint64 index : leaving)
        m_selection.erase(index);
    for (const quint64 index : leaving) {
        if (TWCollectionViewCell *cell = cellAtIndex(index))
            cell->setSelected(false);
        if (m_delegate && old.contains(index))
            m_delegate->collectionViewDidDeselectCellAtIndex(this, index);
    }
}

void TWCollectionView::deselectAllCells()
{
    deselectCellsAtIndexes(m_selection);
}

QRectF TWCollectionView::rectForCellAtIndex(quint64 index) const
{
    if (index == kNotFound || index >= m_numberOfCells)
        return QRectF();
    const QPointF position = positionOfCellAtIndex(index);
    return QRectF(position.x() * m_cellSize.width(), position.y() * m_cellSize.height(), m_cellSize.width(),
        m_cellSize.height());
}

QPointF TWCollectionView::positionOfCellAtIndex(quint64 index) const
{
    if (index == kNotFound || index >= m_numberOfCells)
        return QPointF();
    // With 3 columns, index 7 is at column 1, row 2; with 32 by 32 cells rectForCellAtIndex then
    // starts at (32, 64).
    return QPointF(double(index % m_numberOfColumns), double(index / m_numberOfColumns));
}

quint64 TWCollectionView::indexOfCellAtPosition(const QPointF &position) const
{
    const double x = position.x();
    const double y = position.y();
    // The negated comparisons turn NaN away along with negatives.
    if (!(x >= 0) || !(y >= 0) || x >= double(m_numberOfColumns) || y >= double(m_numberOfRows))
        return kNotFound;
    const quint64 index = saturatingMultiply(wholeCount(y), m_numberOfColumns) + wholeCount(x);
    // The last row may be partly filled: with 3 columns and 10 cells, position (1, 3) gives 10, an
    // empty place.
    return index >= m_numberOfCells ? kNotFound : index;
}

quint64 TWCollectionView::indexOfCellAtPoint(const QPointF &point) const
{
    const double x = point.x();
    const double y = point.y();
    if (!cellSizeIsUsable() || !(x >= 0) || !(y >= 0) || x >= width() || y >= height())
        return kNotFound;
    const quint64 column = wholeCount(x / m_cellSize.width());
    const quint64 row = wholeCount(y / m_cellSize.height());
    // Catches the strip right of the last column: in a view 100 wide with 3 columns of 32, x = 97
    // gives column 3, which would otherwise count as the first cell of the next row.
    if (column >= m_numberOfColumns)
        return kNotFound;
    const quint64 index = saturatingMultiply(row, m_numberOfColumns) + column;
    return index >= m_numberOfCells ? kNotFound : index;
}

TWCollectionView::IndexSet TWCollectionView::indexesOfCellsInRect(const QRectF &rect) const
{
    IndexSet indexes;
    // Looks at placed widgets only, so cells without one are not found even if their place lies in
    // rect.
    for (const auto &[index, cell] : m_visibleCells) {
        if (QRectF(cell->geometry()).intersects(rect))
            indexes.insert(index);
    }
    return indexes;
}

QRect TWCollectionView::visibleRect() const
{
    QRect visible = rect();
    QPoint offset;
    const QWidget *widget = this;
    while (!widget->isWindow() && widget->parentWidget()) {
        // offset adds up to this view's position in the current ancestor, so shifting back by it
        // brings the ancestor's rectangle into this view's coordinates. A view at y = -100 in a
        // viewport 300 high is visible from 100 to 400.
        offset += widget->pos();
        widget = widget->parentWidget();
        visible = visible.intersected(widget->rect().translated(-offset));
    }
    return visible;
}

TWCollectionView::Range TWCollectionView::visibleRange() const
{
    if (!cellSizeIsUsable())
        return {};
    const double h = m_cellSize.height();
    const QRect visible = visibleRect();
    // For 32-pixel rows in 3 columns, visible from 100 over a height of 300, top is 68 and bottom
    // 432. That gives rows 2 to 12, which is indexes 6 to 38 if there are that many cells.
    const double top = std::max(0.0, visible.y() - h);
    const double bottom = top + visible.height() + 2 * h;
    const quint64 location = saturatingMultiply(wholeCount(top / h), m_numberOfColumns);
    const quint64 end
        = std::min(m_numberOfCells, saturatingMultiply(wholeCount(bottom / h), m_numberOfColumns));
    if (location >= end)
        return { location, 0 };
    return { location, end - location };
}

void TWCollectionView::hoverOverCellAtIndex(quint64 index)
{
    if (index == m_lastHoverCellIndex)
        return;
    // The earlier cell may have left sight or never existed; cellAtIndex then gives null and
    // nothing is unmarked.
    hoverOutOfCellAtIndex(m_lastHoverCellIndex);
    if (TWCollectionViewCell *cell = cellAtIndex(index))
        cell->setHovering(true);
    m_lastHoverCellIndex = index;
}

void TWCollectionView::hoverOutOfCellAtIndex(quint64 index)
{
    if (TWCollectionViewCell *cell = cellAtIndex(index))
        cell->setHovering(false);
}

void TWCollectionView::hoverOutOfLastCell()
{
    hoverOutOfCellAtIndex(m_lastHoverCellIndex);
}

void TWCollectionView::queueCell(TWCollectionViewCell *cell)
{
    if (!cell)
        return;
    const auto placed = m_visibleCells.find(quint64(cell->index()));
    // The pointer is compared as well, so that queueing a cell which was never placed cannot
    // remove another one at the same index.
    if (placed != m_visibleCells.end() && placed->second == cell)
        m_visibleCells.erase(placed);
    // A queued cell stays the view's child, hidden: cheaper than leaving the widget tree and
    // coming back, and still owned by the view.
    cell->hide();
    // Reset only after the lookup above, which needs the old index.
    cell->setIndex(-1);
    m_reusableCellQueues[cell->cellIdentifier()].push_back(cell);
}

void TWCollectionView::reorderCellsAnimated(bool animated)
{
    if (!animated) {
        for (const auto &[index, cell] : m_visibleCells)
            cell->setGeometry(rectForCellAtIndex(index).toRect());
        return;
    }
    auto *group = new QParallelAnimationGroup(this);
    for (const auto &[index, cell] : m_visibleCells) {
        auto *move = new QPropertyAnimation(cell, "geometry", group);
        // No start value is set, so each cell moves from where it is now, over 100 milliseconds.
        move->setDuration(100);
        move->setEndValue(rectForCellAtIndex(index).toRect());
    }
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void TWCollectionView::removeInvisibleCells()
{
    const Range range = visibleRange();
    // Collected first, because queueCell erases from m_visibleCells and would invalidate the
    // running loop.
    std::vector<TWCollectionViewCell *> leaving;
    for (const auto &[index, cell] : m_visibleCells) {
        // The first test keeps the unsigned subtraction in the second from wrapping.
        if (index < range.location || index - range.location >= range.length)
            leaving.push_back(cell);
    }
    for (TWCollectionViewCell *cell : leaving)
        queueCell(cell);
}

void TWCollectionView::addMissingCells()
{
    if (!m_dataSource)
        return;
    const Range range = visibleRange();
    for (quint64 index = range.location; index - range.location < range.length; ++index) {
        if (m_visibleCells.contains(index))
            continue;
        TWCollectionViewCell *cell = m_dataSource->collectionView(this, index);
        // A null cell leaves its place empty; the next pass asks for it again.
        if (!cell)
            continue;
        if (cell->parentWidget() != this)
            cell->setParent(this);
        // The data source may have reloaded or let go of the view meanwhile: the band is stale.
        if (!m_dataSource || index >= m_numberOfCells || m_visibleCells.contains(index)) {
            queueCell(cell);
            return;
        }
        // A reused cell may have served another index, so its selected state is set from the
        // selection each time.
        cell->setSelected(m_selection.contains(index));
        cell->setIndex(qint64(index));
        cell->setGeometry(rectForCellAtIndex(index).toRect());
        // Queued cells are hidden, and setParent hides a widget too.
        cell->show();
        m_visibleCells[index] = cell;
    }
}

void TWCollectionView::scrollViewDidScroll()
{
    // Removing comes first so that the rows scrolled out can supply the cells for those coming in.
    removeInvisibleCells();
    addMissingCells();
    update();
}

void TWCollectionView::scrollPoint(const QPointF &point)
{
    if (!m_scrollArea)
        return;
    // The point's place in the viewport is the distance still to scroll: with the bar at 100, y =
    // 250 lies at 150, and the new value is 250.
    const QPoint inViewport = mapTo(m_scrollArea->viewport(), point.toPoint());
    QScrollBar *horizontal = m_scrollArea->horizontalScrollBar();
    QScrollBar *vertical = m_scrollArea->verticalScrollBar();
    horizontal->setValue(horizontal->value() + inViewport.x());
    vertical->setValue(vertical->value() + inViewport.y());
}

void TWCollectionView::keyDown(QKeyEvent *event)
{
    if (m_selection.empty())
        return;
    // With several cells selected, the arrows move from the lowest index.
    const quint64 first = *m_selection.begin();
    const quint64 last = m_numberOfCells - 1;
    quint64 target = kNotFound;
    switch (event->key()) {
    case Qt::Key_Left:
        if (first != 0)
            target = first - 1;
        break;
    case Qt::Key_Right:
        if (first != last)
            target = first + 1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Up: {
        if (first == (event->key() == Qt::Key_Down ? last : 0))
            break;
        const QPointF position = positionOfCellAtIndex(first);
        const double step = event->key() == Qt::Key_Down ? 1 : -1;
        // Towards an empty place of the grid the selection stays as it is, as at its edges.
        target = indexOfCellAtPosition(QPointF(position.x(), position.y() + step));
        break;
    }
    default:
        break;
    }
    // Arrows that cannot move end up here along with all other keys, so the delegate receives
    // both.
    if (target == kNotFound) {
        forwardKeyToDelegate(event);
        return;
    }
    // Cleared first, so that a target already in a multiple selection is reported as selected and
    // not examined as a double click.
    deselectAllCells();
    selectCellAtIndex(target);
}

void TWCollectionView::forwardKeyToDelegate(QKeyEvent *event)
{
    const IndexSet selected = m_selection;
    for (const quint64 index : selected) {
        if (!m_delegate)
            return;
        m_delegate->collectionView(this, event, index);
    }
}

void TWCollectionView::attachToScrollArea()
{
    // After a move to another parent, the former area's bars and viewport must no longer drive
    // this view.
    if (m_scrollArea) {
        m_scrollArea->viewport()->removeEventFilter(this);
        disconnect(m_scrollArea->horizontalScrollBar(), nullptr, this, nullptr);
        disconnect(m_scrollArea->verticalScrollBar(), nullptr, this, nullptr);
    }
    m_scrollArea = nullptr;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(ancestor);
        // The view has to be inside the viewport; a widget elsewhere in the area does not scroll
        // with it, and scrollPoint relies on the viewport being an ancestor.
        if (area && area->viewport()->isAncestorOf(this)) {
            m_scrollArea = area;
            break;
        }
    }
    if (!m_scrollArea)
        return;
    m_scrollArea->viewport()->installEventFilter(this);
    // Connected after the scroll area's own handling, so the view has moved when these run.
    connect(m_scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, this,
        &TWCollectionView::scrollViewDidScroll);
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &TWCollectionView::scrollViewDidScroll);
}

bool TWCollectionView::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        attachToScrollArea();
    return QWidget::event(event);
}

bool TWCollectionView::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: while the scroll area is being destroyed its viewport still sends events,
    // and the area is no longer one to ask.
    if (event->type() == QEvent::Resize && m_scrollArea && watched == m_scrollArea->viewport()) {
        // As the scroll area's document, the grid takes the viewport's width unless its column
        // count is fixed.
        auto *scrollArea = qobject_cast<QScrollArea *>(m_scrollArea.data());
        if (scrollArea && scrollArea->widget() == this && m_desiredNumberOfColumns == kUnset)
            setFrame(QRect(pos(), QSize(m_scrollArea->viewport()->width(), height())));
        // Needed beside setFrame, which is skipped for a fixed column count: a taller viewport
        // brings more rows into sight.
        scrollViewDidScroll();
    }
    return QWidget::eventFilter(watched, event);
}

void TWCollectionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // updateLayout resizes the view itself; without this test that resize would start another
    // layout inside the running one.
    if (!m_applyingLayout)
        updateLayout();
}

void TWCollectionView::mousePressEvent(QMouseEvent *event)
{
    // Only focus: the selection follows the release.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TWCollectionView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::NoButton)
        return; // a drag, which does nothing
    // Over an empty place the index is kNotFound, which only unmarks the previous cell.
    hoverOverCellAtIndex(indexOfCellAtPoint(event->position()));
}

void TWCollectionView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // A release on an empty place gives kNotFound and leaves the selection as it is.
    selectCellAtIndex(indexOfCellAtPoint(event->position()));
    if (m_unselectOnMouseUp)
        deselectAllCells();
    // Stored last, because the selection compares against the previous release; stored earlier, a
    // single click on a selected cell would look like a double click.
    m_lastSelection = secondsNow();
}

void TWCollectionView::leaveEvent(QEvent *event)
{
    hoverOutOfLastCell();
    QWidget::leaveEvent(event);
}

void TWCollectionView::keyPressEvent(QKeyEvent *event)
{
    keyDown(event);
    // Accepted whatever the key, so that it does not pass on to the parent widgets, where a scroll
    // area would scroll on arrows.
    event->accept();
}
