// The quizzing windows' stand-ins in the screenshot gallery: the create form as it opens and while it
// creates the session, and the running quiz's window, also while it ends the quiz.
#include "quizzing/StandInCreateQuizzingSessionWindowController.h"
#include "quizzing/StandInQuizzingSessionWindowController.h"
#include "widgets/StandInWindow.h"

#include "gallery/ScreenGallery.h"

namespace {

std::unique_ptr<QWidget> createWindow(bool creating)
{
    auto *controller = new StandInCreateQuizzingSessionWindowController;
    controller->updateQuizCount(3);
    controller->updatePointsPerQuestion(2.5);
    controller->blockUI(creating);
    return StandInWindow::framedWithOwner(controller, controller->window());
}

std::unique_ptr<QWidget> quizzingWindow(bool ending)
{
    QuizzingSessionWindowArguments arguments;
    arguments.quiz = KeloQuizV1::quiz();
    arguments.quiz->setName(QStringLiteral("Quiz 4"));
    arguments.sessionId
        = VantryID::identifierFromString(QStringLiteral("9C0D1E2F-3A4B-4C5D-8E6F-7A8B9C0D1E2F"));
    auto *controller = new StandInQuizzingSessionWindowController(arguments, nullptr);
    controller->showEnding(ending);
    return StandInWindow::framedWithOwner(controller, controller->window());
}

const ScreenGallery::Registration createForm(QStringLiteral("StandInCreateQuizzingSessionWindow"),
    QStringLiteral("open"), [] { return createWindow(false); });
const ScreenGallery::Registration createBusy(QStringLiteral("StandInCreateQuizzingSessionWindow"),
    QStringLiteral("creating"), [] { return createWindow(true); });
const ScreenGallery::Registration quizRunning(QStringLiteral("StandInQuizzingSessionWindow"),
    QStringLiteral("running"), [] { return quizzingWindow(false); });
const ScreenGallery::Registration quizEnding(QStringLiteral("StandInQuizzingSessionWindow"),
    QStringLiteral("ending"), [] { return quizzingWindow(true); });

} // namespace
