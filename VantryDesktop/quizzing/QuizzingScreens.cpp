// The create form's stand-in in the screenshot gallery: as it opens and while it creates the session.
#include "quizzing/StandInCreateQuizzingSessionWindowController.h"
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

const ScreenGallery::Registration createForm(QStringLiteral("StandInCreateQuizzingSessionWindow"),
    QStringLiteral("open"), [] { return createWindow(false); });
const ScreenGallery::Registration createBusy(QStringLiteral("StandInCreateQuizzingSessionWindow"),
    QStringLiteral("creating"), [] { return createWindow(true); });

} // namespace
