/*
 * Serves the row adapters to the table's view and announces their changes. A new list of a
 * different length goes out as a model reset; other changes end in reload(), which reports the
 * whole column as changed. The adapters are shared pointers, so a flag set here is seen by other
 * holders of the same adapter.
 */
#include "dashboard/TWCoursesTableModel.h"

#include "dashboard/TWCoursesTableCellView.h"

TWCoursesTableModel::TWCoursesTableModel(qint64 selectedRow, QObject *parent)
    : QAbstractTableModel(parent)
    , m_selectedRow(selectedRow)
{
}

void TWCoursesTableModel::updateAdapters(const TWCoursesTableRowAdapterList &adapters)
{
    if (adapters.size() != m_adapters.size()) {
        beginResetModel();
        m_adapters = adapters;
        endResetModel();
        return;
    }
    // With an equal count no reset is sent, so existing row views stay and are refreshed in place,
    // running indicators included.
    m_adapters = adapters;
    reload();
}

TWCoursesTableRowAdapterPtr TWCoursesTableModel::adapterAt(int row) const
{
    return row >= 0 && row < m_adapters.size() ? m_adapters.at(row) : nullptr;
}

void TWCoursesTableModel::selectRow(qint64 row)
{
    m_selectedRow = row;
    reload();
}

void TWCoursesTableModel::updateAttendanceAnimationIsHiddenState(bool hidden, const QString &courseId)
{
    for (const TWCoursesTableRowAdapterPtr &adapter : std::as_const(m_adapters)) {
        // Null ids are skipped because QString compares a null text equal to an empty one, and an
        // empty courseId would otherwise match a course without an id.
        if (!adapter->courseId().isNull()
            && adapter->courseId().compare(courseId, Qt::CaseInsensitive) == 0) {
            adapter->setIsAttendanceInfoLoadingAnimationHidden(hidden);
            break;
        }
    }
    reload();
}

void TWCoursesTableModel::reload()
{
    // An empty list has no valid last index (it would be row -1), so nothing is emitted.
    if (!m_adapters.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_adapters.size()) - 1, 0));
}

int TWCoursesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_adapters.size());
}

int TWCoursesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TWCoursesTableModel::data(const QModelIndex &index, int role) const
{
    const TWCoursesTableRowAdapterPtr adapter = index.isValid() ? adapterAt(index.row()) : nullptr;
    if (!adapter)
        return {};
    if (role == Qt::DisplayRole)
        return adapter->courseName();
    // The highlight compares the adapter's own row number, not the index's, so adapters must be
    // numbered by their place in the list.
    if (role == Qt::BackgroundRole && adapter->row() == m_selectedRow)
        return TWCoursesTableCellView::selectedRowColor();
    return {};
}
