/*
 * Ties ownership of the settings window to an event filter: open() takes the window and installs
 * the filter, and the window's Close event or drop() ends both, so closed runs at most once per
 * open().
 */
#include "live/SessionCourseSettingsWindowHolder.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

SessionCourseSettingsWindowHolder::SessionCourseSettingsWindowHolder(QObject *parent)
    : QObject(parent)
{
}

SessionCourseSettingsWindowHolder::~SessionCourseSettingsWindowHolder()
{
    drop();
}

QWidget *SessionCourseSettingsWindowHolder::open(
    const JsonDictPtr &course, std::function<void(const JsonDictPtr &)> edited, std::function<void()> closed)
{
    if (!canOpen())
        return nullptr;
    std::unique_ptr<SessionCourseSettingsWindow> made = m_factory(course);
    QWidget *window = made ? made->window() : nullptr;
    if (window == nullptr)
        return nullptr;
    // Taken over only after both null checks, so a failed open() leaves canOpen() true.
    m_window = std::move(made);
    m_closed = std::move(closed);
    m_window->setCourseWasEditedHandler(std::move(edited));
    window->installEventFilter(this);
    return window;
}

void SessionCourseSettingsWindowHolder::drop()
{
    m_closed = nullptr;
    if (m_window && m_window->window())
        m_window->window()->removeEventFilter(this);
    // Controllers already parked in m_closing are not touched here.
    m_window.reset();
}

bool SessionCourseSettingsWindowHolder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && m_window && watched == m_window->window()) {
        watched->removeEventFilter(this);
        // The move empties m_window, which makes canOpen() true before closed runs.
        m_closing.push_back(std::move(m_window));
        // With two closes before the loop turns, the first timer frees both controllers and the
        // second finds none.
        QTimer::singleShot(0, this, [this] { m_closing.clear(); });
        // Told after the window is let go, so that a new one may open from the handler.
        if (std::function<void()> closed = std::exchange(m_closed, nullptr))
            closed();
    }
    return QObject::eventFilter(watched, event);
}
