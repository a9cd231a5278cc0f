/*
 * Lets the user drag the rectangle around the correct regions. A press stores the starting point,
 * the rectangle and a copy of the target data in the view; each move hands these and the present
 * point to the grading model, then has the parent set up its targets again. The release ends the
 * drag, and entering or leaving the view matters only outside one.
 */
#include "results/CorrectRegionRectView.h"

#include "results/TWTargetGradingViewModel.h"
#include "results/TWTargetGradingWindowController.h"

#include "widgets/TWImageView.h"

#include <QMouseEvent>

namespace {

// The model measures this travel with y upwards.
QPointF upwards(const QPointF &point)
{
    // Qt's y grows downwards: a drag from 300 to 280 becomes -300 to -280, a travel of 20 upwards.
    return { point.x(), -point.y() };
}

} // namespace

void CorrectRegionRectView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_gradingParent)
        return;
    setIsDragging(true);
    // Global positions do not depend on where this view lies, so both ends of the travel stay
    // comparable if it moves during the drag.
    m_initialPoint = event->globalPosition();
    m_startData = m_gradingParent->model()->targetData()->copy();
    m_startRect = m_gradingParent->correctRegionRect();
    step(event->globalPosition());
}

void CorrectRegionRectView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_isDragging)
        step(event->globalPosition());
}

void CorrectRegionRectView::step(const QPointF &globalPosition)
{
    if (!m_gradingParent)
        return;
    m_currentPoint = globalPosition;
    const TWImageView *picture = m_gradingParent->imageView();
    // Each step starts from the data saved at the press, not from the last step, so errors do not
    // add up.
    m_gradingParent->model()->moveCorrectLocations(picture->imageFrame().size(), picture->size(), m_startData,
        m_startRect, upwards(m_initialPoint), upwards(m_currentPoint), m_xNormalizer, m_yNormalizer);
    m_gradingParent->setupTargetObjects();
    m_gradingParent->placeCornerAdorners();
}

void CorrectRegionRectView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_isDragging || event->button() != Qt::LeftButton)
        return;
    step(event->globalPosition());
    setIsDragging(false);
    m_startData = nullptr;
    if (!m_gradingParent)
        return;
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
    if (!m_gradingParent || m_isDragging)
        return;
    TWTargetGradingViewModel *model = m_gradingParent->model();
    model->setIsCursorInsideCorrectRegionRect(false);
    // With marquee selection on, leaving while inside a corner adorner keeps the present cursor.
    if (!model->isMarqueeSelectionEnabled())
        m_gradingParent->setCursorWithType(TWTargetGradingWindowController::ArrowCursor);
    else if (!model->isCursorInsideCornerAdorner())
        m_gradingParent->setCursorWithType(TWTargetGradingWindowController::CrosshairCursor);
}
