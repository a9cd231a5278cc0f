#include "widgets/TWToolbarButtons.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The ring around a button that has the keyboard focus: light enough on the dark bars, dark enough on the
// light ones.
const QColor kFocusRingColor(0x3b, 0x99, 0xfc);

} // namespace

TWToolbarButtons::TWToolbarButtons(const QRect &frame, QWidget *parent)
    : TWToolbarButtons(parent)
{
    setGeometry(frame);
}

TWToolbarButtons::TWToolbarButtons(QWidget *parent)
    : QWidget(parent)
{
    // Hover follows the pointer without a button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // A click in an inactive floating panel still counts.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TWToolbarButtons::setPrimary(const QPixmap &image)
{
    m_primary = image;
    showImage(m_primary);
}

void TWToolbarButtons::setImages(const QPixmap &image, const QPixmap &hoverImage)
{
    setPrimary(image);
    m_secondary = image;
    m_intermediate = image;
    m_disabled = image;
    m_hover = hoverImage;
}

void TWToolbarButtons::setState(qint64 state)
{
    m_state = state;
    updateVisualState();
}

void TWToolbarButtons::setStringValue(const QString &value)
{
    const bool changed = value != m_stringValue;
    titleMayHaveChanged(changed);
    m_stringValue = value;
}

void TWToolbarButtons::setTitleFont(const std::optional<QFont> &font)
{
    const bool changed = font != m_titleFont;
    titleMayHaveChanged(changed);
    m_titleFont = font;
}

void TWToolbarButtons::titleMayHaveChanged(bool changed)
{
    // Only a shown title needs drawing again.
    if (changed && !m_stringValue.isEmpty())
        update();
}

void TWToolbarButtons::setAction(const Action &action, QObject *target)
{
    m_action = action;
    m_target = target;
}

void TWToolbarButtons::updateVisualState()
{
    if (!isEnabled()) {
        showImage(m_disabled);
        m_textColor = QColor(Qt::gray);
    } else if (m_state == 1) {
        showImage(m_secondary);
        m_textColor = QColor(Qt::white);
    } else {
        showImage(m_primary);
        m_textColor = QColor(Qt::black);
    }
}

void TWToolbarButtons::showImage(const QPixmap &image)
{
    m_image = image;
    update();
}

void TWToolbarButtons::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_image.isNull()) {
        // Scaled down to fit when larger, never up, and centred, as an image view draws.
        QSizeF size = m_image.deviceIndependentSize();
        if (size.width() > width() || size.height() > height())
            size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, m_image, QRectF(m_image.rect()));
    }
    if (showsFocusRing()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kFocusRingColor, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
        painter.restore();
    }
    if (m_stringValue.isEmpty())
        return;
    QFont titleFont = m_titleFont.value_or(font());
    painter.setFont(titleFont);
    if (m_textColor)
        painter.setPen(*m_textColor);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal y = (height() - titleHeight) / 2.0;
    // Not clipped to the title's room: a long title runs on to the button's edge.
    painter.drawText(QRectF(25, y, qMax<qreal>(0, width() - 25) + 1000, titleHeight),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, m_stringValue);
}

bool TWToolbarButtons::event(QEvent *event)
{
    // A disabled widget is normally left out of mouse events; this button still records presses and lets
    // its click handler see releases.
    if (!isEnabled()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePressEvent(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseButtonDblClick:
            mouseDoubleClickEvent(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseMove:
            mouseMoveEvent(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(static_cast<QMouseEvent *>(event));
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void TWToolbarButtons::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        updateVisualState();
    QWidget::changeEvent(event);
}

void TWToolbarButtons::hoverStep()
{
    if (m_state != 0 && !m_isMultiClick)
        return;
    if (isEnabled())
        showImage(m_hover);
}

void TWToolbarButtons::enterEvent(QEnterEvent *event)
{
    if (!m_pressed)
        hoverStep();
    QWidget::enterEvent(event);
}

void TWToolbarButtons::leaveEvent(QEvent *event)
{
    // With the mouse button still down the pressed picture stays.
    if (!m_pressed && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        setState(m_state);
    QWidget::leaveEvent(event);
}

void TWToolbarButtons::press(QMouseEvent *event)
{
    m_pressed = true;
    m_initialPoint = mapTo(window(), event->position());
    m_actionOccurred = false;
    if (!isEnabled())
        return;
    showImage(m_intermediate);
    if (m_state == 1)
        m_textColor = QColor(Qt::black);
}

void TWToolbarButtons::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_clickCount = 1;
    press(event);
}

void TWToolbarButtons::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a quick series; further presses of the series count as a second one too.
    if (event->button() != Qt::LeftButton)
        return;
    m_clickCount = 2;
    press(event);
}

void TWToolbarButtons::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        hoverStep();
        return;
    }
    // A drag fires the button at most once per press, testing where the pointer is now.
    if (m_actionOccurred)
        return;
    release(event->position(), m_clickCount);
    m_initialPoint = QPointF();
}

void TWToolbarButtons::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // A drag that already fired the button has done this press's work.
    if (m_actionOccurred)
        return;
    release(event->position(), m_clickCount);
}

void TWToolbarButtons::keyPressEvent(QKeyEvent *event)
{
    const bool press = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (!press
        || (event->key() != Qt::Key_Space && event->key() != Qt::Key_Return
            && event->key() != Qt::Key_Enter)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // One press per key press: a held key does not toggle the button back and forth.
    m_keyboardFocus = true;
    if (!event->isAutoRepeat()) {
        m_actionOccurred = false;
        release(QRectF(rect()).center(), 1);
    }
    event->accept();
}

void TWToolbarButtons::focusInEvent(QFocusEvent *event)
{
    // A window that takes the focus back gives it to this button as it last had it.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        m_keyboardFocus = event->reason() != Qt::MouseFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void TWToolbarButtons::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void TWToolbarButtons::release(const QPointF &point, int clickCount)
{
    if (m_toolbarButtonClickHandler && m_toolbarButtonClickHandler())
        return;
    if (!isEnabled())
        return;
    if (clickCount != 1 && !m_isMultiClick)
        return;
    const qint64 oldState = m_state;
    const bool inside = QRectF(rect()).contains(point);
    const qint64 newState = inside ? (oldState == 0 ? 1 : 0) : oldState;
    // A release outside restores the look.
    setState(newState);
    if (newState == oldState)
        return;
    m_actionOccurred = true;
    if (m_action && m_target)
        m_action(this);
}
