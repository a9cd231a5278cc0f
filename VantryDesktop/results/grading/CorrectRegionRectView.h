#pragma once
// The correct region's rectangle in the target-grading window: dragging it moves the region, kept
// inside the picture.

#include "results/grading/TrackingRegionView.h"

#include "records/TargetDataV1.h"

class CorrectRegionRectView : public TrackingRegionView {
    Q_OBJECT
public:
    using TrackingRegionView::TrackingRegionView;

protected:
    bool beginDrag(QMouseEvent *event) override;
    void dragStep(const QPointF &globalPosition) override;
    void endDrag() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The region as it was at mouse-down: the travel always applies to it.
    TargetDataV1Ptr m_startData;
    QRectF m_startRect;
};
