/*
 * Draws a ring of spokes whose darkest one advances with each timer tick. The timer only moves the
 * step and asks for a repaint; painting derives every spoke's shade from that step, so stopping
 * the timer freezes the picture where it is.
 */
#include "widgets/TWSpinningProgressIndicator.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kSpokes = 12;
constexpr int kStepMilliseconds = 80;
constexpr qreal kLargestDiameter = 32;

} // namespace

TWSpinningProgressIndicator::TWSpinningProgressIndicator(QWidget *parent)
    : QWidget(parent)
{
    m_timer.setInterval(kStepMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void TWSpinningProgressIndicator::startAnimation()
{
    m_timer.start();
}

void TWSpinningProgressIndicator::stopAnimation()
{
    m_timer.stop();
}

void TWSpinningProgressIndicator::paintEvent(QPaintEvent *)
{
    const qreal diameter = std::min({ kLargestDiameter, qreal(width()), qreal(height()) });
    if (diameter <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(QRectF(rect()).center());
    const qreal outer = diameter / 2;
    QPen pen(Qt::black);
    // At the full 32 points the pen is about 2.9 wide; below 16.5 points the floor of 1.5 takes
    // over.
    pen.setWidthF(std::max<qreal>(1.5, diameter / 11));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The leading spoke darkest, those behind it lighter and lighter.
        const int behind = (m_step - i + kSpokes) % kSpokes;
        QColor color(Qt::black);
        // Alpha runs from 0.85 for the leading spoke down to 0.25 for the one 11 behind.
        color.setAlphaF(float(0.85 - 0.6 * behind / (kSpokes - 1)));
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / kSpokes);
        painter.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer + pen.widthF() / 2));
        painter.restore();
    }
}
