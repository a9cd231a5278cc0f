#pragma once
// The content view of the borderless floating panels: a drag that starts on it (or on a child that leaves
// the press to it) moves the window, kept below the topmost usable screen edge; a drag from the 16 x 16
// corner at its bottom right resizes the window within its minimum and maximum sizes, when resizable. The
// corner shows the resize cursor either way.

#include "widgets/TWScreen.h"

#include <QCursor>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class TWCustomWindowFrameView : public QWidget {
    Q_OBJECT
public:
    // frame is a Qt frame in parent, normally the window's whole rectangle; as the window's content the view
    // then follows the window's size.
    explicit TWCustomWindowFrameView(const QRect &frame, QWidget *parent = nullptr);

    bool bIsResizable() const { return m_bIsResizable; }
    void setBIsResizable(bool resizable) { m_bIsResizable = resizable; }
    const QCursor &resizeCursor() const { return m_resizeCursor; }
    // The corner square, in the view's Qt coordinates: the bottom-right 16 x 16 of the window's width.
    QRect resizeRect() const;
    // The corner rectangle last installed as cursor area.
    QRect cursorRect() const { return m_cursorRect; }
    // Installs the resize cursor over the corner as it is now.
    void resetCursorRects();

    // The drag maths, in bottom-left desktop coordinates, always from the frame and pointer position at the
    // press: the corner follows the pointer with the left and top edges in place, the sizes kept within
    // minimum and maximum; a move keeps the top edge under the topmost usable edge.
    static QRectF resizedFrame(
        const QRectF &startFrame, const QPointF &delta, const QSizeF &minimum, const QSizeF &maximum);
    static QRectF movedFrame(
        const QRectF &startFrame, const QPointF &delta, const TWScreen::TopmostBounds &bounds);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Pointer positions with y upward, as the desktop's bottom-left frames count.
    static QPointF upward(const QPointF &globalPosition);

    bool m_bIsResizable = true;
    QCursor m_resizeCursor;
    QRect m_cursorRect;
    bool m_dragging = false;
    bool m_cornerPress = false;
    QPointF m_start;
    QRectF m_startFrame;
};
