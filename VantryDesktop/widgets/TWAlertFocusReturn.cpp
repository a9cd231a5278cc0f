#include "widgets/TWAlertFocusReturn.h"

#include "widgets/TWFocusOnClick.h"
#include "widgets/TWWindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

bool canTakeKeys(const QWidget *window, const QWidget *alert)
{
    return window != alert && TWAlertFocusReturn::isWorkWindow(window) && window->isVisible()
        && !window->isMinimized();
}

constexpr char kAlertProperty[] = "keloAlertWindow";

bool isAlert(const QWidget *window)
{
    return window != nullptr && window->property(kAlertProperty).toBool();
}

bool anyAlertShown()
{
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && isAlert(window))
            return true;
    }
    return false;
}

// The window the instructor works in. It changes with the instructor's own typing and clicking, and with a
// window becoming active, except while the program has hidden and shown it again (a change of window level
// hides a window): the window manager then hands the keys to whatever it likes, which is not the
// instructor's choice. The next key or click of the instructor ends that. A window that had the keys (or was
// being given them) as the program hid it asks for them again once it shows, unless a question is up (whose
// answer gives them back).
class KeysHolder : public QObject {
public:
    using QObject::QObject;

    QWidget *holder() const { return m_holder && m_holder->isVisible() ? m_holder.data() : nullptr; }
    // The keys are on their way to window (an answered question gives them back).
    void keysGoTo(QWidget *window) { m_keysComing = window != nullptr && window == m_holder; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::WindowActivate
            && type != QEvent::Hide && type != QEvent::Show)
            return false;
        if (!watched->isWidgetType()
            || (watched != m_holder && (type == QEvent::Hide || type == QEvent::Show)))
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (type == QEvent::Hide) {
            if (!event->spontaneous()) {
                m_displaced = true;
                m_keysComing = m_keysComing || QApplication::activeWindow() == widget;
            }
            return false;
        }
        if (type == QEvent::Show) {
            if (!event->spontaneous() && m_displaced && m_keysComing && !anyAlertShown())
                TWFocusOnClick::takeFocus(widget);
            return false;
        }
        QWidget *window = widget->window();
        if (!TWAlertFocusReturn::isWorkWindow(window) || isAlert(window))
            return false;
        if (type == QEvent::WindowActivate) {
            if (widget == window && window == m_holder)
                m_keysComing = false;
            else if (widget == window && !(m_displaced && holder()))
                take(window);
        } else if (event->spontaneous()) {
            take(window);
        }
        return false;
    }

private:
    void take(QWidget *window)
    {
        m_holder = window;
        m_displaced = false;
        m_keysComing = false;
    }

    QPointer<QWidget> m_holder;
    bool m_displaced = false;
    bool m_keysComing = false;
};

QPointer<KeysHolder> &keysHolder()
{
    static QPointer<KeysHolder> holder;
    return holder;
}

class FocusReturn : public QObject {
public:
    FocusReturn(QWidget *alert, std::function<bool()> answered)
        : QObject(alert)
        , m_alert(alert)
        , m_answered(std::move(answered))
    {
        alert->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_alert || m_alert == nullptr || event->spontaneous())
            return false;
        if (event->type() == QEvent::Show) {
            // Taken before the alert is activated: the window the instructor works in (else the one that has
            // the keys now), and the widget of it that has them.
            QWidget *held = keysHolder() ? keysHolder()->holder() : nullptr;
            QWidget *active = QApplication::activeWindow();
            m_before = held != nullptr && held != m_alert ? held : active != m_alert ? active : nullptr;
            m_beforeFocus = m_before ? m_before->focusWidget() : nullptr;
            m_opener = TWWindowPlacement::openerOf(m_alert);
        } else if (event->type() == QEvent::Hide) {
            const bool hadKeys = QApplication::activeWindow() == m_alert;
            if (hadKeys || (m_answered && m_answered()))
                giveKeysBack();
        }
        return false;
    }

private:
    void giveKeysBack()
    {
        QWidget *target = TWAlertFocusReturn::returnTarget(m_alert, m_before, m_opener);
        // The widget that had them, where it still takes them; the window passes them on once it is active.
        if (target != nullptr && target == m_before && m_beforeFocus && m_beforeFocus->window() == target
            && m_beforeFocus->isVisible() && m_beforeFocus->isEnabled())
            m_beforeFocus->setFocus(Qt::OtherFocusReason);
        if (keysHolder())
            keysHolder()->keysGoTo(target);
        TWFocusOnClick::takeFocus(target);
    }

    QPointer<QWidget> m_alert;
    std::function<bool()> m_answered;
    QPointer<QWidget> m_before;
    QPointer<QWidget> m_beforeFocus;
    QPointer<QWidget> m_opener;
};

} // namespace

void TWAlertFocusReturn::watch(QWidget *alert, std::function<bool()> answered)
{
    trackKeys();
    if (alert == nullptr)
        return;
    alert->setProperty(kAlertProperty, true);
    new FocusReturn(alert, std::move(answered));
}

void TWAlertFocusReturn::trackKeys()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (keysHolder() || application == nullptr)
        return;
    // Gone with the application, and out of its filters with it.
    keysHolder() = new KeysHolder(application);
    application->installEventFilter(keysHolder());
}

QWidget *TWAlertFocusReturn::returnTarget(const QWidget *alert, QWidget *before, QWidget *opener)
{
    for (QWidget *candidate : { before, opener,
             alert != nullptr && alert->parentWidget() != nullptr ? alert->parentWidget()->window() : nullptr,
             TWWindowPlacement::openerOf(alert) }) {
        if (canTakeKeys(candidate, alert))
            return candidate;
    }
    // The window that asked went while the alert was up (a session that ended, a form that closed).
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (canTakeKeys(window, alert))
            return window;
    }
    return nullptr;
}

bool TWAlertFocusReturn::isWorkWindow(const QWidget *window)
{
    if (window == nullptr || !window->isWindow())
        return false;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}
