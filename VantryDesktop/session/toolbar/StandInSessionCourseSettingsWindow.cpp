/*
 * Gives a live session a notice window in place of the course settings, wrapped in the interface
 * the toolbar expects and made afresh at each call of the factory, which ignores the course it is
 * given.
 */
#include "session/toolbar/SessionCourseSettingsWindow.h"

#include "widgets/StandInWindow.h"

#include <QPointer>

namespace {

class StandInSessionCourseSettingsWindow : public SessionCourseSettingsWindow {
public:
    StandInSessionCourseSettingsWindow()
        : m_window(new StandInWindow(QStringLiteral("Not built yet"),
            QStringLiteral("The course settings window is not built yet."), QStringLiteral("Close")))
    {
        m_window->setObjectName(QStringLiteral("NotBuiltYetWindow"));
        // Gone once closed; the session lets its handle go when it sees the close.
        m_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Once closed, the window may already have deleted itself; the QPointer is then null, and
    // deleting null does nothing.
    ~StandInSessionCourseSettingsWindow() override { delete m_window.data(); }
    QWidget *window() const override { return m_window; }
    // The handler is dropped, as this window never saves a course.
    void setCourseWasEditedHandler(std::function<void(const JsonDictPtr &)>) override { }

private:
    QPointer<StandInWindow> m_window;
};

} // namespace

SessionCourseSettingsWindowFactory standInSessionCourseSettingsWindowFactory()
{
    return [](const JsonDictPtr &) -> std::unique_ptr<SessionCourseSettingsWindow> {
        return std::make_unique<StandInSessionCourseSettingsWindow>();
    };
}
