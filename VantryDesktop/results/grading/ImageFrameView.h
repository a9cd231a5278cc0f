#pragma once
// The canvas over the target question's picture: a drag on it, while marquee selection is on, draws
// a new correct region; a click without movement removes the region.

#include "results/grading/TrackingRegionView.h"

class ImageFrameView : public TrackingRegionView {
    Q_OBJECT
public:
    using TrackingRegionView::TrackingRegionView;

protected:
    bool beginDrag(QMouseEvent *event) override;
    void dragStep(const QPointF &globalPosition) override;
    void endDrag() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
