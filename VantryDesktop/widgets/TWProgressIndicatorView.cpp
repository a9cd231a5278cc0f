#include "widgets/TWProgressIndicatorView.h"

#include "widgets/TWSpinningProgressIndicator.h"

#include "geometry/Autoresizing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

TWProgressIndicatorView::TWProgressIndicatorView(QWidget *parent)
    : TWProgressIndicatorView(parent != nullptr ? parent->rect() : QRect(), parent)
{
}

TWProgressIndicatorView::TWProgressIndicatorView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    initialize();
}

void TWProgressIndicatorView::initialize()
{
    setAttribute(Qt::WA_NoSystemBackground);
    Autoresizing::setAutoresizingMask(this, FlexibleWidth | FlexibleHeight);
    initializeWithFrame(rect());
    Autoresizing::setAutoresizingMask(m_progressIndicator, FlexibleWidth | FlexibleHeight);
}

void TWProgressIndicatorView::initializeWithFrame(const QRect &frame)
{
    if (m_progressIndicator != nullptr) {
        m_progressIndicator->setGeometry(frame);
        return;
    }
    m_progressIndicator = new TWSpinningProgressIndicator(this);
    m_progressIndicator->setGeometry(frame);
    m_progressIndicator->startAnimation();
}

void TWProgressIndicatorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.7f));
}

void TWProgressIndicatorView::showEvent(QShowEvent *event)
{
    raise();
    setBlocking(true);
    QWidget::showEvent(event);
}

void TWProgressIndicatorView::hideEvent(QHideEvent *event)
{
    setBlocking(false);
    QWidget::hideEvent(event);
}

// Taken here, clicks and wheel turns go no further: not to the parent either.
void TWProgressIndicatorView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TWProgressIndicatorView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void TWProgressIndicatorView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void TWProgressIndicatorView::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void TWProgressIndicatorView::setBlocking(bool blocking)
{
    if (blocking == m_blocking || qApp == nullptr)
        return;
    m_blocking = blocking;
    // The keyboard goes to whatever has focus, which may well be a field under the veil, and a mouse
    // button held since before the veil came still sends its events there: both are stopped on the way.
    if (blocking)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TWProgressIndicatorView::isCovered(const QObject *receiver) const
{
    const QWidget *parent = parentWidget();
    if (parent == nullptr || receiver == nullptr || !receiver->isWidgetType())
        return false;
    const auto *widget = static_cast<const QWidget *>(receiver);
    if (widget == this || isAncestorOf(widget))
        return false;
    return widget == parent || parent->isAncestorOf(widget);
}

bool TWProgressIndicatorView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken, so no shortcut of the window fires for a key typed under the veil.
        if (isCovered(watched)) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return isCovered(watched);
    default:
        return false;
    }
}
