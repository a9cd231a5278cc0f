/*
 * Turns mouse drags on a borderless panel's content into window moves and corner resizes. A left
 * press records the pointer, the window's frame and whether the corner was hit; each move then
 * works out the new frame from those values, and the left button's release ends the drag. Moves
 * without such a press only switch the cursor.
 */
#include "widgets/TWCustomWindowFrameView.h"

#include "widgets/TWImages.h"

#include "geometry/FlippedGeometry.h"

#include <QMouseEvent>
#include <QResizeEvent>

namespace {

constexpr int kCornerSize = 16;

} // namespace

TWCustomWindowFrameView::TWCustomWindowFrameView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
    , m_resizeCursor(TWImages::pixmap(kResizeCursorImage, QSize(20, 20)), 10, 10)
{
    setGeometry(frame);
    // The cursor changes over the corner without a button held.
    setMouseTracking(true);
    if (parent != nullptr)
        parent->installEventFilter(this);
    // A hidden widget gets its resize event only when it is shown, so the corner area is set here
    // for the time before.
    resetCursorRects();
}

bool TWCustomWindowFrameView::eventFilter(QObject *watched, QEvent *event)
{
    // The margins to the parent stay as the parent's size changes.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        // Without a valid old size there is no difference to add. A parent going from 400 x 300 to
        // 420 x 310 makes the view 20 wider and 10 taller.
        if (resize->oldSize().isValid())
            this->resize(size() + (resize->size() - resize->oldSize()));
    }
    return false;
}

QRect TWCustomWindowFrameView::resizeRect() const
{
    const int contentWidth = window()->width();
    return QRect(contentWidth - kCornerSize, height() - kCornerSize, kCornerSize, kCornerSize);
}

void TWCustomWindowFrameView::resetCursorRects()
{
    m_cursorRect = resizeRect();
}

void TWCustomWindowFrameView::resizeEvent(QResizeEvent *event)
{
    resetCursorRects();
    QWidget::resizeEvent(event);
}

QRectF TWCustomWindowFrameView::resizedFrame(
    const QRectF &startFrame, const QPointF &delta, const QSizeF &minimum, const QSizeF &maximum)
{
    // With y upward the origin is the bottom edge, so y and height change by opposite amounts and
    // the top, y + height, stays. From y 200 and height 400, a delta of -30 gives y 170 and height
    // 430, the top still at 600; a maximum height of 420 then leaves an excess of 10 and gives y
    // 180.
    QRectF frame(startFrame.x(), startFrame.y() + delta.y(), startFrame.width() + delta.x(),
        startFrame.height() - delta.y());
    // Borderless: the content rectangle is the frame.
    if (frame.width() > maximum.width())
        frame.setWidth(maximum.width());
    else if (frame.width() < minimum.width())
        frame.setWidth(minimum.width());
    // The top edge stays: the height's correction moves the bottom edge.
    if (frame.height() > maximum.height()) {
        const qreal excess = frame.height() - maximum.height();
        frame = QRectF(frame.x(), frame.y() + excess, frame.width(), maximum.height());
    } else if (frame.height() < minimum.height()) {
        const qreal shortfall = minimum.height() - frame.height();
        frame = QRectF(frame.x(), frame.y() - shortfall, frame.width(), minimum.height());
    }
    return frame;
}

QRectF TWCustomWindowFrameView::movedFrame(
    const QRectF &startFrame, const QPointF &delta, const TWScreen::TopmostBounds &bounds)
{
    return TWScreen::keptBelowTopmostBounds(startFrame.translated(delta), bounds);
}

QPointF TWCustomWindowFrameView::upward(const QPointF &globalPosition)
{
    // Only differences between these positions are used, so the desktop's height, not added here,
    // cancels out: 30 pixels down is a y delta of -30.
    return QPointF(globalPosition.x(), -globalPosition.y());
}

void TWCustomWindowFrameView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_cornerPress = resizeRect().contains(event->position().toPoint());
    m_start = upward(event->globalPosition());
    m_startFrame = QRectF(FlippedGeometry::frame(window()));
}

void TWCustomWindowFrameView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        // The cursor area over the corner.
        if (m_cursorRect.contains(event->position().toPoint()))
            setCursor(m_resizeCursor);
        else
            unsetCursor();
        return;
    }
    // Measured from the press and not from the last move, so the rounding in toRect below does not
    // add up over a drag.
    const QPointF delta = upward(event->globalPosition()) - m_start;
    QWidget *panel = window();
    QRectF frame;
    if (m_cornerPress) {
        // A corner drag of a fixed-size panel ends the drag: it neither resizes nor moves the window.
        if (!m_bIsResizable) {
            m_dragging = false;
            return;
        }
        frame = resizedFrame(m_startFrame, delta, QSizeF(panel->minimumSize()), QSizeF(panel->maximumSize()));
    } else {
        frame = movedFrame(m_startFrame, delta, TWScreen::calculateTopmostMenuBarBounds());
    }
    FlippedGeometry::setFrame(panel, frame.toRect());
}

void TWCustomWindowFrameView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}
