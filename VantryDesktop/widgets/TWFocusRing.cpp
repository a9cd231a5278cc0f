/*
 * Lays a see-through child widget over a button and shows or hides it by the button's focus
 * events. The ring watches these through an event filter that lets them go on to the button. No
 * list of rings is kept: isShown finds the ring again by its object name among the button's direct
 * children.
 */
#include "widgets/TWFocusRing.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

namespace {

constexpr char kRingName[] = "focusRing";

// Light on the coloured buttons it is drawn on, with a dark edge that keeps it in sight on a light one.
const QColor kRingColor(Qt::white);
const QColor kRingEdgeColor(0x1d, 0x22, 0x26, 0x90);

class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget *button)
        : QWidget(button)
        , m_button(button)
    {
        setObjectName(QString::fromLatin1(kRingName));
        // The ring covers the whole button, so presses have to fall through to it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(button->rect());
        hide();
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_button)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // A window that takes the focus back gives it to the button as it last had it.
            if (reason != Qt::ActiveWindowFocusReason)
                m_fromKeys = reason != Qt::MouseFocusReason;
            setVisible(m_fromKeys);
            raise();
            break;
        }
        case QEvent::FocusOut:
            hide();
            break;
        // A child widget does not follow its parent's size by itself.
        case QEvent::Resize:
            setGeometry(m_button->rect());
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        // The white line, 2 wide and centred 3 in, covers 2 to 4 from the edge; the dark one, 1
        // wide and centred 1.5 in, covers 1 to 2, so they meet without overlapping.
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(QPen(kRingEdgeColor, 1));
        painter.drawRoundedRect(ring.adjusted(-1.5, -1.5, 1.5, 1.5), 4, 4);
        painter.setPen(QPen(kRingColor, 2));
        painter.drawRoundedRect(ring, 3, 3);
    }

private:
    QWidget *m_button;
    // Kept through FocusOut, so a window that comes back shows the ring after Tab but not after a
    // click. Focus set by code with another reason counts as keys.
    bool m_fromKeys = false;
};

} // namespace

void TWFocusRing::attach(QWidget *button)
{
    if (button != nullptr)
        new FocusRing(button);
}

bool TWFocusRing::isShown(const QWidget *button)
{
    const QWidget *ring = button != nullptr
        ? button->findChild<QWidget *>(QString::fromLatin1(kRingName), Qt::FindDirectChildrenOnly)
        : nullptr;
    return ring != nullptr && ring->isVisible();
}
