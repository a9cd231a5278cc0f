#pragma once
// The drop-down list of institution names under the course form's institution field: one column of texts
// with one row always selected, moved by the arrow keys and Return that the window routes here from the
// field, sized to its rows (at most fifteen show, then it scrolls) hanging from its own top edge. A picked
// row is posted as kCreateCourseScrollListRowClickedNotification (object: the list) and told to the
// delegate, if any.

#include "courses/form/CourseFormNotifications.h"

#include <QStringList>
#include <QWidget>

class QFrame;
class QStringListModel;
class QTableView;
class TWScrollListViewDelegate;

class TWScrollListView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 22;
    static constexpr int kMaximumVisibleRows = 15;
    // The space between the list's top edge and its first row.
    static constexpr int kTopGap = 3;

    // Builds the list in frame (a Qt frame in parent).
    TWScrollListView(const QRect &frame, QWidget *parent = nullptr);
    ~TWScrollListView() override;

    // The rows. The table shows them once reloadTable runs.
    const QStringList &data() const { return m_data; }
    void setData(const QStringList &data) { m_data = data; }
    // Not owned: its owner clears it before it goes.
    TWScrollListViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(TWScrollListViewDelegate *delegate) { m_delegate = delegate; }

    // Shows the rows, selects the first and sizes the list to them.
    void reloadTable();
    void incrementSelection();
    void decrementSelection();
    // Picks the selected row, as a click does.
    void selectCurrentRow();
    // Fits the scroll and border views to the rows, against the list's top edge.
    using QWidget::resize;
    void resize();
    // Picks the selected row: posts it and tells the delegate. Nothing without a selected row.
    void rowWasClicked();

    // -1 when no row is selected.
    int selectedRow() const;
    QTableView *tableView() const { return m_tableView; }
    QWidget *scrollView() const { return m_scrollView; }
    QFrame *scrollViewBorder() const { return m_scrollViewBorder; }
    QStringListModel *rowsModel() const { return m_rows; }

private:
    void selectRow(int row);

    QStringList m_data;
    TWScrollListViewDelegate *m_delegate = nullptr;
    QStringListModel *m_rows = nullptr;
    QFrame *m_scrollViewBorder = nullptr;
    QWidget *m_scrollView = nullptr;
    QTableView *m_tableView = nullptr;
};
