/*
 * Outlines the given frame in blue and lets mouse events through.
 */
#include "results/TWTargetGradedRegionView.h"

#include <QPainter>

TWTargetGradedRegionView::TWTargetGradedRegionView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(frame.toAlignedRect());
}

void TWTargetGradedRegionView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor(0x06, 0x78, 0xb6), 2.0));
    // Inset by half the 2-pixel pen, so the widget's edge does not clip the stroke.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
