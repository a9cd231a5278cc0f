#pragma once
// One correct region of a target question on its picture: a green veil edged by a white dashed line
// that keeps running round it (the marquee), inside a thin black outline.

#include <QWidget>

class QVariantAnimation;

class TWTargetGradedRegionView : public QWidget {
    Q_OBJECT
public:
    // The marquee's dash pattern (on, off) and the phase it runs from; it reaches 0 once a cycle.
    static constexpr double kDashOn = 4;
    static constexpr double kDashOff = 3;
    static constexpr double kDashPhaseStart = 7;
    static constexpr int kDashCycleMs = 750;

    TWTargetGradedRegionView(const QRectF &frame, QWidget *parent = nullptr);

    // Runs from kDashPhaseStart to 0 in kDashCycleMs, repeated without end.
    QVariantAnimation *marqueeAnimation() const { return m_marqueeAnimation; }
    double dashPhase() const { return m_dashPhase; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_marqueeAnimation;
    double m_dashPhase = kDashPhaseStart;
};
