// The quiz settings sheet's stand-in: a window saying the sheet is not built yet, closing like the sheet.
#include "quizzing/answers/TWQuizzingAnswersAndResultsWindowController.h"

#include "widgets/StandInWindow.h"

#include <QEvent>

namespace {

class NotBuiltQuizSettingsWindow : public QObject, public QuizSettingsWindow {
public:
    NotBuiltQuizSettingsWindow()
    {
        StandInWindow::showNotBuiltYet(m_window, QStringLiteral("The quiz settings"));
        // This object is not the window, so it learns of the close by filtering the window's
        // events.
        if (m_window)
            m_window->installEventFilter(this);
    }
    ~NotBuiltQuizSettingsWindow() override
    {
        // Dropped before the window is deleted, so taking the window down is not reported as a
        // close. Deleting a null pointer does nothing.
        m_handler = nullptr;
        delete m_window.data();
    }
    QWidget *window() const override { return m_window; }
    void setWindowWillCloseHandler(std::function<void()> handler) override { m_handler = std::move(handler); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The member is emptied before the call, so a second close event, even one arriving during
        // the handler, reports nothing.
        if (event->type() == QEvent::Close && watched == m_window && m_handler)
            std::exchange(m_handler, nullptr)();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<StandInWindow> m_window;
    std::function<void()> m_handler;
};

} // namespace

QuizSettingsWindowFactory quizSettingsWindowNotBuilt()
{
    // The session model is ignored, and each call makes a new window object.
    return [](TWQuizzingSessionModel *) -> std::unique_ptr<QuizSettingsWindow> {
        return std::make_unique<NotBuiltQuizSettingsWindow>();
    };
}
