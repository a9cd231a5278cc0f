#pragma once
// One course table of the course column (active or archived): shows its model's rows and posts
// "coursesTableRowWasPressed" with the row and the table's name for a click while the table is enabled.

#include "dashboard/TWCoursesTableModel.h"

#include "widgets/TWCustomClickableTableView.h"

#include <QObject>
#include <QPointer>

class TWCoursesTableCellView;

inline constexpr char kCoursesTableRowWasPressedNotification[] = "coursesTableRowWasPressed";
inline constexpr char kCoursesTableRowKey[] = "row";
inline constexpr char kCoursesTableIdKey[] = "id";
inline constexpr char kActiveCoursesTableId[] = "active";
inline constexpr char kArchivedCoursesTableId[] = "archived";

class TWCoursesTableViewController : public QObject, public TWCustomClickableTableViewDelegate {
    Q_OBJECT
public:
    ~TWCoursesTableViewController() override;

    TWCoursesTableModel *model() const { return m_model; }
    // Owned by the controller until a parent view takes it.
    TWCustomClickableTableView *getTableView() const { return m_tableView; }
    // "active" or "archived".
    QString tableId() const { return m_tableId; }

    void updateAdapters(const TWCoursesTableRowAdapterList &adapters);
    void refreshTable();
    void selectRow(qint64 row);
    void deselect() { selectRow(-1); }
    void updateTableisEnabledState(bool enabled);
    // The height that shows every row: rows times (row height + spacing between rows), each whole.
    int tableHeight() const;
    // The row view of a row, or null.
    TWCoursesTableCellView *cellViewAtRow(int row) const;

    void tableView(TWCustomClickableTableView *tableView, qint64 clickedRow) override;

protected:
    TWCoursesTableViewController(
        const QString &tableId, qint64 initialSelectedRow, bool showsIndicator, QObject *parent);

private:
    void rebuildCellViews();
    void updateCellView(int row);

    QString m_tableId;
    bool m_showsIndicator;
    TWCoursesTableModel *m_model;
    QPointer<TWCustomClickableTableView> m_tableView;
};
