// The quiz settings sheet in the screenshot gallery: for a live session and a past one, with an error, and
// while it saves; and the question Save asks before fewer questions erase grades.
#include "quizzing/model/TWQuizzingSessionModel.h"
#include "quizzing/settings/TWQuizzingSessionSettingsWindowController.h"

#include "quizzing/QuizzingGalleryAlerts.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"

#include "records/KeloCourse.h"
#include "records/KeloQuizV1.h"

namespace {

// The values other than Live each turn on their own branch in sheet(), so Live is the form just as
// the controller opens it.
enum class Sheet { Live, Past, Error, Saving, DecreaseQuestion };

// Twelve questions at 2 points pass every check in validate(), so a state shows an error only if
// it breaks a value itself.
KeloQuizV1Ptr quiz()
{
    KeloQuizV1Ptr made = KeloQuizV1::quiz();
    made->setName(GalleryText::outside(QStringLiteral("Quiz 5 - 3/03/2025")));
    made->setNumberOfQuestions(12);
    made->setPointsPerQuestion(JsonValue(2.0));
    return made;
}

// The live model is handed the sample quiz, while the past one brings its own quiz object, so the
// sample values are copied into that. The returned model has no parent yet; sheet() gives it one.
TWQuizzingSessionModel *model(bool past)
{
    // The result is dereferenced unchecked, so the literal has to stay a well-formed identifier.
    const VantryID session
        = *VantryID::identifierFromString(QStringLiteral("9C0D1E2F-3A4B-4C5D-8E6F-7A8B9C0D1E2F"));
    if (!past)
        return new TWQuizzingSessionModel(
            quiz(), KeloCourse::course(), nullptr, nullptr, session, nullptr, ScreenGallery::resolver());
    auto *made = new TWQuizzingSessionModel(session, KeloCourse::course(), ScreenGallery::resolver());
    const KeloQuizV1Ptr loaded = made->quiz();
    const KeloQuizV1Ptr shown = quiz();
    loaded->setName(shown->name());
    loaded->setNumberOfQuestions(shown->numberOfQuestions());
    loaded->setPointsPerQuestion(shown->pointsPerQuestion());
    return made;
}

std::unique_ptr<QWidget> sheet(Sheet state)
{
    TWQuizzingSessionModel *sessionModel = model(state == Sheet::Past);
    auto *controller = new TWQuizzingSessionSettingsWindowController(sessionModel);
    // The controller is built on the model first and then becomes its parent, so the model lives
    // as long as the controller does.
    sessionModel->setParent(controller);
    TWQuizzingSessionSettingsViewModel *viewModel = controller->viewModel();
    // With 0.5 points the name and the 12 questions still pass, so validate() gets to its last
    // check and marks the points field.
    if (state == Sheet::Error) {
        viewModel->setPointsPerQuestion(0.5);
        viewModel->validate();
    }
    // Only the flag is raised and no request is sent, so nothing ends the saving state.
    if (state == Sheet::Saving)
        viewModel->setIsQuizUpdateRequestInProgress(true);
    // This changes the edited count to 8 and leaves the quiz at 12, the kind of drop that makes
    // Save ask.
    if (state == Sheet::DecreaseQuestion)
        viewModel->setNumberOfQuestions(8);
    QWidget *window = controller->window();
    auto frame = ScreenGallery::framedWithOwner(controller, window);
    frame->setFixedSize(window->size());
    if (state == Sheet::DecreaseQuestion)
        return QuizzingGallery::withAlertBelow(
            std::move(frame), TWQuizzingSessionSettingsWindowController::decreaseQuestionsAlert());
    return frame;
}

const QString kName = QStringLiteral("TWQuizzingSessionSettingsWindow");

// Objects at namespace scope are built at start-up, before widgets can be created, so each
// registration holds a lambda that builds its sheet when called.
const ScreenGallery::Registration sheetLive(kName, QStringLiteral("live"), [] { return sheet(Sheet::Live); });
const ScreenGallery::Registration sheetPast(kName, QStringLiteral("past"), [] { return sheet(Sheet::Past); });
const ScreenGallery::Registration sheetError(
    kName, QStringLiteral("error-points"), [] { return sheet(Sheet::Error); });
const ScreenGallery::Registration sheetSaving(
    kName, QStringLiteral("saving"), [] { return sheet(Sheet::Saving); });
const ScreenGallery::Registration sheetDecrease(
    kName, QStringLiteral("decrease-questions-question"), [] { return sheet(Sheet::DecreaseQuestion); });

} // namespace
