#pragma once
// A spinning progress indicator: twelve spokes, the brightest one turning while it is shown.

#include <QBasicTimer>
#include <QWidget>

class SplashSpinner : public QWidget {
    Q_OBJECT
public:
    explicit SplashSpinner(QWidget *parent = nullptr);

    void setColor(const QColor &color);
    bool isAnimating() const { return m_timer.isActive(); }
    int step() const { return m_step; }
    QSize sizeHint() const override { return { 32, 32 }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QBasicTimer m_timer;
    QColor m_color = Qt::white;
    int m_step = 0;
};
