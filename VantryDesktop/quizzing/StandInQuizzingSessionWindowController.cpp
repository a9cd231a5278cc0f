#include "quizzing/StandInQuizzingSessionWindowController.h"

#include "quizzing/QuizzingLog.h"
#include "widgets/StandInWindow.h"

#include "dispatch/MainQueue.h"
#include "notifications/NotificationCenter.h"

StandInQuizzingSessionWindowController::StandInQuizzingSessionWindowController(
    const QuizzingSessionWindowArguments &arguments)
{
    const QString quiz = arguments.quiz != nullptr ? arguments.quiz->name() : QString();
    const QString session = arguments.sessionId ? arguments.sessionId->description() : QStringLiteral("none");
    m_window = new StandInWindow(QStringLiteral("Quizzing Session"),
        QStringLiteral("Stand-in for the quizzing session window of \"%1\" (session %2). The quiz runs until "
                       "you end it; the dashboard comes back then.")
            .arg(quiz, session),
        QStringLiteral("End Quiz"));
    m_window->setObjectName(QStringLiteral("StandInQuizzingSessionWindow"));
}

StandInQuizzingSessionWindowController::~StandInQuizzingSessionWindowController()
{
    delete m_window.data();
}

QuizzingSessionWindowFactory StandInQuizzingSessionWindowController::factory()
{
    return [](const QuizzingSessionWindowArguments &arguments,
               TWDependencyResolver &) -> std::unique_ptr<QuizzingSessionWindow> {
        return std::make_unique<StandInQuizzingSessionWindowController>(arguments);
    };
}

QWidget *StandInQuizzingSessionWindowController::window() const
{
    return m_window;
}

void StandInQuizzingSessionWindowController::initialize()
{
    qCInfo(lcKeloQuizzing, "The stand-in quizzing window counts its session as started");
    MainQueue::async(this, [this] {
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kQuizzingSessionStartedNotification), this);
    });
}

void StandInQuizzingSessionWindowController::updateAttendeesWindowController(AttendeesWindow *attendeesWindow)
{
    m_attendeesWindow = attendeesWindow;
}

void StandInQuizzingSessionWindowController::updateIsQuizzingSessionWindowVisible(bool visible)
{
    if (m_window != nullptr)
        m_window->setVisible(visible);
}

void StandInQuizzingSessionWindowController::cleanup()
{
    m_attendeesWindow = nullptr;
    // The window goes with the controller; hide it now, as the real one drops its windows here.
    if (m_window != nullptr)
        m_window->hide();
}
