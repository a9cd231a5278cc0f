/*
 * Paints a translucent region whose dashed edge moves: a looping animation, started in the
 * constructor, changes the dash phase and requests a repaint at each step. Mouse events pass
 * through the view.
 */
#include "results/target/TWTargetGradedRegionView.h"

#include "widgets/TWColor.h"

#include <QPainter>
#include <QVariantAnimation>

TWTargetGradedRegionView::TWTargetGradedRegionView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
    , m_marqueeAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(frame.toAlignedRect());
    // The start phase 7 equals one whole dash period, 4 on and 3 off, so the jump from 0 back to 7
    // at each loop does not show.
    m_marqueeAnimation->setStartValue(kDashPhaseStart);
    m_marqueeAnimation->setEndValue(0.0);
    m_marqueeAnimation->setDuration(kDashCycleMs);
    m_marqueeAnimation->setLoopCount(-1);
    connect(m_marqueeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_dashPhase = value.toDouble();
        update();
    });
    m_marqueeAnimation->start();
}

void TWTargetGradedRegionView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.fillRect(inner, TWColor::colorwithHexString(QStringLiteral("448400"), 0.7));
    QPen dashes(Qt::white, 1.0);
    dashes.setJoinStyle(Qt::RoundJoin);
    // Qt measures dash lengths in pen widths; at width 1 they are also plain units.
    dashes.setDashPattern({ kDashOn, kDashOff });
    dashes.setDashOffset(m_dashPhase);
    painter.setPen(dashes);
    painter.drawRect(inner.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(inner);
}
