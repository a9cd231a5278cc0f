#pragma once
// The busy overlay a window lays over its content while a request runs: a spinner on a white veil that
// covers its parent, follows its size, and keeps the mouse and the keyboard from everything under it
// while shown. Its owner shows and hides it.

#include <QRect>
#include <QWidget>

class TWSpinningProgressIndicator;

class TWProgressIndicatorView : public QWidget {
    Q_OBJECT
public:
    // Over the whole of parent (if any), spinning.
    explicit TWProgressIndicatorView(QWidget *parent = nullptr);
    // With frame in parent; the margins to the parent's edges stay as the parent resizes.
    explicit TWProgressIndicatorView(const QRect &frame, QWidget *parent = nullptr);

    TWSpinningProgressIndicator *progressIndicator() const { return m_progressIndicator; }

    // Places the spinner's view at frame (in this view), making it, spinning, the first time.
    void initializeWithFrame(const QRect &frame);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initialize();
    void setBlocking(bool blocking);
    // Whether receiver is under the veil: the parent or one of its other descendants.
    bool isCovered(const QObject *receiver) const;

    TWSpinningProgressIndicator *m_progressIndicator = nullptr;
    bool m_blocking = false;
};
