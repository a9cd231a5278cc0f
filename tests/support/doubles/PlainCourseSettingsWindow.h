#pragma once
// A live session's course settings window as the session's own tests open it: a plain window named
// "CourseSettingsWindow" that goes away when closed and saves nothing.

#include "live/SessionCourseSettingsWindow.h"

#include <QPointer>
#include <QWidget>

class PlainCourseSettingsWindow : public SessionCourseSettingsWindow {
public:
    PlainCourseSettingsWindow()
        : m_window(new QWidget)
    {
        m_window->setObjectName(QStringLiteral("CourseSettingsWindow"));
        m_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    ~PlainCourseSettingsWindow() override { delete m_window.data(); }
    QWidget *window() const override { return m_window; }
    void setCourseWasEditedHandler(std::function<void(const JsonDictPtr &)>) override { }

    static SessionCourseSettingsWindowFactory factory()
    {
        return [](const JsonDictPtr &) -> std::unique_ptr<SessionCourseSettingsWindow> {
            return std::make_unique<PlainCourseSettingsWindow>();
        };
    }

private:
    QPointer<QWidget> m_window;
};
