/*
 * Runs the mouse drag shared by the subclasses and converts mouse positions to picture
 * coordinates. A left press, the moves and the release reach the subclass as beginDrag(),
 * dragStep() and endDrag(), with isDragging deciding which moves and releases count.
 * setGradingParent() has to come first, since presses are ignored without a window.
 */
#include "results/grading/TrackingRegionView.h"

#include "results/ResultsLog.h"
#include "results/grading/TWTargetGradingWindowController.h"

#include "widgets/TWImageView.h"

#include <QMouseEvent>

TrackingRegionView::TrackingRegionView(QWidget *parent)
    : QWidget(parent)
{
    qCDebug(lcKeloResults, "%d %s %s made", __LINE__, __FILE__, Q_FUNC_INFO);
    setMouseTracking(true);
}

TrackingRegionView::~TrackingRegionView()
{
    qCDebug(lcKeloResults, "%d %s %s released", __LINE__, __FILE__, Q_FUNC_INFO);
}

// 800 x 600 gives (1, 0.75); a square or empty picture gives (1, 1), so nothing divides by zero.
QPointF TrackingRegionView::normalizersForPictureSize(const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    if (w > h && w > 0)
        return { 1.0, h / w };
    if (h > w && h > 0)
        return { w / h, 1.0 };
    return { 1.0, 1.0 };
}

void TrackingRegionView::setGradingParent(TWTargetGradingWindowController *parent)
{
    m_gradingParent = parent;
    if (!parent)
        return;
    const QPointF scales = normalizersForPictureSize(parent->imageView()->image().size());
    m_xNormalizer = scales.x();
    m_yNormalizer = scales.y();
}

void TrackingRegionView::mousePressEvent(QMouseEvent *event)
{
    // isDragging is not set here: an accepting beginDrag() has to set it, or the moves and the
    // release are ignored.
    if (event->button() != Qt::LeftButton || !m_gradingParent || !beginDrag(event))
        return;
    dragStep(event->globalPosition());
}

void TrackingRegionView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_isDragging && m_gradingParent)
        dragStep(event->globalPosition());
}

void TrackingRegionView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_isDragging || event->button() != Qt::LeftButton)
        return;
    if (m_gradingParent)
        dragStep(event->globalPosition());
    // Cleared even when the window is gone, so the view cannot stay in a drag.
    setIsDragging(false);
    if (m_gradingParent)
        endDrag();
}

void TrackingRegionView::setIsDragging(bool dragging)
{
    if (m_isDragging == dragging)
        return;
    m_isDragging = dragging;
    emit isDraggingChanged();
}

QPointF TrackingRegionView::pointOnPicture(const QPointF &globalPosition) const
{
    if (!m_gradingParent)
        return {};
    const TWImageView *picture = m_gradingParent->imageView();
    const QRectF frame = picture->imageFrame();
    const QPointF local = picture->mapFromGlobal(globalPosition) - frame.topLeft();
    // With the frame at (20, 10) and 400 x 300 in size, view point (120, 60) becomes (100, 250).
    // Points outside the picture are not clamped.
    return { local.x(), frame.height() - local.y() };
}
