/*
 * Shows the questions as rows of cell widgets over a model that holds nothing but the row count.
 * reloadData asks the data source for each row; the data source fetches its cell with
 * makeViewWithIdentifier and colours it with updateCellStateWithCell, which also brings the
 * selection in line with the current question. Pointer events update the hover state and reload,
 * so the grey row is repainted by the same path. Arrow keys do not move the selection themselves:
 * they hand a target row to the custom delegate.
 */
#include "quizzing/answers/TWHoverTableView.h"

#include "quizzing/answers/QuestionTableCellView.h"

#include "widgets/TWColor.h"

#include <QEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStandardItemModel>

TWHoverTableView::TWHoverTableView(QWidget *parent)
    : TWCustomClickableTableView(parent)
    , m_rows(new QStandardItemModel(0, 1, this))
{
    setObjectName(QStringLiteral("questionTableView"));
    setModel(m_rows);
    setIsEnabled(true);
    horizontalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(QuestionTableCellView::kRowHeight);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

qint64 TWHoverTableView::numberOfRows() const
{
    return m_rows->rowCount();
}

qint64 TWHoverTableView::selectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.front().row();
}

QuestionTableCellView *TWHoverTableView::cellForRow(qint64 row) const
{
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    return qobject_cast<QuestionTableCellView *>(indexWidget(m_rows->index(int(row), 0)));
}

// Relies on m_buildingRow, which reloadData sets around each request. A row that already has a
// cell gets it back; otherwise, or outside a reload, a new cell without a parent is returned, and
// reloadData hands it to the view.
QuestionTableCellView *TWHoverTableView::makeViewWithIdentifier(const QString &identifier)
{
    if (identifier != QLatin1String(kQuestionCellIdentifier))
        return nullptr;
    if (QuestionTableCellView *cell = cellForRow(m_buildingRow))
        return cell;
    return new QuestionTableCellView;
}

void TWHoverTableView::reloadData()
{
    // No data source, or a negative count, gives an empty list.
    const qint64 count = m_dataSource ? std::max<qint64>(0, m_dataSource->numberOfRowsInTableView(this)) : 0;
    if (m_rows->rowCount() != count)
        m_rows->setRowCount(int(count));
    for (qint64 row = 0; row < count; ++row) {
        m_buildingRow = row;
        QuestionTableCellView *cell = m_dataSource->tableViewViewForRow(this, row);
        const QModelIndex index = m_rows->index(int(row), 0);
        // Just a new cell is installed: setIndexWidget takes ownership and deletes the widget that
        // was there before, so a reused cell is left in place.
        if (cell && indexWidget(index) != cell)
            setIndexWidget(index, cell);
        if (cell)
            cell->update();
    }
    m_buildingRow = -1;
    emit rowsReloaded();
}

QuestionTableCellView *TWHoverTableView::updateCellStateWithCell(
    QuestionTableCellView *cell, qint64 row, qint64 currentIndex)
{
    // The selection is changed before the colours are chosen, because the test for the current row
    // below reads it back. An index outside the rows, such as -1, clears the selection.
    if (currentIndex >= 0 && currentIndex < numberOfRows()) {
        if (selectedRow() != currentIndex)
            selectionModel()->select(m_rows->index(int(currentIndex), 0),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selectionModel()->clearSelection();
    }
    if (!cell)
        return cell;
    const bool current = selectedRow() == row;
    if (!current) {
        cell->updateBackgroundColor(Qt::white);
        QuestionTableCellView::setTextColor(cell->questionNumberLabel(), Qt::black);
        QuestionTableCellView::setTextColor(
            cell->questionTypeLabel(), cell->questionTypeLabelDefaultTextColor());
    } else {
        cell->updateBackgroundColor(TWColor::colorwithHexString(QStringLiteral("3399ff"), 1.0));
        QuestionTableCellView::setTextColor(cell->questionNumberLabel(), Qt::white);
        QuestionTableCellView::setTextColor(cell->questionTypeLabel(), Qt::white);
    }
    // Applied last, over the plain colours. The current question stays blue even under the
    // pointer.
    if (m_isHover && m_lastRow == row && !current) {
        cell->updateBackgroundColor(TWColor::colorwithHexString(QStringLiteral("cccccc"), 1.0));
        QuestionTableCellView::setTextColor(cell->questionNumberLabel(), Qt::black);
        QuestionTableCellView::setTextColor(
            cell->questionTypeLabel(), cell->questionTypeLabelDefaultTextColor());
    }
    return cell;
}

qint64 TWHoverTableView::rowAt(const QPoint &position) const
{
    return indexAt(position).isValid() ? indexAt(position).row() : -1;
}

void TWHoverTableView::mouseEntered(const QPoint &position)
{
    // m_lastRow is left alone here, so the first mouseMoved over a row sees a difference and
    // reloads with that row grey.
    m_isHover = true;
    m_row = rowAt(position);
    reloadData();
}

void TWHoverTableView::mouseMoved(const QPoint &position)
{
    m_row = rowAt(position);
    // Moves within one row stop here; without the test each pixel of movement would rebuild the
    // whole list.
    if (m_row != m_lastRow) {
        m_lastRow = m_row;
        reloadData();
    }
}

void TWHoverTableView::mouseExited()
{
    m_isHover = false;
    m_row = -1;
    m_lastRow = -1;
    reloadData();
}

bool TWHoverTableView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Enter)
        mouseEntered(static_cast<QEnterEvent *>(event)->position().toPoint());
    else if (event->type() == QEvent::Leave)
        mouseExited();
    return TWCustomClickableTableView::viewportEvent(event);
}

void TWHoverTableView::mouseMoveEvent(QMouseEvent *event)
{
    mouseMoved(event->position().toPoint());
    TWCustomClickableTableView::mouseMoveEvent(event);
}

void TWHoverTableView::keyPressEvent(QKeyEvent *event)
{
    if (m_isKeyPressDisabled) {
        event->accept();
        return;
    }
    // No selection (-1) counts as row 0. With 5 rows, Down on row 4 passes 4 again and Up on row 0
    // passes 0, so the delegate is called at the ends too, with the row unchanged. In an empty
    // list it gets 0.
    const qint64 selected = std::max<qint64>(0, selectedRow());
    const qint64 count = numberOfRows();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (customDelegate())
            customDelegate()->tableView(this, selected > 0 ? selected - 1 : selected);
        event->accept();
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (customDelegate())
            customDelegate()->tableView(this, selected < count - 1 ? selected + 1 : selected);
        event->accept();
        return;
    default:
        TWCustomClickableTableView::keyPressEvent(event);
    }
}
