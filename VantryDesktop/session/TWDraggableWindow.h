#pragma once
// The borderless panel of the poll window: a drag anywhere on its body moves it, never above the topmost
// usable screen edge.

#include <QPointF>
#include <QWidget>

class TWDraggableWindow : public QWidget {
    Q_OBJECT
public:
    // A frameless tool window that stays on top and does not take the focus from other applications.
    explicit TWDraggableWindow(QWidget *parent = nullptr);

    // Where in the window the last press happened (Qt coordinates of the window).
    QPointF initialLoc() const { return m_initialLoc; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPointF m_initialLoc;
};
