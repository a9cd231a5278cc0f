/*
 * Shows a window for a running quiz and carries out its end on the service. initialize reports the
 * session as started without opening a socket. End Quiz then runs two requests in order: endQuiz
 * ends the quiz, and only its success leads to endSession, which closes the window. The service
 * and the session id are fixed at construction, and either may be missing, which endQuiz checks
 * for both steps.
 */
#include "quizzing/StandInQuizzingSessionWindowController.h"

#include "frame/TWDependencyResolver.h"
#include "quizzing/QuizzingLog.h"
#include "widgets/StandInWindow.h"
#include "widgets/TWWindowControllerBase.h"

#include "service/FacilitatorCredentialedRestApi.h"

#include "alerts/AlertPresenter.h"
#include "dispatch/MainQueue.h"
#include "notifications/NotificationCenter.h"

#include <QPushButton>

namespace {

// A missing quiz gives an empty name and a missing session the word "none".
QString standInText(const QuizzingSessionWindowArguments &arguments)
{
    const QString quiz = arguments.quiz != nullptr ? arguments.quiz->name() : QString();
    const QString session = arguments.sessionId ? arguments.sessionId->description() : QStringLiteral("none");
    // Both texts go into one arg call, which fills the places in a single pass. With two chained
    // calls, a quiz named "Unit %2" would have its own %2 replaced by the session.
    return QStringLiteral(
        "Stand-in for the quizzing session window of \"%1\" (session %2). The quiz runs until "
        "you end it: End Quiz ends the quiz and the session on the service, and the dashboard "
        "comes back then.")
        .arg(quiz, session);
}

} // namespace

StandInQuizzingSessionWindowController::StandInQuizzingSessionWindowController(
    const QuizzingSessionWindowArguments &arguments, std::shared_ptr<FacilitatorCredentialedRestApi> api)
    : m_api(std::move(api))
    , m_sessionId(arguments.sessionId)
{
    m_window = new StandInWindow(
        QStringLiteral("Quizzing Session"), standInText(arguments), QStringLiteral("End Quiz"));
    m_window->setObjectName(QStringLiteral("StandInQuizzingSessionWindow"));
    // The real window is a panel whose only way out is its end of the session; a title bar's close would
    // leave the quiz running on the service.
    m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Found by the object name StandInWindow gives its button; the label passed above does not
    // change that name.
    m_endQuizButton = m_window->findChild<QPushButton *>(QStringLiteral("closeButton"));
    if (m_endQuizButton != nullptr) {
        // Ending closes the window once the service has ended the session, not at the click.
        m_endQuizButton->disconnect(m_window);
        // Connected after the disconnect above, which removes the button's connections to the
        // window only.
        connect(
            m_endQuizButton, &QPushButton::clicked, this, &StandInQuizzingSessionWindowController::endQuiz);
    }
}

StandInQuizzingSessionWindowController::~StandInQuizzingSessionWindowController()
{
    // The QPointer is null if the window was destroyed earlier, and deleting null does nothing.
    delete m_window.data();
}

QuizzingSessionWindowFactory StandInQuizzingSessionWindowController::factory()
{
    // The service is fetched from the resolver when a window is made, not when the factory is, so
    // each window gets the one current at that time.
    return [](const QuizzingSessionWindowArguments &arguments,
               TWDependencyResolver &resolver) -> std::unique_ptr<QuizzingSessionWindow> {
        return std::make_unique<StandInQuizzingSessionWindowController>(
            arguments, resolver.getFacilitatorCredentialedRestApiService());
    };
}

QWidget *StandInQuizzingSessionWindowController::window() const
{
    return m_window;
}

void StandInQuizzingSessionWindowController::initialize()
{
    qCInfo(lcKeloQuizzing, "The stand-in quizzing window counts its session as started");
    // Posting is deferred so that initialize returns to its caller before observers hear that the
    // session started.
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
    // The attendees window is only lent, so the pointer is dropped and the window is not deleted.
    m_attendeesWindow = nullptr;
    // The window goes with the controller; hide it now, as the real one drops its windows here.
    if (m_window != nullptr)
        m_window->hide();
}

void StandInQuizzingSessionWindowController::showEnding(bool ending)
{
    if (m_endQuizButton == nullptr)
        return;
    // The disabled state is also what endQuiz tests to see that an ending is already under way.
    m_endQuizButton->setEnabled(!ending);
    m_endQuizButton->setText(ending ? QStringLiteral("Ending…") : QStringLiteral("End Quiz"));
}

void StandInQuizzingSessionWindowController::endQuiz()
{
    // A disabled button gives no clicks, but endQuiz is public; this stops a direct call from
    // sending a second request.
    if (m_endQuizButton != nullptr && !m_endQuizButton->isEnabled())
        return;
    // Returns before the button changes, so it stays usable. endSession uses the service and the
    // id without checking them again and relies on this test.
    if (!m_api || !m_sessionId) {
        qCWarning(lcKeloQuizzing, "The quiz cannot be ended: %s",
            m_api ? "the window has no session" : "no service is signed in");
        TWWindowControllerBase::showErrorWithMessage(QString::fromLatin1(kCouldNotEndQuizMessage));
        return;
    }
    showEnding(true);
    m_api->endQuizWithSessionId(
        *m_sessionId, MainQueue::bound(this, [this](const RestResult &, const VantryError &error) {
            if (error) {
                qCWarning(
                    lcKeloQuizzing, "The quiz was not ended: %s", qPrintable(error.localizedDescription()));
                // The session request has not been sent yet, so the button comes back and the
                // instructor can start over.
                showEnding(false);
                TWWindowControllerBase::showErrorWithMessage(QString::fromLatin1(kCouldNotEndQuizMessage));
                return;
            }
            // The quiz has ended by now. The button stays disabled from here on, and a later
            // failure repeats the session step alone.
            endSession();
        }));
}

// Call only after the quiz has ended. A failure asks the instructor whether to try again, for as
// many rounds as they choose; success or a refusal closes the window.
void StandInQuizzingSessionWindowController::endSession()
{
    m_api->endSessionWithSessionId(
        *m_sessionId, MainQueue::bound(this, [this](const RestResult &, const VantryError &error) {
            if (error) {
                qCWarning(lcKeloQuizzing, "The session was not ended: %s",
                    qPrintable(error.localizedDescription()));
                Alert alert;
                alert.messageText = QString::fromLatin1(kQuizzingTroubleClosingSessionMessage);
                alert.informativeText = QString::fromLatin1(kQuizzingTroubleClosingSessionInformative);
                // The order matters: the answer is compared by position below, so Try Again must
                // stay first, at 0.
                alert.buttons = { QString::fromLatin1(kQuizzingTryAgainButton),
                    QString::fromLatin1(kQuizzingNoButton) };
                alert.windowLevel = kStatusWindowLevel;
                // With Try Again (0) a new request goes out and the return keeps the window open
                // for its answer. With No (1) control falls through to the close.
                if (AlertPresenter::current().runModal(alert) == 0) {
                    endSession();
                    return;
                }
            }
            // Ended, or left open at the instructor's word: the session's window goes, the dashboard comes.
            if (m_window != nullptr)
                m_window->close();
        }));
}
