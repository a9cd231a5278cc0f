#include "results/graph/TWGraphView.h"

#include "results/graph/TWGraphViewDelegate.h"
#include "results/graph/TWGraphViewRenderer.h"

#include "core/VantryDate.h"

#include <QMouseEvent>
#include <QPainter>

TWGraphView::TWGraphView(QWidget *parent)
    : QWidget(parent)
{
    // Moves reach the view whether or not a button is down; whether they count is decided per event.
    setMouseTracking(true);
    // The shortest interval: each step redraws with the progress of that moment, so a full grow takes the
    // same time whatever the frame rate.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &TWGraphView::timerTick);
}

TWGraphView::~TWGraphView() = default;

void TWGraphView::setData(const JsonListPtr &data)
{
    if (data == m_data)
        return;
    // The renderer takes the heights on screen as the new animation's start while the old counts are
    // still here.
    if (m_renderer)
        m_renderer->graphView(this, data);
    m_perc = 0;
    m_lastTime = VantryDate::now().timeIntervalSince1970();
    m_timer.start();
    m_data = data;
    update();
}

void TWGraphView::setLabels(const QStringList &labels)
{
    m_labels = labels;
    update();
}

void TWGraphView::setRenderer(std::unique_ptr<TWGraphViewRenderer> renderer)
{
    m_renderer = std::move(renderer);
    update();
}

void TWGraphView::setAllowSelection(bool allow)
{
    m_allowSelection = allow;
    if (!allow)
        setHoverIndex(-1);
}

void TWGraphView::setHoverIndex(int index)
{
    if (index != m_hoverIndex) {
        if (index >= 0)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
        update();
    }
    m_hoverIndex = index;
}

void TWGraphView::setCorrect(bool correct, int index)
{
    const quint32 bit = 1u << (index & 31);
    if (correct)
        m_correct |= bit;
    else
        m_correct &= ~bit;
}

bool TWGraphView::correctForIndex(int index) const
{
    return (m_correct & (1u << (index & 31))) != 0;
}

void TWGraphView::flushAnimation()
{
    m_perc = 1.0;
    m_timer.stop();
    update();
}

void TWGraphView::timerTick()
{
    const double now = VantryDate::now().timeIntervalSince1970();
    const double elapsed = now - m_lastTime;
    m_lastTime = now;
    m_perc += elapsed / kAnimationInterval;
    if (m_perc < 0) {
        // The clock went backwards: start over rather than shrink.
        m_perc = 0;
    } else if (m_perc > 1.0) {
        m_perc = 1.0;
        m_timer.stop();
    }
    update();
}

void TWGraphView::updateRendererWithMouseLocation(const QPointF &location)
{
    if (m_renderer)
        m_renderer->graphView(this, QPointF(location.x(), height() - location.y()));
}

void TWGraphView::paintEvent(QPaintEvent *)
{
    if (!m_renderer)
        return;
    QPainter painter(this);
    m_renderer->graphView(this, painter, QRectF(rect()), m_perc);
}

void TWGraphView::enterEvent(QEnterEvent *event)
{
    if (m_allowSelection)
        updateRendererWithMouseLocation(event->position());
}

void TWGraphView::leaveEvent(QEvent *)
{
    setHoverIndex(-1);
}

void TWGraphView::mouseMoveEvent(QMouseEvent *event)
{
    setHoverIndex(-1);
    if (m_allowSelection)
        updateRendererWithMouseLocation(event->position());
}

void TWGraphView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_allowSelection)
        return;
    updateRendererWithMouseLocation(event->position());
    m_mouseDownIndex = m_hoverIndex;
}

void TWGraphView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_allowSelection)
        return;
    setHoverIndex(-1);
    updateRendererWithMouseLocation(event->position());
    if (m_mouseDownIndex != -1 && m_mouseDownIndex == m_hoverIndex && m_delegate)
        m_delegate->graphView(this, m_mouseDownIndex);
}
