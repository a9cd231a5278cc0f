/*
 * Moves the whole correct region when its rectangle is dragged. Each step passes the starting data
 * and the total travel since the press to the grading model, then has the window refresh the
 * targets and place the corner handles. Hover changes are ignored during a drag.
 */
#include "results/grading/CorrectRegionRectView.h"

#include "results/grading/TWTargetGradingViewModel.h"
#include "results/grading/TWTargetGradingWindowController.h"

#include "widgets/TWImageView.h"

#include <QMouseEvent>

namespace {

// The model measures this travel with y upwards.
QPointF upwards(const QPointF &point)
{
    return { point.x(), -point.y() };
}

} // namespace

bool CorrectRegionRectView::beginDrag(QMouseEvent *event)
{
    setIsDragging(true);
    // Global coordinates, as in dragStep(), keep the travel independent of where this widget lies.
    m_initialPoint = event->globalPosition();
    m_startData = m_gradingParent->model()->targetData()->copy();
    m_startRect = m_gradingParent->correctRegionRect();
    return true;
}

void CorrectRegionRectView::dragStep(const QPointF &globalPosition)
{
    m_currentPoint = globalPosition;
    const TWImageView *picture = m_gradingParent->imageView();
    m_gradingParent->model()->moveCorrectLocations(picture->imageFrame().size(), picture->size(), m_startData,
        m_startRect, upwards(m_initialPoint), upwards(m_currentPoint), m_xNormalizer, m_yNormalizer);
    m_gradingParent->setupTargetObjects();
    m_gradingParent->placeCornerAdorners();
}

void CorrectRegionRectView::endDrag()
{
    m_startData = nullptr;
    // No longer dragging, the rectangle takes the region's new place.
    m_gradingParent->setupTargetObjects();
    m_gradingParent->setCursorWithType(TWTargetGradingWindowController::ArrowCursor);
}

void CorrectRegionRectView::enterEvent(QEnterEvent *)
{
    if (!m_gradingParent || m_isDragging)
        return;
    m_gradingParent->model()->setIsCursorInsideCorrectRegionRect(true);
    m_gradingParent->setCursorWithType(TWTargetGradingWindowController::ArrowCursor);
}

void CorrectRegionRectView::leaveEvent(QEvent *)
{
    // During a drag the pointer may cross the edge; returning here keeps the hover flag and cursor
    // unchanged.
    if (!m_gradingParent || m_isDragging)
        return;
    TWTargetGradingViewModel *model = m_gradingParent->model();
    model->setIsCursorInsideCorrectRegionRect(false);
    // The crosshair comes back only if marquee selection is enabled and the pointer has not moved
    // onto a corner handle.
    if (!model->isMarqueeSelectionEnabled())
        m_gradingParent->setCursorWithType(TWTargetGradingWindowController::ArrowCursor);
    else if (!model->isCursorInsideCornerAdorner())
        m_gradingParent->setCursorWithType(TWTargetGradingWindowController::CrosshairCursor);
}
