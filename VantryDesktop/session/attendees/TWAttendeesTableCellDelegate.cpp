#include "session/attendees/TWAttendeesTableCellDelegate.h"

#include "session/attendees/TWAttendeesTableViewController.h"

#include <QApplication>
#include <QLayout>
#include <QPainter>
#include <QPixmap>

TWAttendeesTableCellDelegate::TWAttendeesTableCellDelegate(TWAttendeesTableViewController *controller)
    : QStyledItemDelegate(controller)
    , m_controller(controller)
{
}

void TWAttendeesTableCellDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row's background and selection as the style draws them, without the text.
    QStyleOptionViewItem background(option);
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    if (!m_controller)
        return;
    QWidget *cell = m_controller->viewForTableColumn(
        TWAttendeesTableViewController::Column(index.column()), index.row(), option.rect.width());
    if (!cell || option.rect.isEmpty())
        return;
    cell->resize(option.rect.size());
    if (QLayout *layout = cell->layout())
        layout->activate();
    // Drawn through a picture of its own: the cell view is never shown, so it has no place in the table.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap picture(option.rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    cell->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->drawPixmap(option.rect.topLeft(), picture);
}
