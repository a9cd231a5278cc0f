/*
 * Paints a ring of fading spokes whose brightest one advances on a timer. Each tick moves the step
 * and asks for a repaint, which derives each spoke's opacity from that step; hiding stops the
 * timer but keeps the step.
 */
#include "startup/SplashSpinner.h"

#include <QPainter>
#include <QTimerEvent>

namespace {
constexpr int kSpokes = 12;
constexpr int kIntervalMs = 80;
} // namespace

SplashSpinner::SplashSpinner(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void SplashSpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void SplashSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(m_color, side / 10.0, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is the brightest; the ones behind it fade out.
        const int age = (m_step - i + kSpokes) % kSpokes;
        QColor color = m_color;
        // Runs from 1.0 at age 0 to about 0.27 at age 11, replacing any alpha the set color had.
        color.setAlphaF(1.0 - 0.8 * age / kSpokes);
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / kSpokes);
        // The round cap adds half the pen width, 0.05 of the side, so the tip reaches 0.47 and
        // stays inside the widget.
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        painter.restore();
    }
}

void SplashSpinner::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QWidget::timerEvent(event);
    m_step = (m_step + 1) % kSpokes;
    update();
}

void SplashSpinner::showEvent(QShowEvent *)
{
    m_timer.start(kIntervalMs, this);
}

void SplashSpinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}
