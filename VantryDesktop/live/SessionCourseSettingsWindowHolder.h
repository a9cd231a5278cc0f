#pragma once
// How a live session's toolbar holds the course settings window it opened: one at a time, made by the
// factory the toolbar was handed, watched until it closes, and kept after its close until that close has
// returned (the window goes away inside its own close), or until the toolbar goes first.

#include "live/SessionCourseSettingsWindow.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

class SessionCourseSettingsWindowHolder : public QObject {
    Q_OBJECT
public:
    explicit SessionCourseSettingsWindowHolder(QObject *parent = nullptr);
    ~SessionCourseSettingsWindowHolder() override;

    void setFactory(SessionCourseSettingsWindowFactory factory) { m_factory = std::move(factory); }
    // A factory is set and no window is open.
    bool canOpen() const { return m_factory && !m_window; }
    // The open window's controller; null when none is open (a closed one no longer counts).
    SessionCourseSettingsWindow *current() const { return m_window.get(); }

    // Makes the window for the course, not shown yet, and returns it; null (and nothing held) when the
    // factory made none. edited runs with each saved course; closed once, as the window closes.
    QWidget *open(const JsonDictPtr &course, std::function<void(const JsonDictPtr &)> edited,
        std::function<void()> closed);
    // Lets the open window go at once, without its close being told (the session is gone).
    void drop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SessionCourseSettingsWindowFactory m_factory;
    std::unique_ptr<SessionCourseSettingsWindow> m_window;
    std::function<void()> m_closed;
    std::vector<std::unique_ptr<SessionCourseSettingsWindow>> m_closing;
};
