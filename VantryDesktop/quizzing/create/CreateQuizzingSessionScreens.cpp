// The create-quizzing-session form in the screenshot gallery: as it opens, with each of its errors, with the
// clicker warning over it, and blocked while the session is created.
#include "quizzing/create/TWCreateQuizzingSessionWindowController.h"

#include "quizzing/QuizzingGalleryAlerts.h"

#include "gallery/ScreenGallery.h"

namespace {

// Pairs the finished frame with a plain pointer to its controller, so a caller can still change
// the form's state before handing the frame out.
struct Form {
    TWCreateQuizzingSessionWindowController *controller;
    std::unique_ptr<QWidget> frame;
};

Form form(const QString &name, const QString &questions, double points)
{
    auto *controller = new TWCreateQuizzingSessionWindowController;
    controller->updateQuizCount(4);
    controller->updatePointsPerQuestion(points);
    controller->model()->setNumberOfQuestionsString(questions);
    // A null name keeps the one already in the model, while a blank one such as three spaces is
    // not null and replaces it.
    if (!name.isNull())
        controller->model()->setQuizName(name);
    QWidget *window = controller->window();
    auto frame = ScreenGallery::framedWithOwner(controller, window);
    frame->setFixedSize(window->size());
    return { controller, std::move(frame) };
}

std::unique_ptr<QWidget> opened()
{
    return form(QString(), QString(), 1.0).frame;
}

std::unique_ptr<QWidget> failed(const QString &name, const QString &questions, double points)
{
    Form made = form(name, questions, points);
    made.controller->model()->validate();
    // A member of a local is not moved implicitly, and a unique_ptr cannot be copied, so the move
    // has to be written out.
    return std::move(made.frame);
}

std::unique_ptr<QWidget> clickerWarning()
{
    // The count is given twice, as the form's text and as the alert's number; keep the two equal.
    return QuizzingGallery::withAlertBelow(form(QString(), QStringLiteral("120"), 1.0).frame,
        TWCreateQuizzingSessionWindowController::quizLengthAlert(120));
}

std::unique_ptr<QWidget> busy()
{
    Form made = form(QString(), QStringLiteral("25"), 2.0);
    made.controller->blockUI(true);
    return std::move(made.frame);
}

// Must stay above the registrations: constants in one source file are initialised from top to
// bottom, and each registration reads it.
const QString kName = QStringLiteral("TWCreateQuizzingSessionWindow");

const ScreenGallery::Registration createEmpty(kName, QStringLiteral("opened"), [] { return opened(); });
const ScreenGallery::Registration createNoName(kName, QStringLiteral("error-name"),
    [] { return failed(QStringLiteral("   "), QStringLiteral("10"), 1.0); });
// 0.5 points would fail too, but validate() stops at the empty number, which reads as 0.
const ScreenGallery::Registration createNoNumber(
    kName, QStringLiteral("error-number"), [] { return failed(QString(), QString(), 0.5); });
// 10 questions pass, so the check reaches the points, where 0.5 is below 1.0.
const ScreenGallery::Registration createLowPoints(
    kName, QStringLiteral("error-points"), [] { return failed(QString(), QStringLiteral("10"), 0.5); });
const ScreenGallery::Registration createClickerWarning(
    kName, QStringLiteral("clicker-warning-120"), [] { return clickerWarning(); });
const ScreenGallery::Registration createBusy(kName, QStringLiteral("creating"), [] { return busy(); });

} // namespace
