/*
 * Draws a corner handle and turns its drag into a resize of the correct region. beginDrag()
 * records the starting data, rectangle and grab point; each dragStep() hands these with the
 * current point to the grading model, then refreshes the window; endDrag() drops the copy.
 * Entering and leaving keep the model's hover flag and the cursor in step.
 */
#include "results/grading/CornerAdorner.h"

#include "results/grading/TWTargetGradingViewModel.h"
#include "results/grading/TWTargetGradingWindowController.h"

#include "widgets/TWImageView.h"

#include <QMouseEvent>
#include <QPainter>

CornerAdorner::CornerAdorner(QWidget *parent)
    : TrackingRegionView(parent)
{
    resize(10, 10);
    hide();
}

void CornerAdorner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(0.7);
    painter.fillRect(rect(), QColor(0x06, 0x78, 0xb6));
    painter.setPen(QPen(QColor(0x00, 0x38, 0x56), 1.0));
    // The half-pixel inset keeps the 1-wide outline inside the widget: at 10 x 10 it runs from 0.5
    // to 9.5.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

bool CornerAdorner::beginDrag(QMouseEvent *event)
{
    setIsDragging(true);
    const QPointF inside = event->position();
    // Unflipped, y is measured from the bottom edge: a press at y 3 in a height of 10 gives 7.
    m_initialPointInsideAdorner = m_isFlipped ? inside : QPointF(inside.x(), height() - inside.y());
    m_initialPoint = pointOnPicture(event->globalPosition());
    // A copy, so that every step starts from the original region and not from the previous step's
    // result.
    m_startData = m_gradingParent->model()->targetData()->copy();
    m_startRect = m_gradingParent->correctRegionRect();
    return true;
}

void CornerAdorner::dragStep(const QPointF &globalPosition)
{
    m_currentPoint = pointOnPicture(globalPosition);
    m_gradingParent->model()->resizeCorrectLocations(m_gradingParent->imageView()->imageFrame().size(),
        m_startData, m_index, m_startRect.size(), m_isFlipped, m_initialPoint, m_currentPoint,
        m_initialPointInsideAdorner, m_xNormalizer, m_yNormalizer);
    m_gradingParent->setupTargetObjects();
    m_gradingParent->placeCornerAdorners();
}

void CornerAdorner::endDrag()
{
    m_startData = nullptr;
    m_gradingParent->setupTargetObjects();
}

void CornerAdorner::enterEvent(QEnterEvent *)
{
    if (!m_gradingParent)
        return;
    m_gradingParent->model()->setIsCursorInsideCornerAdorner(true);
    m_gradingParent->window()->activateWindow();
    m_gradingParent->setCursorWithType(TWTargetGradingWindowController::ArrowCursor);
}

void CornerAdorner::leaveEvent(QEvent *)
{
    if (!m_gradingParent)
        return;
    TWTargetGradingViewModel *model = m_gradingParent->model();
    model->setIsCursorInsideCornerAdorner(false);
    if (!model->isMarqueeSelectionEnabled())
        m_gradingParent->setCursorWithType(TWTargetGradingWindowController::ArrowCursor);
    else if (!model->isCursorInsideCorrectRegionRect())
        m_gradingParent->setCursorWithType(TWTargetGradingWindowController::CrosshairCursor);
}
