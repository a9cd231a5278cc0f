// The answers-and-results window's entries in the screenshot gallery: a live quiz with answers coming in,
// a graded question, the feedback counter near the limit, the question list shut, the session-end alert
// showing (list, graph and points inert), a past quiz opened from the history (and one without questions),
// and the question asked when its window closes with feedback unsaved.
#include "quizzing/QuizzingGalleryAlerts.h"
#include "quizzing/answers/TWFeedbackTextView.h"
#include "quizzing/answers/TWQuizzingAnswersAndResultsWindowController.h"
#include "quizzing/model/TWQuizzingSessionModel.h"
#include "results/graph/TWGraphView.h"

#include "frame/TWDependencyResolver.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"
#include "records/KeloCourse.h"
#include "records/KeloQuestionFields.h"
#include "records/KeloQuestionListV5.h"
#include "records/KeloSessionInfoV2.h"
#include "records/KeloSessionV2.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// One resolver serves every entry. As a local static it is built at the first call, not during
// static initialisation when the registrations below are constructed, and it lives until the
// program exits.
TWDependencyResolver &galleryResolver()
{
    static TWDependencyResolver resolver;
    return resolver;
}

// Builds a session with questions numbered from 1 to count. A count of 0 gives a session with an
// empty question list, not a null one, which the past quiz without questions uses.
KeloSessionInfoV2Ptr sessionInfo(int count)
{
    std::vector<KeloQuestionV5Ptr> questions;
    for (int n = 1; n <= count; ++n) {
        KeloQuestionV5Ptr q = KeloQuestionV5::question();
        // The number is padded to twelve digits, so question 7 ends in 000000000007. Identifiers
        // are unique within the list and the same at each run.
        q->setIdentifier(
            VantryID::identifierFromString(u"30000000-0000-4000-8000-%1"_s.arg(n, 12, 10, QLatin1Char('0'))));
        q->setQuestionNumber(uint64_t(n));
        // With 12 questions, number 4 gets type 2, number 7 is a short answer and the other ten
        // are multiple choice.
        q->setQuestionType(n == 4 ? 2 : n == 7 ? kQuestionTypeShort : kQuestionTypeMulti);
        // Questions 1 to 3 have "b" as their correct answer; the rest carry an empty list, so the
        // pictures cover both cases.
        q->setCorrectAnswerData(n <= 3 ? JsonList::create({ JsonValue(u"b"_s) }) : JsonList::create());
        questions.push_back(q);
    }
    KeloSessionV2Ptr session = KeloSessionV2::session();
    session->setSessionName(GalleryText::outside(u"Quiz 3 - 12/11/2026"_s));
    session->setQuestionCount(uint64_t(questions.size()));
    session->setDefaultPointsPerQuestion(2.0);
    KeloQuestionListV5Ptr list = KeloQuestionListV5::questionList();
    list->setQuestions(questions);
    KeloSessionInfoV2Ptr info = KeloSessionInfoV2::sessionInfo();
    info->setSession(session);
    info->setQuestionList(list);
    return info;
}

// Needs the session info set first, since it walks the model's sorted questions.
void fillAnswers(TWQuizzingSessionModel *model)
{
    // One row per question, one column per label from a to e. The first row is 24 answers, 14 of
    // them for b; in the second, c leads b by 11 to 9.
    const qint64 counts[][5] = { { 3, 14, 2, 1, 4 }, { 0, 9, 11, 2, 0 }, { 6, 6, 5, 4, 3 } };
    // Stops at the shorter of the table and the question list, so an empty quiz is left untouched.
    for (std::size_t i = 0; i < 3 && i < model->sortedQuestions().size(); ++i) {
        auto answers = JsonDict::create();
        const QStringList labels { u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s };
        for (int j = 0; j < 5; ++j)
            answers->insert(labels[j], counts[i][j]);
        const QuestionAnswerAdapterPtr adapter = model->adapterForQuestion(model->sortedQuestions()[i]);
        adapter->setAnswers(answers);
        // b earns 2.0, the session's default points per question, and c a partial 0.5. Scores are
        // set before normalizeScores is called.
        adapter->setScores(JsonDict::create({ { u"b"_s, 2.0 }, { u"c"_s, 0.5 } }));
        adapter->normalizeScores();
    }
}

// A new state counts as a live quiz unless it is added to isPast in answersWindow.
enum class State { Live, Graded, Counter, PanelShut, SessionEndAlert, Past, PastEmpty, UnsavedFeedback };

// Sets up one state in a fixed order: the model with its questions and answers, then the
// controller made from it, then the changes that need a controller, and last the graph and the
// frame.
std::unique_ptr<QWidget> answersWindow(State state)
{
    const KeloCoursePtr course = KeloCourse::course();
    const bool isPast = state == State::Past || state == State::PastEmpty || state == State::UnsavedFeedback;
    TWQuizzingSessionModel *model = isPast
        ? new TWQuizzingSessionModel(VantryID::randomVantryID(), course, galleryResolver())
        : new TWQuizzingSessionModel(
            KeloQuizV1::quiz(), course, JsonDict::create(), nullptr, VantryID(), nullptr, galleryResolver());
    model->setSessionInfo(sessionInfo(state == State::PastEmpty ? 0 : 12));
    fillAnswers(model);
    if (isPast) {
        model->setIsOpenedFromSessionHistory(true);
        model->setAnswerAndResultsWindowTitle(GalleryText::outside(u"Quiz 3 - 12/11/2026"_s));
    } else {
        model->setIsQuizActive(true);
    }
    auto *controller = new TWQuizzingAnswersAndResultsWindowController(model, {});
    // The model has no parent until here. As a child of the controller it is deleted with it,
    // after the controller's own destructor has run.
    model->setParent(controller);
    // The past quiz without questions is left out because it has no question to pick.
    if (state == State::Graded || (isPast && state != State::PastEmpty))
        controller->tableView(controller->tableView(), 1);
    // The text is 35 + 940 + 17 = 992 characters long; keep the sum when changing the words, or
    // the counter in the picture changes.
    if (state == State::Counter)
        controller->feedbackTextView()->setPlainText(
            u"Remember that a force is a vector: "_s + QString(940, u'x') + u" (see chapter 4)."_s);
    if (state == State::PanelShut)
        controller->slidePanelButton();
    // Set on the model once the controller exists, so the window shows how it follows a change of
    // the model.
    if (state == State::SessionEndAlert)
        model->setIsSessionEndAlertHidden(false);
    controller->graphShouldUpdate();
    // Finishes the graph's animation at once, so the picture does not depend on when it is taken.
    controller->graphView()->flushAnimation();
    QWidget *window = controller->window();
    auto frame = ScreenGallery::framedWithOwner(controller, window);
    // Must come before withAlertBelow, which reads the frame's size to place the alert under it.
    frame->setFixedSize(window->size());
    // The alert is built from the fixed numbers 2 and 5. No feedback is typed into the window for
    // this state.
    if (state == State::UnsavedFeedback)
        return QuizzingGallery::withAlertBelow(
            std::move(frame), TWQuizzingSessionModel::unsavedFeedbackAlert({ 2, 5 }));
    return frame;
}

// Each entry hands over a function instead of a window, because a widget cannot be made before the
// application object exists. The entries share the window's name and differ in the state's name.
const ScreenGallery::Registration live(
    u"TWQuizzingAnswersAndResultsWindow"_s, u"live-quiz"_s, [] { return answersWindow(State::Live); });
const ScreenGallery::Registration graded(u"TWQuizzingAnswersAndResultsWindow"_s, u"graded-question"_s,
    [] { return answersWindow(State::Graded); });
const ScreenGallery::Registration counter(u"TWQuizzingAnswersAndResultsWindow"_s, u"feedback-counter"_s,
    [] { return answersWindow(State::Counter); });
const ScreenGallery::Registration panelShut(u"TWQuizzingAnswersAndResultsWindow"_s, u"question-list-shut"_s,
    [] { return answersWindow(State::PanelShut); });
const ScreenGallery::Registration sessionEnd(u"TWQuizzingAnswersAndResultsWindow"_s, u"session-end-alert"_s,
    [] { return answersWindow(State::SessionEndAlert); });
const ScreenGallery::Registration past(
    u"TWQuizzingAnswersAndResultsWindow"_s, u"past-quiz"_s, [] { return answersWindow(State::Past); });
const ScreenGallery::Registration pastEmpty(u"TWQuizzingAnswersAndResultsWindow"_s,
    u"past-quiz-no-questions"_s, [] { return answersWindow(State::PastEmpty); });
// The one entry whose picture holds two windows, so it is taller than the others by the gap and
// the alert.
const ScreenGallery::Registration unsaved(u"TWQuizzingAnswersAndResultsWindow"_s,
    u"unsaved-feedback-question"_s, [] { return answersWindow(State::UnsavedFeedback); });

} // namespace
