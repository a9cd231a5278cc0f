#pragma once
// A table header drawn in the course-list colour, with its titles inset by one point.

#include <QHeaderView>

class TWCustomTableHeaderCell : public QHeaderView {
    Q_OBJECT
public:
    explicit TWCustomTableHeaderCell(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};
