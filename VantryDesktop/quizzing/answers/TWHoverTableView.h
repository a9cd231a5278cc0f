#pragma once
// The answers window's question list: one column of QuestionTableCellView rows that marks the current
// question blue, the row under the pointer grey, and steps through the questions with the arrow keys
// (without wrapping round; every key is ignored while key presses are disabled). Clicks and arrow keys
// reach the custom delegate as tableView(table, clickedRow); the table's own selection only follows the
// current question.

#include "widgets/TWCustomClickableTableView.h"

class QStandardItemModel;
class QuestionTableCellView;
class TWHoverTableView;

// Fills the rows, as a table data source does.
class TWHoverTableViewDataSource {
public:
    virtual ~TWHoverTableViewDataSource() = default;
    virtual qint64 numberOfRowsInTableView(TWHoverTableView *tableView) = 0;
    // The row's view, from makeViewWithIdentifier, filled and coloured.
    virtual QuestionTableCellView *tableViewViewForRow(TWHoverTableView *tableView, qint64 row) = 0;
};

inline constexpr char kQuestionCellIdentifier[] = "questionCell";

class TWHoverTableView : public TWCustomClickableTableView {
    Q_OBJECT
public:
    explicit TWHoverTableView(QWidget *parent = nullptr);

    // Not owned: the owner clears it in its cleanup.
    void setDataSource(TWHoverTableViewDataSource *dataSource) { m_dataSource = dataSource; }
    // Asks the data source for every row again.
    void reloadData();
    // The view of the row being built, made once per row and refilled on every reload.
    QuestionTableCellView *makeViewWithIdentifier(const QString &identifier);
    QuestionTableCellView *cellForRow(qint64 row) const;
    qint64 numberOfRows() const;
    qint64 selectedRow() const;

    // Selects exactly currentIndex, colours cell for row and returns it.
    QuestionTableCellView *updateCellStateWithCell(
        QuestionTableCellView *cell, qint64 row, qint64 currentIndex);

    bool isHover() const { return m_isHover; }
    void setIsHover(bool hover) { m_isHover = hover; }
    bool isKeyPressDisabled() const { return m_isKeyPressDisabled; }
    void setIsKeyPressDisabled(bool disabled) { m_isKeyPressDisabled = disabled; }
    qint64 row() const { return m_row; }
    void setRow(qint64 row) { m_row = row; }
    qint64 lastRow() const { return m_lastRow; }
    void setLastRow(qint64 row) { m_lastRow = row; }

    // The pointer's moves, in the viewport's coordinates.
    void mouseEntered(const QPoint &position);
    void mouseMoved(const QPoint &position);
    void mouseExited();

signals:
    // Every row was built again.
    void rowsReloaded();

protected:
    bool viewportEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    qint64 rowAt(const QPoint &position) const;

    QStandardItemModel *m_rows = nullptr;
    TWHoverTableViewDataSource *m_dataSource = nullptr;
    qint64 m_buildingRow = -1;
    bool m_isHover = false;
    bool m_isKeyPressDisabled = false;
    qint64 m_row = -1;
    qint64 m_lastRow = -1;
};
