/*
 * Shows one course list as a table whose rows are widgets, and reports clicks on it. Changes go to
 * the model first; its modelReset signal makes new row views and its dataChanged signal refreshes
 * existing ones from their adapters. A click does not move the highlight: it is posted as a
 * notification with the row and the table's id, and the highlight changes when selectRow() is
 * called.
 */
#include "dashboard/TWCoursesTableViewController.h"

#include "dashboard/TWCoursesTableCellView.h"

#include "notifications/NotificationCenter.h"
#include "widgets/TWColor.h"

#include <QHeaderView>

#include <QStyledItemDelegate>

namespace {
constexpr int kRowHeight = 30;

// The row views draw the rows; the table draws nothing beneath them. A row view fills its row and takes
// its name from the controller: laying it out by the style's text metrics, or handing it the model's text
// as an editor's value, would measure every course's name for nothing.
class TWBlankItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const override { }
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The cell's full rectangle is used, so the highlight a row view paints reaches the edges
        // of its row.
        editor->setGeometry(option.rect);
    }
    void setEditorData(QWidget *, const QModelIndex &) const override { }
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override { }
};
} // namespace

// The table is made without a parent, so that it can be placed in a layout later; the destructor
// deals with both cases.
TWCoursesTableViewController::TWCoursesTableViewController(
    const QString &tableId, qint64 initialSelectedRow, bool showsIndicator, QObject *parent)
    : QObject(parent)
    , m_tableId(tableId)
    , m_showsIndicator(showsIndicator)
    , m_model(new TWCoursesTableModel(initialSelectedRow, this))
    , m_tableView(new TWCustomClickableTableView)
{
    m_tableView->setObjectName(tableId + QStringLiteral("CoursesTable"));
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_tableView->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_tableView->setShowGrid(false);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    // Qt's own selection is off, since the highlight comes from the model's selected row and is
    // painted by the row views.
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setStyleSheet(QStringLiteral("QTableView { background: transparent; border: none; }"));
    m_tableView->setModel(m_model);
    // setItemDelegate() does not take ownership, so the table is made the delegate's parent.
    m_tableView->setItemDelegate(new TWBlankItemDelegate(m_tableView));
    m_tableView->setCustomDelegate(this);
    // Must come after setModel(). Slots run in the order they were connected, so the view handles
    // the reset first and discards its old row widgets; connected earlier, this would make new
    // ones only for the view to discard them.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TWCoursesTableViewController::rebuildCellViews);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &from, const QModelIndex &to) {
            // A reload covers the whole list, so each row view is visited. The setters for name
            // and highlight return early when nothing changed, which keeps unaffected rows from
            // repainting.
            for (int row = from.row(); row <= to.row(); ++row)
                updateCellView(row);
        });
}

// A table that was given a parent belongs to it and may outlive this controller, so the delegate
// is cleared to keep later clicks from reaching a destroyed object. A table without a parent is
// deleted here.
TWCoursesTableViewController::~TWCoursesTableViewController()
{
    if (m_tableView != nullptr) {
        m_tableView->setCustomDelegate(nullptr);
        if (m_tableView->parent() == nullptr)
            delete m_tableView;
    }
}

void TWCoursesTableViewController::updateAdapters(const TWCoursesTableRowAdapterList &adapters)
{
    m_model->updateAdapters(adapters);
}

void TWCoursesTableViewController::refreshTable()
{
    m_model->reload();
}

void TWCoursesTableViewController::selectRow(qint64 row)
{
    m_model->selectRow(row);
}

void TWCoursesTableViewController::updateTableisEnabledState(bool enabled)
{
    m_tableView->setIsEnabled(enabled);
}

// The height that shows the full list without scrolling, which matters because both scroll bars
// are off: 12 courses give 12 * 30 = 360, and an empty list gives 0.
int TWCoursesTableViewController::tableHeight() const
{
    // Qt tables draw no spacing between rows.
    return int(m_model->adapters().size()) * m_tableView->verticalHeader()->defaultSectionSize();
}

// Null for a row outside the model, whose index is invalid, or for one that has no row view yet.
TWCoursesTableCellView *TWCoursesTableViewController::cellViewAtRow(int row) const
{
    return qobject_cast<TWCoursesTableCellView *>(m_tableView->indexWidget(m_model->index(row, 0)));
}

// The table id goes along because the active and archived tables post the same notification, and a
// row number alone would not tell them apart.
void TWCoursesTableViewController::tableView(TWCustomClickableTableView *, qint64 clickedRow)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kCoursesTableRowWasPressedNotification),
        this,
        { { QString::fromLatin1(kCoursesTableRowKey), clickedRow },
            { QString::fromLatin1(kCoursesTableIdKey), m_tableId } });
}

// A reset drops the old row views with their timers: the new rows start as their adapters say.
void TWCoursesTableViewController::rebuildCellViews()
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // The table takes ownership of the row view and places it in the cell.
        m_tableView->setIndexWidget(m_model->index(row, 0), new TWCoursesTableCellView(m_showsIndicator));
        // A reset sends no dataChanged, so each new view has to be filled here.
        updateCellView(row);
    }
}

void TWCoursesTableViewController::updateCellView(int row)
{
    TWCoursesTableCellView *cell = cellViewAtRow(row);
    const TWCoursesTableRowAdapterPtr adapter = m_model->adapterAt(row);
    if (cell == nullptr || !adapter)
        return;
    cell->setCourseName(adapter->courseName());
    cell->setIsSelected(adapter->row() == m_model->selectedRow());
    // Must come from the adapter on each refresh: this is what starts the indicator, or lets it
    // run out, after the model's flag changes.
    if (m_showsIndicator)
        cell->setIsImageHidden(adapter->isAttendanceInfoLoadingAnimationHidden());
}
