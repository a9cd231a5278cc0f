/*
 * Covers a view with translucent white and a flat button that takes the mouse presses. The overlay
 * starts without a parent; once it is given one, it installs itself as that parent's event filter
 * and notes the parent's size. From then on each resize of the parent is added to the overlay's
 * own size, and the overlay's resize stretches the button.
 */
#include "widgets/TWBlockingOverlay.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QWidget>

namespace {

// Paints the veil and keeps itself and its button the size of its parent.
class BlockingOverlay : public QWidget {
public:
    explicit BlockingOverlay(const QRect &frame)
    {
        setObjectName(QStringLiteral("blockingOverlay"));
        setGeometry(frame);
        m_button = new QPushButton(this);
        m_button->setObjectName(QStringLiteral("blockingOverlayButton"));
        m_button->setFlat(true);
        m_button->setFocusPolicy(Qt::NoFocus);
        m_button->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        m_button->setGeometry(rect());
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ParentChange)
            followParent();
        return QWidget::event(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A former parent may still have the filter installed, so only the current parent's
        // resizes count.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            followParent();
        // False lets the parent go on to handle its own event.
        return false;
    }

    void resizeEvent(QResizeEvent *) override { m_button->setGeometry(rect()); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.7f));
    }

private:
    void followParent()
    {
        QWidget *parent = parentWidget();
        if (parent == nullptr)
            return;
        // Under a new parent there is no earlier size to compare with, so the frame stays as
        // given.
        if (m_watched != parent) {
            parent->installEventFilter(this);
            m_watched = parent;
            m_parentSize = parent->size();
            return;
        }
        // Flexible width and height: the margins stay, the size takes the change.
        const QSize change = parent->size() - m_parentSize;
        m_parentSize = parent->size();
        // A parent growing from 400x300 to 500x320 turns a 380x280 overlay into 480x300.
        resize(size() + change);
    }

    QPushButton *m_button = nullptr;
    QWidget *m_watched = nullptr;
    QSize m_parentSize;
};

} // namespace

QWidget *TWBlockingOverlay::createBlockingOverlayWithFrame(const QRect &frame)
{
    return new BlockingOverlay(frame);
}
