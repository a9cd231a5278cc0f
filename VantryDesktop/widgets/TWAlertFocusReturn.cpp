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
            // Taken before the alert is activated: the window that has the keys now.
            m_before = QApplication::activeWindow() != m_alert ? QApplication::activeWindow() : nullptr;
            m_opener = TWWindowPlacement::openerOf(m_alert);
        } else if (event->type() == QEvent::Hide) {
            const bool hadKeys = QApplication::activeWindow() == m_alert;
            if (hadKeys || (m_answered && m_answered()))
                TWFocusOnClick::takeFocus(TWAlertFocusReturn::returnTarget(m_alert, m_before, m_opener));
        }
        return false;
    }

private:
    QPointer<QWidget> m_alert;
    std::function<bool()> m_answered;
    QPointer<QWidget> m_before;
    QPointer<QWidget> m_opener;
};

} // namespace

void TWAlertFocusReturn::watch(QWidget *alert, std::function<bool()> answered)
{
    if (alert != nullptr)
        new FocusReturn(alert, std::move(answered));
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
