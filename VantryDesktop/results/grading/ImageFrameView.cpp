/*
 * Turns mouse drags on the picture into a new correct region. beginDrag clears the old region,
 * dragStep has the view model build one from the press point and the current point, and endDrag
 * redraws. After each change the controller's setupTargetObjects reads the model again. The cursor
 * is also set through the controller.
 */
#include "results/grading/ImageFrameView.h"

#include "results/grading/CorrectRegionRectView.h"

#include "results/grading/TWTargetGradingViewModel.h"
#include "results/grading/TWTargetGradingWindowController.h"

#include <QMouseEvent>

bool ImageFrameView::beginDrag(QMouseEvent *event)
{
    if (!m_gradingParent->model()->isMarqueeSelectionEnabled())
        return false;
    setIsDragging(true);
    // A new drawing starts from no region: every answer is ungraded until the drag makes one.
    m_gradingParent->model()->updateTargetDataCorrectLocationsWithCoordinates(std::nullopt);
    m_gradingParent->setupTargetObjects();
    m_gradingParent->correctRegionRectView()->hide();
    // Qt measures y down from the top, the model up from the bottom: a press 50 below the top of a
    // 200-high canvas becomes y 150.
    m_initialPoint = QPointF(event->position().x(), height() - event->position().y());
    return true;
}

void ImageFrameView::dragStep(const QPointF &globalPosition)
{
    const QPointF local = mapFromGlobal(globalPosition);
    m_currentPoint = QPointF(local.x(), height() - local.y());
    m_correctRegionRect = m_gradingParent->model()->updateCorrectLocations(
        size(), m_initialPoint, m_currentPoint, m_xNormalizer, m_yNormalizer);
    m_gradingParent->setupTargetObjects();
    m_gradingParent->placeCornerAdorners();
}

void ImageFrameView::endDrag()
{
    m_gradingParent->setupTargetObjects();
    m_gradingParent->placeCornerAdorners();
    m_gradingParent->setCursorWithType(TWTargetGradingWindowController::CrosshairCursor);
}

void ImageFrameView::enterEvent(QEnterEvent *)
{
    if (!m_gradingParent)
        return;
    m_gradingParent->window()->activateWindow();
    m_gradingParent->setCursorWithType(m_gradingParent->model()->isMarqueeSelectionEnabled()
            ? TWTargetGradingWindowController::CrosshairCursor
            : TWTargetGradingWindowController::ArrowCursor);
}

void ImageFrameView::leaveEvent(QEvent *)
{
    // A drag may run past the canvas edge, so the crosshair stays until the drag is over.
    if (m_gradingParent && !m_isDragging)
        m_gradingParent->setCursorWithType(TWTargetGradingWindowController::ArrowCursor);
}
