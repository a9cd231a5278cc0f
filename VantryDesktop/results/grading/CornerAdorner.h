#pragma once
// One of the four 10 x 10 corner handles of the correct region: dragging it moves its corner, and
// past the opposite edge the region turns over so that its first point stays the top-left one.

#include "results/grading/TrackingRegionView.h"

#include "records/TargetDataV1.h"

class CornerAdorner : public TrackingRegionView {
    Q_OBJECT
public:
    explicit CornerAdorner(QWidget *parent = nullptr);

    // 1 to 4: on screen the region's lower-left, lower-right, upper-right and upper-left corner.
    qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }
    // A flipped handle measures its own y downwards, as Qt does; the window flips all four.
    bool isFlipped() const { return m_isFlipped; }
    void setIsFlipped(bool flipped) { m_isFlipped = flipped; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool beginDrag(QMouseEvent *event) override;
    void dragStep(const QPointF &globalPosition) override;
    void endDrag() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    qint64 m_index = 1;
    bool m_isFlipped = false;
    TargetDataV1Ptr m_startData;
    QRectF m_startRect;
    QPointF m_initialPointInsideAdorner;
};
