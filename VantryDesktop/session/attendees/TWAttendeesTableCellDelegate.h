#pragma once
// Draws each cell of the attendees table with its column's one reusable cell view, filled by the
// table's controller for the row.

#include <QPointer>
#include <QStyledItemDelegate>

class TWAttendeesTableViewController;

class TWAttendeesTableCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TWAttendeesTableCellDelegate(TWAttendeesTableViewController *controller);

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPointer<TWAttendeesTableViewController> m_controller;
};
