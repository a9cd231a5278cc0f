#pragma once
// The canvas over the target question's picture: a drag on it, while marquee selection is on, draws
// a new correct region; a click without movement removes the region.

#include "results/TrackingRegionView.h"

class ImageFrameView : public TrackingRegionView {
    Q_OBJECT
public:
    using TrackingRegionView::TrackingRegionView;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void step(const QPointF &globalPosition);
};
