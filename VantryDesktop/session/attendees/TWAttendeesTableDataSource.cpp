/*
 * Passes the row count and the cell contents from the table's controller to Qt's view, asking anew
 * at each call. The right column's title is the one piece of content kept here. Since no rows are
 * stored, a change in the controller's rows shows up reliably only after reload() or
 * reloadColumn() tells the view.
 */
#include "session/attendees/TWAttendeesTableDataSource.h"

#include "session/attendees/TWAttendeesTableViewController.h"

#include <QBrush>

// The name column's title.
inline constexpr char kNameColumnTitle[] = "Name";

TWAttendeesTableDataSource::TWAttendeesTableDataSource(TWAttendeesTableViewController *controller)
    : QAbstractTableModel(controller)
    , m_controller(controller)
{
}

int TWAttendeesTableDataSource::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_controller->numberOfRows());
}

int TWAttendeesTableDataSource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TWAttendeesTableDataSource::data(const QModelIndex &index, int role) const
{
    // Stops invalid and out-of-range indexes before the controller is asked for their row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TWAttendeesTableViewController::CellContent content
        = m_controller->cellContent(TWAttendeesTableViewController::Column(index.column()), index.row());
    switch (role) {
    case Qt::DisplayRole:
        return content.text;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(content.alignment | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        return content.color ? QVariant(QBrush(*content.color)) : QVariant();
    default:
        return {};
    }
}

QVariant TWAttendeesTableDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == TWAttendeesTableViewController::NameColumn)
        return QString::fromLatin1(kNameColumnTitle);
    if (section == TWAttendeesTableViewController::RightColumn)
        return m_rightColumnTitle;
    return {};
}

void TWAttendeesTableDataSource::setRightColumnTitle(const QString &title)
{
    if (m_rightColumnTitle == title)
        return;
    m_rightColumnTitle = title;
    emit headerDataChanged(Qt::Horizontal, TWAttendeesTableViewController::RightColumn,
        TWAttendeesTableViewController::RightColumn);
}

void TWAttendeesTableDataSource::reload()
{
    // A reset makes views drop their selection and current cell; reloadColumn() avoids that when
    // the rows are the same.
    beginResetModel();
    endResetModel();
}

void TWAttendeesTableDataSource::reloadColumn(int column)
{
    const int rows = rowCount();
    // With no rows the last index would be row -1; with 20 rows the range is 0 to 19.
    if (rows > 0)
        emit dataChanged(index(0, column), index(rows - 1, column));
}
