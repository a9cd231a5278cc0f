#pragma once
// The common part of the target-grading window's mouse views (the canvas, the region rectangle and
// the corner handles): the window they belong to, whether a drag runs, where it started and where
// the mouse is, and the picture's scale factors. Each subclass turns its drag into one of the grading
// model's operations and has the window redraw.

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class TWTargetGradingWindowController;

class TrackingRegionView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY isDraggingChanged)
public:
    explicit TrackingRegionView(QWidget *parent = nullptr);
    ~TrackingRegionView() override;

    TWTargetGradingWindowController *gradingParent() const { return m_gradingParent; }
    // Reads the scale factors from the size of the window's picture: the longer side is 1.0.
    void setGradingParent(TWTargetGradingWindowController *parent);

    bool isDragging() const { return m_isDragging; }
    QPointF initialPoint() const { return m_initialPoint; }
    QPointF currentPoint() const { return m_currentPoint; }
    double xNormalizer() const { return m_xNormalizer; }
    double yNormalizer() const { return m_yNormalizer; }
    QRectF correctRegionRect() const { return m_correctRegionRect; }

    // The scale factors of a picture of size (w, h).
    static QPointF normalizersForPictureSize(const QSizeF &size);

signals:
    void isDraggingChanged();

protected:
    // The drag loop shared by the three views: a left press that beginDrag() accepts starts a drag,
    // each move and the release run one dragStep(), and endDrag() finishes once isDragging is NO.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Records the drag's starting state; false leaves the press alone.
    virtual bool beginDrag(QMouseEvent *event) = 0;
    virtual void dragStep(const QPointF &globalPosition) = 0;
    virtual void endDrag() = 0;

    void setIsDragging(bool dragging);
    // Where the event's mouse lies relative to the picture's lower-left corner, y upwards.
    QPointF pointOnPicture(const QPointF &globalPosition) const;

    QPointer<TWTargetGradingWindowController> m_gradingParent;
    bool m_isDragging = false;
    QPointF m_initialPoint;
    QPointF m_currentPoint;
    double m_xNormalizer = 1.0;
    double m_yNormalizer = 1.0;
    QRectF m_correctRegionRect;
};
