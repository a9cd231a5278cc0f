/*
 * Opens a past session from the history panel and brings the dashboard back once its windows
 * close. A row leads to a session, whose type picks the poll or the quiz path; each builds a
 * session model, observes its load notifications, starts the spinner and then loads. A successful
 * load hides the dashboard and shows the results, while a failed one leaves the dashboard in
 * place. The results collection and the quiz model also serve as the busy mark, so the cleanup
 * methods must empty them before another session can open.
 */
#include "dashboard/TWDashboardPastSessions.h"

#include "dashboard/CourseDictionary.h"
#include "dashboard/DashboardWindowHost.h"
#include "dashboard/TWDashboardModel.h"
#include "dashboard/TWSessionHistoryViewController.h"

#include "quizzing/model/TWQuizzingSessionModel.h"
#include "results/ResultsRefreshNotifications.h"
#include "results/window/TWResultsWindowsCollectionController.h"
#include "session/TWPollingSessionModel.h"
#include "session/TWPollingSessionResultsSource.h"
#include "session/settings/TWSessionSettingsWindowController.h"
#include "widgets/TWWindowControllerBase.h"
#include "widgets/TWWindowFrameMemory.h"

#include "frame/TWDependencyResolver.h"
#include "records/KeloCourse.h"
#include "records/KeloQuizV1.h"

#include "alerts/WindowLevels.h"
#include "notifications/NotificationCenter.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace {

// The two values of a session's type that can be opened; any other type just makes the panel ready
// again.
constexpr uint64_t kPollingSessionType = 2;
constexpr uint64_t kQuizzingSessionType = 3;

QString localized(const char *text)
{
    // The context is the window controller's name, not this class's, so translations are looked up
    // under that name; with another context the texts would fall back to their untranslated form.
    return QCoreApplication::translate("TWDashboardWindowController", text);
}

} // namespace

TWDashboardPastSessions::TWDashboardPastSessions(DashboardWindowHost &dashboard, TWDashboardModel *model,
    TWSessionHistoryViewController *history, TWDependencyResolver &resolver, Hooks hooks)
    : m_dashboard(dashboard)
    , m_model(model)
    , m_history(history)
    , m_resolver(resolver)
    , m_hooks(std::move(hooks))
    , m_answersWindowFactory(SessionWindowFactories::current().answersAndResultsWindow)
{
    // Both notifications carry the row in the same key, so one handler serves the name click and
    // the double click.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The panel posts them with the clicked name button or its table as the sender.
    for (const char *name :
        { kCourseSessionNameWasClickedNotification, kCourseSessionHistoryRowWasDoubleClickedNotification })
        center.addObserver(this, QString::fromLatin1(name), nullptr,
            [this](const Notification &notification) { openFromNotification(notification); });
}

// Tears down whichever session is still open, each window controller before the model it shows.
// Objects are deleted at once here and not through deleteLater(), and the hooks are not called.
TWDashboardPastSessions::~TWDashboardPastSessions()
{
    // Comes first so that closing the windows below cannot call back into an object that is being
    // destroyed.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_answerAndResultsController != nullptr)
        m_answerAndResultsController->cleanup();
    m_answerAndResultsController.reset();
    if (m_quizzingSessionHistoryModel != nullptr) {
        m_quizzingSessionHistoryModel->cleanup();
        delete m_quizzingSessionHistoryModel.data();
    }
    if (m_resultsCollectionController != nullptr) {
        m_resultsCollectionController->closeAll();
        m_resultsCollectionController->cleanup();
        m_resultsCollectionController.reset();
    }
    if (m_pollingSessionModel != nullptr) {
        m_pollingSessionModel->cleanup();
        delete m_pollingSessionModel.data();
    }
}

TWPollingSessionModel *TWDashboardPastSessions::pollingSessionModel() const
{
    return m_pollingSessionModel;
}

TWQuizzingSessionModel *TWDashboardPastSessions::quizzingSessionHistoryModel() const
{
    return m_quizzingSessionHistoryModel;
}

void TWDashboardPastSessions::openFromNotification(const Notification &notification)
{
    const QVariant row = notification.userInfo.value(QString::fromLatin1(kSessionHistoryRowKey));
    if (!row.isValid()) {
        historyReadyAgain();
        return;
    }
    openCourseSavedSession(row.toInt());
}

void TWDashboardPastSessions::openCourseSavedSession(int row)
{
    // One past session at a time; the panel asks for no second one while the first shows.
    if (m_resultsCollectionController != nullptr || m_quizzingSessionHistoryModel != nullptr)
        return;
    // The row counts the panel's adapters, and the adapter's identifier then finds the session.
    // With 3 adapters, rows 0 to 2 are looked up; -1 or 3 leaves the session null and ends in the
    // branch below.
    PastSessionV3Ptr session;
    if (m_history != nullptr && row >= 0 && row < m_history->getSessionAdapters().size())
        session = m_history->getSessionForId(m_history->getSessionAdapters().at(row)->identifier());
    if (session == nullptr) {
        historyReadyAgain();
        return;
    }
    switch (session->type()) {
    case kPollingSessionType:
        displayPollingSessionHistoryForSession(session);
        break;
    case kQuizzingSessionType:
        displayQuizzingSessionHistoryForSession(session);
        break;
    default:
        historyReadyAgain();
        break;
    }
}

// Uses the panel's window-closed call as the general ready signal, so it also runs on paths where
// no window was ever opened.
void TWDashboardPastSessions::historyReadyAgain()
{
    if (m_history != nullptr)
        m_history->answerAndResultsWindowWillClose();
}

void TWDashboardPastSessions::showDashboard()
{
    if (m_model != nullptr)
        m_model->setIsWindowVisible(true);
    QWidget *window = m_dashboard.window();
    // show() alone need not bring the window to the front or give it the focus, hence the two
    // calls after it.
    window->show();
    window->raise();
    window->activateWindow();
}

// ---- A past poll ----

void TWDashboardPastSessions::displayPollingSessionHistoryForSession(const PastSessionV3Ptr &session)
{
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    if (session == nullptr || m_model == nullptr || api == nullptr) {
        historyReadyAgain();
        return;
    }
    // Read once, so the session model is constructed with and later given the same course even if
    // the selection changes.
    const JsonValue courseDictionary(m_model->selectedCourse());
    // From here until cleanupPollingSessionObjects() openCourseSavedSession() ignores further
    // requests, so every way out of this path has to reach that cleanup.
    m_resultsCollectionController = std::make_unique<TWResultsWindowsCollectionController>(false);
    m_resultsCollectionController->model()->setParentController(this);
    m_resultsCollectionController->model()->setParentWindow(m_dashboard.window());
    m_resultsCollectionController->setRestApi(api);
    m_resultsCollectionController->setSessionSettingsWindowFactory(
        TWSessionSettingsWindowController::factory(api));
    auto *polling = new TWPollingSessionModel(session, nullptr,
        KeloCourse::setupCourseFromDictionary(courseDictionary), m_dashboard.instructorRemoteID(), api, this);
    polling->makeExportModel(m_resolver);
    m_pollingSessionModel = polling;
    m_model->setPollingSessionModel(polling);
    polling->setCourse(KeloCourse::setupCourseFromDictionary(courseDictionary));
    m_resultsCollectionController->model()->setPollingSessionModel(
        TWPollingSessionResultsSource::sourceFor(polling));
    m_resultsCollectionController->createObservers();
    if (m_hooks.resultsCollectionChanged)
        m_hooks.resultsCollectionChanged(m_resultsCollectionController.get());

    // Registered before the load starts, so that even an immediate answer is heard, and limited to
    // this model as the sender, so that other polls' loads are ignored.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QString::fromLatin1(kPollingPastSessionInfoDidLoadNotification), polling,
        [this](const Notification &) { pollingPastSessionInfoDidLoad(); });
    center.addObserver(this, QString::fromLatin1(kPollingPastSessionInfoDidFailToLoadNotification), polling,
        [this](const Notification &) { pollingPastSessionInfoDidFailToLoad(); });
    m_dashboard.startSpinnerAnimationWithDelay();
    polling->loadPastSessionInfo();
}

// The model is part of what identifies these observers, so this must run while
// m_pollingSessionModel is still set.
void TWDashboardPastSessions::stopObservingPollingLoad()
{
    for (const char *name :
        { kPollingPastSessionInfoDidLoadNotification, kPollingPastSessionInfoDidFailToLoadNotification })
        NotificationCenter::defaultCenter().removeObserver(
            this, QString::fromLatin1(name), m_pollingSessionModel.data());
}

void TWDashboardPastSessions::pollingPastSessionInfoDidLoad()
{
    m_dashboard.endSpinnerAnimation();
    // One answer is enough: a later load notification from the same model must not hide the
    // dashboard again.
    stopObservingPollingLoad();
    TWResultsWindowsCollectionController *collection = m_resultsCollectionController.get();
    if (collection == nullptr)
        return;
    // Observed only after a successful load. In the failure path closeAll() therefore does not
    // reach allResultsWindowsDidClose() here, and the dashboard's history is not reloaded.
    NotificationCenter::defaultCenter().addObserver(this,
        QString::fromLatin1(kAllResultsWindowsDidCloseNotification), collection,
        [this](const Notification &) { allResultsWindowsDidClose(); });
    if (m_model != nullptr)
        m_model->setIsWindowVisible(false);
    m_dashboard.window()->hide();
    collection->unhideWithWindowLevel(kNormalWindowLevel);
}

void TWDashboardPastSessions::pollingPastSessionInfoDidFailToLoad()
{
    // The model tells the telemetry; the dashboard simply stays.
    m_dashboard.endSpinnerAnimation();
    stopObservingPollingLoad();
    // Its "allResultsWindowsDidClose" makes the history panel ready to open a session again.
    if (m_resultsCollectionController != nullptr)
        m_resultsCollectionController->closeAll();
    cleanupPollingSessionObjects();
}

void TWDashboardPastSessions::allResultsWindowsDidClose()
{
    showDashboard();
    if (m_hooks.reloadHistory)
        m_hooks.reloadHistory();
    cleanupPollingSessionObjects();
}

// Serves both the failed load and the normal close, and copes with either object being gone
// already.
void TWDashboardPastSessions::cleanupPollingSessionObjects()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    if (m_resultsCollectionController != nullptr) {
        // Removed before the collection's cleanup, so that nothing it posts can lead back into
        // allResultsWindowsDidClose().
        center.removeObserver(this, QString::fromLatin1(kAllResultsWindowsDidCloseNotification),
            m_resultsCollectionController.get());
        m_resultsCollectionController->cleanup();
        // Its last window may still be closing: it goes once that is over.
        m_resultsCollectionController.release()->deleteLater();
    }
    // Tells the hook's owner to drop the pointer it was given, before the deferred deletion takes
    // place.
    if (m_hooks.resultsCollectionChanged)
        m_hooks.resultsCollectionChanged(nullptr);
    if (TWPollingSessionModel *polling = m_pollingSessionModel) {
        // Needs the field, which is why the field is cleared only after this block.
        stopObservingPollingLoad();
        polling->cleanup();
        polling->deleteLater();
    }
    m_pollingSessionModel = nullptr;
    // The dashboard model holds the session model in a QPointer, which would turn null without a
    // signal; setting it here tells the observers.
    if (m_model != nullptr)
        m_model->setPollingSessionModel(nullptr);
}

// ---- A past quiz ----

void TWDashboardPastSessions::displayQuizzingSessionHistoryForSession(const PastSessionV3Ptr &session)
{
    // The identifier is optional and is dereferenced just below, so a session without one is
    // turned away here.
    if (session == nullptr || !session->identifier() || m_model == nullptr) {
        historyReadyAgain();
        return;
    }
    auto *quizzing = new TWQuizzingSessionModel(*session->identifier(),
        KeloCourse::setupCourseFromDictionary(JsonValue(m_model->selectedCourse())), m_resolver, this);
    m_quizzingSessionHistoryModel = quizzing;
    // As for a poll, the observers are in place before loadSessionInfo() runs. These two stay
    // until cleanupQuizzingSessionObjects().
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QString::fromLatin1(kQuizzingSessionInfoDidLoadNotification), quizzing,
        [this](const Notification &) { quizzingSessionInfoDidLoad(); });
    center.addObserver(this, QString::fromLatin1(kQuizzingSessionInfoDidFailToLoadNotification), quizzing,
        [this](const Notification &) { quizzingSessionInfoDidFailToLoad(); });
    m_dashboard.startSpinnerAnimationWithDelay();
    quizzing->loadSessionInfo();
}

void TWDashboardPastSessions::quizzingSessionInfoDidLoad()
{
    m_dashboard.endSpinnerAnimation();
    TWQuizzingSessionModel *quizzing = m_quizzingSessionHistoryModel;
    if (quizzing == nullptr)
        return;
    // The title, the settings and the history flag are set before the factory receives the model,
    // so the window is built from a model that is already prepared.
    if (const KeloQuizV1Ptr quiz = quizzing->quiz())
        quizzing->setAnswerAndResultsWindowTitle(quiz->name());
    if (m_model != nullptr)
        quizzing->setAllUserSettings(m_model->allUserSettings());
    quizzing->setIsOpenedFromSessionHistory(true);
    // With no factory, or one that returns nothing, the quiz counts as failed to load: the objects
    // are cleaned up and the instructor sees the error message.
    m_answerAndResultsController = m_answersWindowFactory ? m_answersWindowFactory(quizzing) : nullptr;
    if (m_answerAndResultsController == nullptr) {
        quizzingSessionInfoDidFailToLoad();
        return;
    }
    m_answerAndResultsController->setWindowWillCloseHandler([this] { answerAndResultsWindowWillClose(); });
    // Where the instructor left the last one, else centred on the dashboard's screen (the window would
    // otherwise keep the origin it was made with, the screen's corner).
    if (QWidget *window = m_answerAndResultsController->window()) {
        // The cast gives null for a controller that is not a QObject.
        const auto *kind = dynamic_cast<const QObject *>(m_answerAndResultsController.get());
        window->move(TWWindowFrameMemory::frameBasedFromParent(kind, window, m_dashboard.window()).topLeft());
    }
    // The window shows with the model's flag.
    quizzing->setIsAnswersAndResultsWindowVisible(true);
    if (m_model != nullptr)
        m_model->setIsWindowVisible(false);
    // hide() sends no close event, so the host is told directly that its window is going away.
    m_dashboard.windowWillClose(m_dashboard.window());
    m_dashboard.window()->hide();
    // Done after the dashboard is hidden, so the results window ends up in front with the focus.
    if (QWidget *window = m_answerAndResultsController->window()) {
        WindowLevels::current().setWindowLevel(window, kNormalWindowLevel);
        window->raise();
        window->activateWindow();
    }
}

// Also reached from quizzingSessionInfoDidLoad() when no window could be made, so the spinner may
// be ended twice.
void TWDashboardPastSessions::quizzingSessionInfoDidFailToLoad()
{
    m_dashboard.endSpinnerAnimation();
    // The cleanup empties the busy mark before the panel is made ready; in the other order a new
    // request could still be ignored. The message comes last, when the state is settled.
    cleanupQuizzingSessionObjects();
    historyReadyAgain();
    TWWindowControllerBase::showErrorWithMessage(localized(kQuizzingSessionInfoFailedMessage));
}

void TWDashboardPastSessions::answerAndResultsWindowWillClose()
{
    historyReadyAgain();
    showDashboard();
    if (m_hooks.reloadHistory)
        m_hooks.reloadHistory();
    // The window is still closing: its controller goes once that is over.
    QTimer::singleShot(0, this, [this] { cleanupQuizzingSessionObjects(); });
}

void TWDashboardPastSessions::cleanupQuizzingSessionObjects()
{
    // The window controller was built on the quiz model, so it goes first.
    if (m_answerAndResultsController != nullptr) {
        m_answerAndResultsController->cleanup();
        m_answerAndResultsController.reset();
    }
    if (TWQuizzingSessionModel *quizzing = m_quizzingSessionHistoryModel) {
        for (const char *name :
            { kQuizzingSessionInfoDidLoadNotification, kQuizzingSessionInfoDidFailToLoadNotification })
            NotificationCenter::defaultCenter().removeObserver(this, QString::fromLatin1(name), quizzing);
        quizzing->cleanup();
        // Deferred because this can run inside the model's own load notification, when deleting it
        // at once would pull it from under its caller.
        quizzing->deleteLater();
    }
    // Clears the busy mark right away, without waiting for the deferred deletion, so the next
    // session can open.
    m_quizzingSessionHistoryModel = nullptr;
}
