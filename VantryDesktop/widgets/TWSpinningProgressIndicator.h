#pragma once
// The spinning busy indicator: twelve spokes, fading round, drawn in the middle of the view at up to 32
// points across; it stands still (and still shows) while not animating.

#include <QTimer>
#include <QWidget>

class TWSpinningProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TWSpinningProgressIndicator(QWidget *parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }

    // The spoke drawn darkest, 0 to 11; it moves on one every step while animating.
    int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};
