/*
 * Moves a frameless panel by dragging its body. A press stores the pointer's place in the window,
 * and each move shifts the frame by the distance from that place, after which TWScreen limits the
 * result.
 */
#include "session/TWDraggableWindow.h"

#include "widgets/TWScreen.h"

#include "geometry/FlippedGeometry.h"

#include <QMouseEvent>

TWDraggableWindow::TWDraggableWindow(QWidget *parent)
    : QWidget(
        parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TWDraggableWindow::mousePressEvent(QMouseEvent *event)
{
    m_initialLoc = event->position();
}

void TWDraggableWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The pointer's move since the press, y upward as desktop frames count.
    const QPointF moved = event->position() - m_initialLoc;
    // A pointer 5 right of and 20 below the press point moves the frame by x + 5 and y - 20.
    const QRectF frame = QRectF(FlippedGeometry::frame(this)).translated(moved.x(), -moved.y());
    const QRectF kept = TWScreen::keptBelowTopmostBounds(frame, TWScreen::calculateTopmostMenuBarBounds());
    FlippedGeometry::setFrame(this, kept.toRect());
}
