#pragma once
// Draws the roster's cells: the clicker ids in their colours, cut short at the tail, and the conflict icon,
// which reports its presses. Cells are drawn rather than made of widgets, so a roster of thousands costs only
// the rows in sight.

#include <QPixmap>
#include <QStyledItemDelegate>

class TWCourseRosterViewModel;

class TWCourseRosterCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TWCourseRosterCellDelegate(TWCourseRosterViewModel *model, QObject *parent = nullptr);

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where a row's check box is drawn.
    static QRect checkboxRect(const QStyleOptionViewItem &option);
    // Where the conflict icon of a cell is drawn.
    static QRect conflictIconRect(const QRect &cell);

Q_SIGNALS:
    // The conflict icon of that row (among the rows on show) was pressed.
    void clickerConflictPressed(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    void paintClickerIds(QPainter *painter, const QStyleOptionViewItem &option, int row) const;

    TWCourseRosterViewModel *m_model;
    QPixmap m_conflictIcon;
};
