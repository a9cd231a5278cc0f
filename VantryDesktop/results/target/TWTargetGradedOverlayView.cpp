#include "results/target/TWTargetGradedOverlayView.h"

#include <QPainter>
#include <QPainterPath>

TWTargetGradedOverlayView::TWTargetGradedOverlayView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TWTargetGradedOverlayView::setExcludedRect(const QRectF &rect)
{
    // Every push lays the target's objects out again: an unchanged veil is not drawn again, nor is
    // the picture and every dot under it.
    if (rect == m_excludedRect)
        return;
    m_excludedRect = rect;
    update();
}

void TWTargetGradedOverlayView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPainterPath shade;
    shade.addRect(rect());
    if (!m_excludedRect.isEmpty()) {
        QPainterPath clear;
        clear.addRect(m_excludedRect);
        shade = shade.subtracted(clear);
    }
    painter.fillPath(shade, QColor(0, 0, 0, 128));
}
