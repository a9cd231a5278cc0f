// The live quizzing session's entries in the screenshot gallery: the toolbar expanded before the quiz and
// collapsed while it runs, the start/end quiz window before, during and after the quiz, and the
// confirmation End Quiz asks for.
#include "quizzing/model/TWQuizzingSessionModel.h"
#include "quizzing/toolbar/TWQuizzingSessionWindowController.h"
#include "quizzing/toolbar/TWStartQuizWindowController.h"

#include "frame/TWDependencyResolver.h"
#include "widgets/TWAlertPresenter.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWWindowControllerBase.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"
#include "records/KeloCourse.h"
#include "records/KeloQuizV1.h"
#include "records/ParticipantJoinEvent.h"

namespace {

constexpr int kJoined = 24;
constexpr int kSubmitted = 17;

// Made at the first call and kept until the program ends, so the controllers and models built from
// it can hold a reference to it.
TWDependencyResolver &galleryResolver()
{
    static TWDependencyResolver resolver;
    return resolver;
}

// Builds a new set at each call, with a quiz of ten questions and fixed ids. The course object is
// made from the same dictionary that is passed on, so its name and id agree with it.
QuizzingSessionWindowArguments arguments()
{
    QuizzingSessionWindowArguments made;
    made.quiz = KeloQuizV1::quiz();
    made.quiz->setNumberOfQuestions(10);
    made.courseDictionary
        = JsonDict::create({ { QStringLiteral("id"), QStringLiteral("3f2a1b0c-4d5e-4f60-8a7b-9c0d1e2f3a4b") },
            { QStringLiteral("name"), GalleryText::outside(QStringLiteral("Physics 101")) } });
    made.course = KeloCourse::setupCourseFromDictionary(JsonValue(made.courseDictionary));
    made.sessionId = VantryID::identifierFromString(QStringLiteral("9C0D1E2F-3A4B-4C5D-8E6F-7A8B9C0D1E2F"));
    return made;
}

// Pads the number with zeros to the twelve digits of an id's last group: 7 ends in 000000000007.
// The joins and the submissions both use it, so the first 17 students who joined are the ones who
// submitted.
QString studentId(int i)
{
    return QStringLiteral("4B2A0C11-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

QList<ParticipantJoinEventPtr> joinedClass()
{
    QList<ParticipantJoinEventPtr> joined;
    for (int i = 0; i < kJoined; ++i)
        joined.append(std::make_shared<ParticipantJoinEvent>(
            JsonValue(JsonDict::create({ { QStringLiteral("userId"), studentId(i) },
                { QStringLiteral("name"),
                    GalleryText::outside(QStringLiteral("Student %1").arg(i + 1)) } }))));
    return joined;
}

// Feeds the controller through its own join event, as the socket would, and never calls
// initialize(), so no connection is opened and no roster is loaded.
std::unique_ptr<QWidget> toolbar(bool quizRunning)
{
    auto *controller = new TWQuizzingSessionWindowController(arguments(), galleryResolver());
    controller->sessionJoinedEvent(joinedClass());
    if (quizRunning) {
        controller->model()->setIsQuizActive(true);
        if (TWToolbarButtons *quiz = controller->button(QStringLiteral("QuizButton")))
            quiz->setState(1);
        // Collapsing changes the panel's size, so it has to come before the frame below is fixed
        // to that size.
        controller->collapse();
    }
    QWidget *panel = controller->window();
    auto frame = ScreenGallery::framedWithOwner(controller, panel);
    frame->setFixedSize(panel->size());
    return frame;
}

enum class Quiz { Ready, Running, Ended };

// Builds the quiz window on a model of its own without a socket. Ready leaves that model as made,
// Running sets it active with 17 of 24 submitted, and Ended goes through the running state first
// so that it keeps those submissions.
std::unique_ptr<QWidget> startQuizWindow(Quiz quiz)
{
    auto *model = new TWQuizzingSessionModel(arguments().quiz, arguments().course,
        arguments().courseDictionary, nullptr, VantryID(), nullptr, galleryResolver());
    model->setAllParticipantsCount(kJoined);
    auto *controller = new TWStartQuizWindowController(nullptr, model);
    // The controller needs the model in its constructor, so the model is made without a parent and
    // handed over here; it is then deleted with the controller.
    model->setParent(controller);
    if (quiz != Quiz::Ready) {
        model->setIsQuizActive(true);
        model->setIsEndQuizButtonEnabled(true);
        model->setIsActiveSubmittedParticipantsLabelsHidden(false);
        model->setIsCompletedSubmittedParticipantsLabelsHidden(true);
        for (int i = 0; i < kSubmitted; ++i)
            model->addSubmittedParticipant(studentId(i));
    }
    // Start is disabled as well as the quiz marked complete, since the finished quiz is not
    // offered again.
    if (quiz == Quiz::Ended) {
        model->setIsQuizActive(false);
        model->setIsStartQuizButtonEnabled(false);
        model->setIsQuizComplete(true);
    }
    QWidget *window = controller->window();
    auto frame = ScreenGallery::framedWithOwner(controller, window);
    frame->setFixedSize(window->size());
    return frame;
}

// The caller owns the returned window, while the released controller is deleted once that window
// is destroyed. The two empty functions stand for the answers, which lead nowhere in the gallery.
std::unique_ptr<QWidget> endQuizConfirmation()
{
    TWAlertWindowController *controller = TWStartQuizWindowController::showEndConfirmation(
        TWStartQuizWindowController::confirmationMessage(
            QString::fromLatin1(kQuizzesCannotBeRestartedMessage), kJoined, kSubmitted),
        nullptr, [] {}, [] {}).release();
    QWidget *window = controller->window();
    QObject::connect(window, &QObject::destroyed, controller, &QObject::deleteLater);
    return std::unique_ptr<QWidget>(window);
}

// The toolbar's close button: its confirmation while the quiz runs and after it, and the question a refused
// end request asks.
std::unique_ptr<QWidget> endSessionConfirmation(bool quizRunning)
{
    auto *controller = new TWQuizzingSessionWindowController(arguments(), galleryResolver());
    controller->sessionJoinedEvent(joinedClass());
    for (int i = 0; i < kSubmitted; ++i)
        controller->model()->addSubmittedParticipant(studentId(i));
    // Set before closeButton(), which picks its message by this flag: with the quiz running it
    // tells of the 24 participants and 17 submissions, otherwise it asks the plain question.
    controller->model()->setIsQuizActive(quizRunning);
    controller->closeButton();
    QWidget *window = controller->alertWindowController()->window();
    // The alert belongs to the toolbar's controller, so that controller must live as long as the
    // window shown and goes after it.
    QObject::connect(window, &QObject::destroyed, controller, &QObject::deleteLater);
    return std::unique_ptr<QWidget>(window);
}

// Shows the alert built by the controller's static method without making a session; the answer is
// ignored.
std::unique_ptr<QWidget> endSessionFailure()
{
    auto controller = TWAlertPresenter::alertWindowFor(
        TWQuizzingSessionWindowController::endSessionFailureAlert(), [](int) {});
    QWidget *window = controller->window();
    QObject::connect(window, &QObject::destroyed, controller.release(), &QObject::deleteLater);
    return std::unique_ptr<QWidget>(window);
}

// These objects register their screens while the program's static objects are constructed. The
// lambdas put off making widgets until they are called, because a QWidget needs the application
// object to exist first.
const ScreenGallery::Registration endSessionRunning(QStringLiteral("TWQuizzingSessionWindow"),
    QStringLiteral("end-session-quiz-running"), [] { return endSessionConfirmation(true); });
const ScreenGallery::Registration endSessionNoQuiz(QStringLiteral("TWQuizzingSessionWindow"),
    QStringLiteral("end-session-no-quiz"), [] { return endSessionConfirmation(false); });
const ScreenGallery::Registration endSessionRefused(QStringLiteral("TWQuizzingSessionWindow"),
    QStringLiteral("end-session-refused"), [] { return endSessionFailure(); });

const ScreenGallery::Registration toolbarReady(QStringLiteral("TWQuizzingSessionWindow"),
    QStringLiteral("expanded-class-joined"), [] { return toolbar(false); });
const ScreenGallery::Registration toolbarRunning(QStringLiteral("TWQuizzingSessionWindow"),
    QStringLiteral("collapsed-quiz-running"), [] { return toolbar(true); });
const ScreenGallery::Registration startReady(QStringLiteral("TWStartQuizWindow"), QStringLiteral("ready"),
    [] { return startQuizWindow(Quiz::Ready); });
const ScreenGallery::Registration startRunning(QStringLiteral("TWStartQuizWindow"), QStringLiteral("running"),
    [] { return startQuizWindow(Quiz::Running); });
const ScreenGallery::Registration startEnded(QStringLiteral("TWStartQuizWindow"), QStringLiteral("ended"),
    [] { return startQuizWindow(Quiz::Ended); });
const ScreenGallery::Registration endConfirmation(QStringLiteral("TWStartQuizWindow"),
    QStringLiteral("end-quiz-confirmation"), [] { return endQuizConfirmation(); });

} // namespace
