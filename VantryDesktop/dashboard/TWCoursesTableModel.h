#pragma once
// The rows of one course table (its row adapters, one column of course names) and its highlighted row.
// The table does not follow clicks with its highlight: the dashboard selects rows.

#include "dashboard/TWCoursesTableRowAdapter.h"

#include <QAbstractTableModel>

class TWCoursesTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The active table starts at row 0 (nothing shows highlighted while it is empty), the archived at -1.
    explicit TWCoursesTableModel(qint64 selectedRow, QObject *parent = nullptr);

    const TWCoursesTableRowAdapterList &adapters() const { return m_adapters; }
    // Takes the adapters and reloads.
    void updateAdapters(const TWCoursesTableRowAdapterList &adapters);
    TWCoursesTableRowAdapterPtr adapterAt(int row) const;
    qint64 selectedRow() const { return m_selectedRow; }
    // Highlights the row (-1: none) and reloads.
    void selectRow(qint64 row);
    // The first row of that course (ids compared ignoring case) takes the flag; then the table reloads.
    void updateAttendanceAnimationIsHiddenState(bool hidden, const QString &courseId);
    // Tells the views that every row may have changed; the row count changes only through a reset.
    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // The course name, and the highlight as background.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    TWCoursesTableRowAdapterList m_adapters;
    qint64 m_selectedRow;
};
