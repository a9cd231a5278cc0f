#include "widgets/TWFocusOnClick.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr char kFilterName[] = "focusOnClick";

// Watches the window's platform window, which sees every press in the window before its child widgets do.
class FocusOnClickFilter : public QObject {
public:
    explicit FocusOnClickFilter(QWidget *window)
        : QObject(window)
        , m_window(window)
        , m_refusesFocusAtFirst(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
    {
        setObjectName(QString::fromLatin1(kFilterName));
        m_window->installEventFilter(this);
        watchPlatformWindow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_window == nullptr)
            return false;
        if (watched == m_window) {
            // The platform window exists from the first showing on (and anew after a change of flags).
            if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
                watchPlatformWindow();
            else if (event->type() == QEvent::WindowDeactivate)
                refuseFocus(true);
        } else if (watched == m_platformWindow && event->type() == QEvent::MouseButtonPress) {
            takeFocus();
        }
        return false;
    }

public:
    void takeFocus()
    {
        watchPlatformWindow();
        if (m_platformWindow == nullptr)
            return;
        refuseFocus(false);
        m_platformWindow->requestActivate();
    }

private:
    void watchPlatformWindow()
    {
        QWindow *handle = m_window->windowHandle();
        if (handle == m_platformWindow)
            return;
        if (m_platformWindow != nullptr)
            m_platformWindow->removeEventFilter(this);
        m_platformWindow = handle;
        if (m_platformWindow != nullptr)
            m_platformWindow->installEventFilter(this);
    }

    // On the platform window only: a change of the widget's flags would hide and show it again.
    void refuseFocus(bool refused)
    {
        if (m_platformWindow == nullptr || !m_refusesFocusAtFirst)
            return;
        m_platformWindow->setFlag(Qt::WindowDoesNotAcceptFocus, refused);
    }

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_platformWindow;
    // Only a window that refuses the focus as it shows gets to refuse it again.
    bool m_refusesFocusAtFirst = false;
};

} // namespace

void TWFocusOnClick::install(QWidget *window)
{
    if (window != nullptr)
        new FocusOnClickFilter(window);
}

void TWFocusOnClick::takeFocus(QWidget *window)
{
    if (window == nullptr || !window->isVisible())
        return;
    if (auto *filter = dynamic_cast<FocusOnClickFilter *>(
            window->findChild<QObject *>(QString::fromLatin1(kFilterName), Qt::FindDirectChildrenOnly)))
        filter->takeFocus();
    else
        window->activateWindow();
}
