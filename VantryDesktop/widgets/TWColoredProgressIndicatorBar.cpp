/*
 * Paints a background and over it a bar whose width barRect() works out afresh at each paint from
 * the stored range and value.
 */
#include "widgets/TWColoredProgressIndicatorBar.h"

#include <QPainter>

#include <cmath>

TWColoredProgressIndicatorBar::TWColoredProgressIndicatorBar(QWidget *parent)
    : QWidget(parent)
{
}

void TWColoredProgressIndicatorBar::updateValue(double value)
{
    m_Value = value;
    update();
}

QRectF TWColoredProgressIndicatorBar::barRect(
    const QRectF &bounds, double minValue, double maxValue, double value)
{
    // With a width of 200, a range of 0 to 8 and a value of 2, the bar is 50 wide. Dividing before
    // the check is harmless: floating-point division by zero yields infinity or NaN.
    const double width = bounds.width() * (value - minValue) / (maxValue - minValue);
    if (maxValue == minValue || !std::isfinite(width))
        return QRectF(bounds.topLeft(), QSizeF(0, bounds.height()));
    return QRectF(bounds.x(), bounds.y(), width, bounds.height());
}

void TWColoredProgressIndicatorBar::paintEvent(QPaintEvent *)
{
    // The whole bounds, whatever part is being repainted: the bar's width is a share of all of it.
    QPainter painter(this);
    const QRectF bounds(rect());
    painter.fillRect(bounds, m_backgroundColor);
    const QRectF bar = barRect(bounds, m_MinValue, m_MaxValue, m_Value);
    if (bar.width() > 0)
        painter.fillRect(bar, m_barColor);
}
