/*
 * Opens and closes the poll and quiz session windows over the dashboard. Requests arrive as
 * notifications, the service answers in callbacks, and window closings come through an event
 * filter. A starting session hides the dashboard; a session that ends or loses its connection
 * brings it back through returnToDashboard. One attendees window, created in the constructor,
 * serves polls and quizzes alike and is prepared anew for each session. Observers and filters must
 * be in place before a session controller is initialized, and must be gone before it is cleaned
 * up.
 */
#include "dashboard/TWDashboardSessions.h"

#include "dashboard/CourseDictionary.h"
#include "dashboard/DashboardLog.h"
#include "dashboard/DashboardWindowHost.h"
#include "dashboard/TWDashboardModel.h"

#include "courses/TWCourseView.h"
#include "frame/TWDependencyResolver.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "widgets/TWFocusOnClick.h"
#include "widgets/TWWindowControllerBase.h"
#include "widgets/TWWindowFrameMemory.h"

#include "core/OutcomeUnknown.h"
#include "records/KeloCreateQuizzingSessionResponseV1.h"
#include "records/KeloQuizCountResponseV1.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include "alerts/AlertPresenter.h"
#include "alerts/WindowLevels.h"
#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"
#include "modal/ModalSession.h"
#include "notifications/NotificationCenter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

// The context string is part of the key under which Qt finds a translation, so changing it would
// leave these messages untranslated. Without a match Qt returns the source text itself.
QString localized(const char *text)
{
    return QCoreApplication::translate("TWDashboardWindowController", text);
}

void logHttpError(const VantryError &error, int line, const char *function, const QString &courseId)
{
    KeloFennicHttpErrorPayload payload(error);
    payload.setLogInfo(QStringLiteral("%1 %2\n").arg(line).arg(QLatin1String(function)));
    payload.setCourseId(courseId.isEmpty() ? QStringLiteral("missing") : courseId);
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
}

// Lets a session window's controller go after the event that ended it has been handled.
template <class Controller> void releaseLater(std::unique_ptr<Controller> &controller)
{
    // The pointer is null as soon as this returns, so later checks see no controller, while the
    // object itself lives until the event loop gets to the deferred delete. Callers can therefore
    // use it inside a handler that the controller or its window started.
    if (controller == nullptr)
        return;
    QObject *object = controller->object();
    controller.release();
    object->deleteLater();
}

} // namespace

TWDashboardSessions::TWDashboardSessions(
    DashboardWindowHost &dashboard, TWDashboardModel *model, TWDependencyResolver &resolver)
    : m_dashboard(dashboard)
    , m_model(model)
    , m_resolver(resolver)
    , m_factories(SessionWindowFactories::current())
{
    // Created once and kept for the life of this object. Sessions only borrow it as a raw pointer,
    // so they must not delete it.
    m_attendeesWindowController = m_factories.attendeesWindow(m_resolver);
    if (QWidget *window = m_attendeesWindowController->window())
        window->setGeometry(TWWindowFrameMemory::frameBasedFromParent(this, window, m_dashboard.window()));

    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The handlers read the course when the notification arrives, not at registration, so a
    // selection changed in between is respected.
    center.addObserver(
        this, QString::fromLatin1(kStartCourseSessionNotification), nullptr, [this](const Notification &) {
            startCourseSessionWithCourse(m_dashboard.courseView()->instructorCourse());
        });
    center.addObserver(this, QString::fromLatin1(kDisplayCreateQuizzingSessionWindowNotification),
        m_dashboard.courseView(), [this](const Notification &) {
            displayCreateQuizzingSessionWindowForCourse(m_dashboard.courseView()->instructorCourse());
        });
    center.addObserver(this, QString::fromLatin1(kCreateQuizzingSessionNotification), nullptr,
        [this](const Notification &) { createQuizzingSession(); });
    center.addObserver(this, QString::fromLatin1(kEndCreateQuizzingSessionModalSessionNotification), nullptr,
        [this](const Notification &) { endCreateQuizzingSessionModalSession(); });
}

TWDashboardSessions::~TWDashboardSessions()
{
    // Observers and filters go first. A notification or a Close event caused by the cleanup below,
    // or by the members being destroyed after it, would otherwise run a handler on an object that
    // is half gone.
    NotificationCenter::defaultCenter().removeObserver(this);
    for (QWidget *window : { m_courseSessionToolbar ? m_courseSessionToolbar->window() : nullptr,
             m_createQuizzingSessionController ? m_createQuizzingSessionController->window() : nullptr,
             m_quizzingSessionWindowController ? m_quizzingSessionWindowController->window() : nullptr })
        if (window != nullptr)
            window->removeEventFilter(this);
    if (m_createQuizzingSessionController != nullptr)
        m_createQuizzingSessionController->cleanup();
    if (m_quizzingSessionWindowController != nullptr)
        m_quizzingSessionWindowController->cleanup();
    m_attendeesWindowController->cleanup();
}

// ---- Polling ----

void TWDashboardSessions::startCourseSessionWithCourse(const JsonDictPtr &course)
{
    // Without a course nothing is started, and the controls are enabled again so that the
    // dashboard stays usable. Past this point the spinner runs until sessionStarted ends it, or
    // toolbarWindowWillClose does when the session never started.
    if (!KELO_SOFT_ASSERT(lcKeloDashboard(), course != nullptr)) {
        m_dashboard.controlsShouldBeEnabled(true);
        return;
    }
    m_dashboard.startSpinnerAnimationWithDelay();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    if (m_courseSessionToolbar != nullptr) {
        // One toolbar at a time: a new start replaces the reference.
        center.removeObserver(this, QString::fromLatin1(kMasterToolbarSessionStartedNotification),
            m_courseSessionToolbar->object());
        if (QWidget *window = m_courseSessionToolbar->window())
            window->removeEventFilter(this);
        releaseLater(m_courseSessionToolbar);
    }
    m_courseSessionToolbar
        = m_factories.masterToolbarWindow(course->copy(), m_dashboard.instructorRemoteID(), m_resolver);
    // Reset for each new toolbar, because toolbarWindowWillClose uses the flag to decide whether
    // the spinner is still to be ended.
    m_hasCourseSessionStarted = false;
    MasterToolbarWindow *toolbar = m_courseSessionToolbar.get();
    m_dashboard.setCourseSessionToolbar(toolbar->object());
    placeAtDashboardOrigin(toolbar->object(), toolbar->window());
    if (QWidget *window = toolbar->window())
        window->installEventFilter(this);
    center.addObserver(this, QString::fromLatin1(kMasterToolbarSessionStartedNotification), toolbar->object(),
        [this](const Notification &) { sessionStarted(); });
    TWCourseView *courseView = m_dashboard.courseView();
    // The course view hears of the start through an observer of its own, registered under its own
    // pointer. Removing the observers of this object does not remove that one, so
    // toolbarWindowWillClose removes both.
    center.addObserver(courseView, QString::fromLatin1(kMasterToolbarSessionStartedNotification),
        toolbar->object(),
        [courseView](const Notification &notification) { courseView->sessionStarted(notification); });
    m_courseID = CourseDictionary::identifier(course);
    m_attendeesWindowController->updateCourseId(m_courseID);
    prepareAttendeesWindowForSession();
    m_attendeesWindowController->updatePollingSessionModel(toolbar->pollingSessionModel());
    m_attendeesWindowController->setupUIState();
    toolbar->updateAttendeesWindowController(m_attendeesWindowController.get());
    // Last on purpose: the observers are registered and the attendees window carries this course
    // and polling model before the session begins, so a start reported at once is not missed.
    toolbar->initialize();
}

void TWDashboardSessions::sessionStarted()
{
    m_hasCourseSessionStarted = true;
    m_dashboard.endSpinnerAnimation();
    m_attendeesWindowController->checkAttendanceStatus();
    // Started from the dashboard in front: the keys stay in the program, on the toolbar (which else shows
    // without the focus, so that a presentation in front keeps it).
    const bool dashboardHadFocus = QApplication::activeWindow() != nullptr;
    // The active window had to be read before this, since hiding the dashboard can itself change
    // which window is active. With another program in front, activeWindow() is null and the
    // toolbar is raised without taking the focus.
    closeDashboard();
    if (QWidget *window = m_courseSessionToolbar ? m_courseSessionToolbar->window() : nullptr) {
        window->show();
        window->raise();
        if (dashboardHadFocus)
            TWFocusOnClick::takeFocus(window);
    }
}

// Runs while the toolbar's window is still handling its Close event, so the controller is handed
// to releaseLater and not deleted here. The toolbar must exist; eventFilter has checked that
// before calling.
void TWDashboardSessions::toolbarWindowWillClose()
{
    MasterToolbarWindow *toolbar = m_courseSessionToolbar.get();
    NotificationCenter::defaultCenter().removeObserver(
        this, QString::fromLatin1(kMasterToolbarSessionStartedNotification), toolbar->object());
    NotificationCenter::defaultCenter().removeObserver(m_dashboard.courseView(),
        QString::fromLatin1(kMasterToolbarSessionStartedNotification), toolbar->object());
    toolbar->window()->removeEventFilter(this);
    m_dashboard.setCourseSessionToolbar(nullptr);
    releaseLater(m_courseSessionToolbar);
    // A session that ended before its socket ever opened left the overlay of its start up.
    if (!std::exchange(m_hasCourseSessionStarted, false))
        m_dashboard.endSpinnerAnimation();
    returnToDashboard();
}

// ---- Quizzing ----

void TWDashboardSessions::displayCreateQuizzingSessionWindowForCourse(const JsonDictPtr &course)
{
    if (!KELO_SOFT_ASSERT(lcKeloDashboard(), course != nullptr)) {
        m_dashboard.controlsShouldBeEnabled(true);
        return;
    }
    m_dashboard.controlsShouldBeEnabled(false);
    const KeloCoursePtr record = KeloCourse::setupCourseFromDictionary(course);
    const QString courseId = record->identifier();
    // Shared by the missing service and the failed request. It holds the course identifier by
    // value because the request's callback keeps a copy and runs after this method has returned.
    const auto fail = [this, courseId](const VantryError &error) {
        m_dashboard.endSpinnerAnimation();
        logHttpError(error, __LINE__, "displayCreateQuizzingSessionWindowForCourse", courseId);
        qCWarning(
            lcKeloDashboard, "The quiz count did not load: %s", qPrintable(error.localizedDescription()));
        TWWindowControllerBase::showErrorWithMessage(localized(kQuizCountFailedMessage));
    };
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    if (!KELO_SOFT_ASSERT(lcKeloDashboard(), api != nullptr)) {
        fail(VantryError(QStringLiteral("KeloDashboard"), -1, QStringLiteral("Not signed in")));
        return;
    }
    const std::optional<VantryID> identifier = VantryID::identifierFromString(courseId);
    // An identifier that parses is sent as a VantryID; one that does not is sent as the plain
    // text, so the request is made in both cases.
    api->quizCountForCourseWithCourseId(
        identifier ? RestPathIdentifier(*identifier) : RestPathIdentifier(courseId),
        MainQueue::bound(
            this, [this, course, fail](const KeloQuizCountResponseV1Ptr &reply, const VantryError &error) {
                if (error || reply == nullptr) {
                    fail(error);
                    return;
                }
                if (TWDashboardModel *model = m_model)
                    model->setIsCreateQuizWindowVisible(true);
                if (m_createQuizzingSessionController != nullptr)
                    createQuizzingSessionWindowWillClose();
                m_createQuizzingSessionController = m_factories.createQuizzingSessionWindow();
                QWidget *window = m_createQuizzingSessionController->window();
                window->installEventFilter(this);
                m_createQuizzingSessionController->updateQuizCount(reply->count());
                // The selected course's settings: a web launch selects its course before it gets here.
                const JsonDictPtr selected
                    = m_model && m_model->selectedCourse() ? m_model->selectedCourse() : course;
                const JsonDictPtr quizSettings
                    = selected->value(QStringLiteral("quizSettings")).toDictionary();
                // The fallback of 1.0 applies only when the course has no quizSettings at all.
                // With settings whose defaultPointsPerQuestion is 2.5, the window gets 2.5.
                m_createQuizzingSessionController->updatePointsPerQuestion(quizSettings
                        ? quizSettings->value(QStringLiteral("defaultPointsPerQuestion")).toDouble()
                        : 1.0);
                m_createQuizzingSessionModalSession = window;
                // The filter was installed before the window is shown, so its closing reaches
                // createQuizzingSessionWindowWillClose however early it comes. Application
                // modality blocks input to the other windows meanwhile.
                ModalSession::showApplicationModal(window);
            }));
}

// Takes the quiz from the create window, asks the service to make it, and opens the session window
// from the reply. The create window stays open throughout: quizzingSessionStarted closes it, and a
// failure unblocks it so that the user can go on from there.
void TWDashboardSessions::createQuizzingSession()
{
    if (!KELO_SOFT_ASSERT(lcKeloDashboard(), m_createQuizzingSessionController != nullptr))
        return;
    const KeloQuizV1Ptr quiz = m_createQuizzingSessionController->getQuizFromModel();
    const JsonDictPtr selected = m_model ? m_model->selectedCourse() : nullptr;
    // The quiz gets the course selected now. An identifier that does not parse leaves the quiz
    // without a course identifier, which is why the failure path below tests courseId() before
    // using it.
    quiz->setCourseId(VantryID::identifierFromString(CourseDictionary::identifier(selected)));
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    if (!KELO_SOFT_ASSERT(lcKeloDashboard(), api != nullptr)) {
        m_createQuizzingSessionController->blockUI(false);
        showCreateFailure();
        return;
    }
    api->createQuizzingSessionWithQuiz(quiz,
        MainQueue::bound(this,
            [this, quiz](const KeloCreateQuizzingSessionResponseV1Ptr &reply, const VantryError &answered) {
                // Done without the new session's identifier: it was made, and there is no session to open.
                VantryError error = answered;
                // A reply without an identifier becomes an error even though the request
                // succeeded. The mark makes showCreateFailure say that the outcome is unknown
                // instead of claiming that nothing was created.
                if (!error && (reply == nullptr || !reply->identifier()))
                    error = OutcomeUnknown::marked(VantryError::vantryErrorWithStatusCode(
                        0, QStringLiteral("The service made the quiz without saying its identifier.")));
                if (error) {
                    if (m_createQuizzingSessionController != nullptr)
                        m_createQuizzingSessionController->blockUI(false);
                    logHttpError(error, __LINE__, "createQuizzingSession",
                        quiz->courseId() ? quiz->courseId()->description() : QString());
                    qCWarning(lcKeloDashboard, "The quizzing session was not created: %s",
                        qPrintable(error.localizedDescription()));
                    showCreateFailure(error);
                    return;
                }
                // The old session must be taken down before the pointer is assigned. Its observers
                // are registered for the old controller's object, and the assignment would delete
                // that controller at once, without its cleanup.
                if (m_quizzingSessionWindowController != nullptr)
                    cleanupQuizzingSessionWindow();
                // Read again at reply time, so the window gets the course selected now, while the
                // quiz keeps the course identifier set before the request.
                const JsonDictPtr course = m_model ? m_model->selectedCourse() : nullptr;
                QuizzingSessionWindowArguments arguments { quiz,
                    KeloCourse::setupCourseFromDictionary(course), course,
                    m_model ? m_model->allUserSettings() : nullptr, reply->identifier() };
                m_quizzingSessionWindowController = m_factories.quizzingSessionWindow(arguments, m_resolver);
                QuizzingSessionWindow *controller = m_quizzingSessionWindowController.get();
                m_dashboard.setQuizzingSessionWindowController(controller->object());
                placeAtDashboardOrigin(controller->object(), controller->window());
                controller->window()->installEventFilter(this);
                // From this session's controller only: a later session's news is its own.
                NotificationCenter &center = NotificationCenter::defaultCenter();
                center.addObserver(this, QString::fromLatin1(kQuizzingSessionStartedNotification),
                    controller->object(), [this](const Notification &) { quizzingSessionStarted(); });
                center.addObserver(this, QString::fromLatin1(kQuizzingSessionErrorNotification),
                    controller->object(),
                    [this](const Notification &notification) { quizzingSessionError(notification); });
                center.addObserver(this, QString::fromLatin1(kQuizzingSessionReconnectDidFailNotification),
                    controller->object(),
                    [this](const Notification &) { quizzingSessionReconnectDidFail(); });
                // Comes after the three observers and the filter, so a start or an error reported
                // during initialization is already handled.
                controller->initialize();
            }));
}

// Called for the notification and directly by quizzingSessionStarted. Clearing the handle twice
// does no harm.
void TWDashboardSessions::endCreateQuizzingSessionModalSession()
{
    // The window closes right after, which ends its modality; the handle only has to go.
    m_createQuizzingSessionModalSession = nullptr;
}

// Closes the create window first, then brings the attendees window into the state for this
// session, shows the session window and hides the dashboard last, so that there is a window on
// screen during the change.
void TWDashboardSessions::quizzingSessionStarted()
{
    if (m_createQuizzingSessionController != nullptr) {
        m_createQuizzingSessionController->blockUI(false);
        endCreateQuizzingSessionModalSession();
        // close() delivers the Close event before it returns. The event filter then runs
        // createQuizzingSessionWindowWillClose, which releases the controller, so
        // m_createQuizzingSessionController must not be used after this line.
        m_createQuizzingSessionController->window()->close();
    }
    QuizzingSessionWindow *controller = m_quizzingSessionWindowController.get();
    if (!KELO_SOFT_ASSERT(lcKeloDashboard(), controller != nullptr))
        return;
    controller->updateAttendeesWindowController(m_attendeesWindowController.get());
    prepareAttendeesWindowForSession();
    m_attendeesWindowController->setupUIState();
    m_attendeesWindowController->checkAttendanceStatus();
    WindowLevels::current().setWindowLevel(controller->window(), kStatusWindowLevel);
    controller->updateIsQuizzingSessionWindowVisible(true);
    controller->updateWindowFrameOrigins();
    closeDashboard();
}

// Sorts errors by their text. A lost connection takes the reconnect failure path with its own
// alert; anything else removes the session window and reports a failed creation. An error before
// the start finds the dashboard still showing, so only the message appears and the create window
// can be used again.
void TWDashboardSessions::quizzingSessionError(const Notification &notification)
{
    const QString error
        = notification.userInfo.value(QString::fromLatin1(kQuizzingSessionErrorKey)).toString();
    qCWarning(lcKeloDashboard, "The quizzing session failed: %s", qPrintable(error));
    // A session that ran and lost its connection was created: what went wrong is the connection.
    if (error == QLatin1String(kLostSocketConnectionError)) {
        quizzingSessionReconnectDidFail();
        return;
    }
    // The notifying controller may still be on the call stack. The cleanup only schedules its
    // deletion, so control can return to it.
    cleanupQuizzingSessionWindow();
    if (m_createQuizzingSessionController != nullptr)
        m_createQuizzingSessionController->blockUI(false);
    // An error in a running session comes after the dashboard was closed: without it nothing would be left.
    if (m_dashboard.window()->isHidden() || (m_model && !m_model->isWindowVisible()))
        returnToDashboard();
    showCreateFailure();
}

// The dashboard comes forward first so that the alert appears over it. The session window is taken
// down once the alert call has returned. returnToDashboard raises the dashboard a second time,
// which changes nothing if it is still in front.
void TWDashboardSessions::quizzingSessionReconnectDidFail()
{
    bringDashboardToFront();
    runLostConnectionAlert();
    cleanupQuizzingSessionWindow();
    returnToDashboard();
}

// Does nothing without a session, so callers need not check. Observers and the filter are removed
// before cleanup(), because a notification or a Close event from it would lead back into these
// handlers. The dashboard's reference is cleared before the controller is scheduled for deletion.
void TWDashboardSessions::cleanupQuizzingSessionWindow()
{
    if (m_quizzingSessionWindowController == nullptr)
        return;
    QuizzingSessionWindow *controller = m_quizzingSessionWindowController.get();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const char *name : { kQuizzingSessionStartedNotification, kQuizzingSessionErrorNotification,
             kQuizzingSessionReconnectDidFailNotification })
        center.removeObserver(this, QString::fromLatin1(name), controller->object());
    if (QWidget *window = controller->window())
        window->removeEventFilter(this);
    controller->cleanup();
    m_dashboard.setQuizzingSessionWindowController(nullptr);
    releaseLater(m_quizzingSessionWindowController);
}

// Reached from the window's Close event, and called directly when a new create window replaces one
// that still exists. Both callers have checked that the controller is there, which this method
// relies on.
void TWDashboardSessions::createQuizzingSessionWindowWillClose()
{
    if (TWDashboardModel *model = m_model)
        model->setIsCreateQuizWindowVisible(false);
    if (QWidget *window = m_createQuizzingSessionController->window())
        window->removeEventFilter(this);
    m_createQuizzingSessionController->cleanup();
    m_createQuizzingSessionModalSession = nullptr;
    releaseLater(m_createQuizzingSessionController);
    m_dashboard.endSpinnerAnimation();
}

void TWDashboardSessions::quizzingSessionWindowWillClose()
{
    // While the session reconnects, the closing is left alone: controller and observers stay, so
    // the outcome of the reconnect can still be reported to this object.
    if (m_quizzingSessionWindowController->getIsReconnecting())
        return;
    bringDashboardToFront();
    // The state must be asked before the cleanup below, which gives the controller up. The alert
    // is shown only when a reconnect was tried and failed; an ordinary closing goes straight back
    // to the dashboard.
    if (m_quizzingSessionWindowController->getReconnectFailed())
        runLostConnectionAlert();
    cleanupQuizzingSessionWindow();
    returnToDashboard();
}

// ---- Shared ----

bool TWDashboardSessions::eventFilter(QObject *watched, QEvent *event)
{
    // The watched window is matched against the controllers held now, and at most one handler
    // runs. The handlers run before the window handles the event itself. The event is not
    // consumed, so the closing goes on, and the window has to outlive the handler, hence the
    // deferred deletes.
    if (event->type() == QEvent::Close) {
        const auto isWindowOf = [watched](const auto &controller) {
            return controller != nullptr && controller->window() == watched;
        };
        if (isWindowOf(m_courseSessionToolbar))
            toolbarWindowWillClose();
        else if (isWindowOf(m_createQuizzingSessionController))
            createQuizzingSessionWindowWillClose();
        else if (isWindowOf(m_quizzingSessionWindowController))
            quizzingSessionWindowWillClose();
    }
    return QObject::eventFilter(watched, event);
}

// Keeps the attendee rows only if the model reports attendance for the selected course and the
// window has an active attendance session. If attendance runs for another course, the first test
// is false: the rows are cleared and the window's state is set to inactive.
void TWDashboardSessions::prepareAttendeesWindowForSession()
{
    const bool attendanceForCourse = m_model && m_model->isAttendanceActiveForSelectedCourse();
    // The rows of an attendance session stay only while one runs for this very course.
    if (!(attendanceForCourse && m_attendeesWindowController->getIsAttendanceSessionActive()))
        m_attendeesWindowController->cleanupAttendanceSessionAttendees();
    m_attendeesWindowController->updateIsAttendanceSessionActiveState(attendanceForCourse, QString());
}

// Either source is enough. The model answers only for the selected course, so the attendees
// window's own state is asked as well.
bool TWDashboardSessions::isAttendanceRunning() const
{
    return (m_model && m_model->isAttendanceActiveForSelectedCourse())
        || m_attendeesWindowController->getIsAttendanceSessionActive();
}

// Only the top left corner of the computed frame is used, so the session window keeps its own
// size. The attendees window, in the constructor, takes the whole frame.
void TWDashboardSessions::placeAtDashboardOrigin(QObject *controller, QWidget *window)
{
    if (window == nullptr)
        return;
    window->move(
        TWWindowFrameMemory::frameBasedFromParent(controller, window, m_dashboard.window()).topLeft());
}

void TWDashboardSessions::closeDashboard()
{
    QWidget *window = m_dashboard.window();
    // The dashboard's own close handling (visibility flag, remembered frame), without the question it asks
    // while a session exists.
    m_dashboard.windowWillClose(window);
    // hide() sends no Close event, which is why the close handling has to be called by hand before
    // it.
    window->hide();
}

// Sets the visibility flag along with showing the window. quizzingSessionError reads both the flag
// and the window to decide whether the dashboard has to come back, so they must agree.
void TWDashboardSessions::bringDashboardToFront()
{
    if (TWDashboardModel *model = m_model)
        model->setIsWindowVisible(true);
    QWidget *window = m_dashboard.window();
    window->show();
    window->raise();
    window->activateWindow();
}

// The common end of polls and quizzes. The attendees window is hidden unless attendance still
// runs, since attendance can outlast the session. The row handling is then run again for the
// course that is already selected.
void TWDashboardSessions::returnToDashboard()
{
    bringDashboardToFront();
    if (!isAttendanceRunning())
        m_attendeesWindowController->updateIsWindowVisible(false);
    if (m_model != nullptr)
        m_dashboard.updateAfterTableRowSelected(m_model->selectedCourseIndex());
}

void TWDashboardSessions::showCreateFailure(const VantryError &error) const
{
    // Tested before the network, because a quiz may exist on the service and a plain failure
    // message would be wrong. Otherwise the reachability check picks the text; with no check set,
    // the network counts as reachable and the general failure message is shown.
    if (OutcomeUnknown::isOutcomeUnknown(error)) {
        TWWindowControllerBase::showErrorWithMessage(localized(kCreateQuizzingSessionUnknownMessage));
        return;
    }
    const bool reachable = !m_factories.isNetworkReachable || m_factories.isNetworkReachable();
    TWWindowControllerBase::showErrorWithMessage(
        localized(reachable ? kCreateQuizzingSessionFailedMessage : kInternetOfflineMessage));
}

// Used both when a reconnect fails and when a window is closed after such a failure. Both callers
// bring the dashboard to the front first.
void TWDashboardSessions::runLostConnectionAlert() const
{
    Alert alert;
    alert.messageText = localized(kSessionReconnectFailedMessage);
    alert.informativeText = localized(kSessionReconnectFailedInformative);
    alert.buttons = { QStringLiteral("OK") };
    AlertPresenter::current().runModal(alert);
}
