/*
 * Runs one live polling session from its toolbar panel, tying the session's socket, models and
 * windows to the toolbar's buttons, the remote and the base station. Button presses come in as
 * notifications and service events as calls from the socket; both change the shared models. The
 * constructor builds and connects the parts, initialize() opens the socket, and the first Open
 * report announces the session. An end goes through close(), the alert, endSession() and
 * sendEnd(); a dropped connection goes to socketStartedReconnecting(), then socketReopened() or
 * socketFailed(). The ways out meet in finishSession() and cleanup(), which do their work once.
 */
#include "session/toolbar/TWMasterToolbarWindowController.h"

#include "session/SessionLog.h"
#include "session/SessionTelemetry.h"
#include "session/TWDraggableWindow.h"
#include "session/TWPollingSessionModel.h"
#include "session/TWPollingSessionResultsSource.h"
#include "session/attendees/AttendeesWindow.h"
#include "session/poll/TWPollView.h"
#include "session/poll/TWPollViewModel.h"
#include "session/poll/TWPollWindowController.h"
#include "session/toolbar/TWInstructorRemote.h"
#include "session/toolbar/TWMasterToolbarView.h"
#include "session/toolbar/TWMasterToolbarViewModel.h"

#include "frame/ApplicationNotifications.h"
#include "frame/KeloCache.h"
#include "frame/TWDependencyResolver.h"
#include "frame/UnknownOutcome.h"
#include "frame/telemetry/TWFennic.h"
#include "live/QuitSessionEnd.h"
#include "live/station/KeptStationVotes.h"
#include "live/station/StationVotes.h"
#include "live/station/StationVotesWatch.h"
#include "results/ResponsesAdapter.h"
#include "results/grading/TWTargetGradingViewModel.h"
#include "results/window/TWResultsWindowController.h"
#include "results/window/TWResultsWindowsCollectionController.h"
#include "widgets/ApplicationMenu.h"
#include "widgets/TWAlertViewModel.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWCustomWindowFrameView.h"
#include "widgets/TWFocusOnClick.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWUnsavedTextRegistry.h"
#include "widgets/TWWindowFrameMemory.h"
#include "widgets/TWWindowPlacement.h"

#include "alerts/AlertPresenter.h"
#include "alerts/WindowLevels.h"
#include "core/OutcomeUnknown.h"
#include "dispatch/MainQueue.h"
#include "gateway/GatewayPort.h"
#include "keys/SyntheticKeys.h"
#include "modal/ModalSession.h"
#include "notifications/NotificationCenter.h"
#include "realtime/FacilitatorSessionSocket.h"
#include "realtime/FacilitatorSocketApi.h"
#include "records/KeloCourse.h"
#include "records/KeloScoreSettings.h"
#include "service/RestResult.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Width of the panel in its collapsed form. The expanded width comes from TWMasterToolbarView, so
// resizePanelForColumn() takes one number from here and the other from there.
constexpr int kCollapsedToolbarWidth = 30;
// Between the toolbar panel and a poll window placed beside it.
constexpr int kPollWindowGap = 8;
// Sent by close() to the blocking overlays as the end question comes up. keepSession() and
// endSessionPressed() send the value below once the question is answered.
constexpr double kOverlayAlphaShown = 0.0;
constexpr double kOverlayAlphaRestored = 0.7;

// The first argument is the translation context, part of the key by which Qt finds a text.
// Changing it would cut these texts off from their translations, and Qt would then return the
// source text.
QString localized(const char *text)
{
    return QCoreApplication::translate("TWMasterToolbarWindowController", text);
}

// Notification names, dictionary keys and handler names are plain char constants; this makes the
// QString under which they are looked up and compared.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Never returns null, so callers may chain value() on it at once. A null course, or one whose
// settings are absent or no dictionary, gives an empty dictionary.
JsonDictPtr courseSettings(const JsonDictPtr &course)
{
    JsonDictPtr settings = course ? course->value(u"settings"_s).toDictionary() : nullptr;
    return settings ? settings : JsonDict::create();
}

// The comparison is exact and case-sensitive: "UP" is count-up, while "up", another text or a
// missing setting is not.
bool isCountUpCourse(const JsonDictPtr &course)
{
    return courseSettings(course)->value(u"pollingTimerType"_s).toString() == "UP"_L1;
}

} // namespace

// The order of the steps matters: the models come first, then the controllers that take them, then
// the panel, and the observers last, because their handlers use all of these. The socket is only
// made here; initialize() opens it.
TWMasterToolbarWindowController::TWMasterToolbarWindowController(const JsonDictPtr &course,
    const QString &instructorRemote, TWDependencyResolver &resolver, QObject *parent)
    : QObject(parent)
    , m_resolver(resolver)
{
    // An empty map stands in for a null course, so the look-ups below need no null tests of their
    // own.
    const JsonDictPtr courseMap = course ? course : JsonDict::create();
    m_courseId = courseMap->value(u"id"_s).toString();
    // An id text that cannot be parsed falls back to a default VantryID for the socket, while
    // m_courseId keeps the text as given for the roster request and the log.
    const VantryID courseId = VantryID::identifierFromString(m_courseId).value_or(VantryID());
    // The application makes the session's id, not the service.
    const VantryID sessionId = VantryID::randomVantryID();
    // May come back null. m_socketApi is then left unset too, initialize() refuses to start, and
    // sendEnd() answers with an error instead of sending.
    m_socket = resolver.createPollingSessionSocketWithCourseId(courseId, sessionId);
    if (m_socket)
        m_socket->setDelegate(this);
    if (m_socket)
        m_socketApi = resolver.createFacilitatorSocketApiServiceFromSocket(m_socket);

    // This model and the session model below are children of the controller and are deleted with
    // it. The toolbar view gets no parent yet: buildPanel() hands it to the panel.
    m_model = new TWMasterToolbarViewModel(this);
    m_pollingSessionModel = new TWPollingSessionModel(nullptr, m_socketApi,
        KeloCourse::setupCourseFromDictionary(JsonValue(courseMap)), instructorRemote,
        resolver.getFacilitatorCredentialedRestApiService(), this);
    m_masterToolbarView = new TWMasterToolbarView(QRect(0, 0, TWMasterToolbarView::getExpandedToolbarWidth(),
                                                      TWMasterToolbarView::getExpandedToolbarWidth()),
        m_model);
    // The callback stores a question's picture in the cache under that question's id.
    m_pollingController = std::make_unique<TWPollWindowController>(
        m_model, m_socketApi, [](const QByteArray &jpeg, const VantryID &questionId) {
            KeloCache::saveImageDataToCache(jpeg, questionId);
        });
    m_resultsCollectionController = std::make_unique<TWResultsWindowsCollectionController>(true);
    m_resultsCollectionController->model()->setParentController(this);
    m_resultsCollectionController->model()->setPollingSessionModel(
        TWPollingSessionResultsSource::sourceFor(m_pollingSessionModel));
    m_resultsCollectionController->setRestApi(resolver.getFacilitatorCredentialedRestApiService());
    m_resultsCollectionController->createObservers();
    // This session's windows take its news from its own objects only: another session's windows (a past
    // session's results) may be open beside them.
    TWPollViewModel *pollModel = m_pollingController->model();
    m_pollingSessionModel->observeQuestionStarts(pollModel);
    m_model->observePollModel(pollModel);
    m_masterToolbarView->observeSession(m_pollingSessionModel, pollModel);
    m_pollingController->observeSession(m_pollingSessionModel, this);
    buildPanel();
    // Has to follow buildPanel(): before it there is no panel to hand over as the parent window.
    m_resultsCollectionController->model()->setParentWindow(m_panel);
    // The handlers filter on m_masterToolbarView and reach for the panel and the poll window, so
    // they are registered once those exist.
    createObservers();

    m_model->setSessionName(QString::fromLatin1(kDummySessionName));
    m_model->setCurrentCourseMap(courseMap);
    // Null when the course has no score settings; setIfPresent then skips all four keys and the
    // defaults stand.
    const JsonDictPtr scoreDictionary = courseMap->value(u"scoreSettings"_s).toDictionary();
    KeloScoreSettingsPtr scoreSettings = KeloScoreSettings::scoreSettings();
    // A setting the course leaves out keeps its default.
    const auto setIfPresent = [&scoreDictionary](const char *name, auto setter) {
        // Presence decides, not the value: a key that is there is handed to its setter whatever it
        // holds.
        if (scoreDictionary && scoreDictionary->contains(key(name)))
            setter(scoreDictionary->value(key(name)));
    };
    setIfPresent(SCORE_SETTINGS_PARTICIPANT_EARN_POINTS_KEY,
        [&](const JsonValue &value) { scoreSettings->setParticipantEarnPoints(value); });
    setIfPresent(SCORE_SETTINGS_PARTICIPANT_DROP_SELECTION_KEY,
        [&](const JsonValue &value) { scoreSettings->setParticipantDropSelection(value); });
    setIfPresent(SCORE_SETTINGS_POINTS_CORRECT_RESPONSE_KEY,
        [&](const JsonValue &value) { scoreSettings->setPointsCorrectResponse(value); });
    setIfPresent(SCORE_SETTINGS_POINTS_RESPONDING_KEY,
        [&](const JsonValue &value) { scoreSettings->setPointsResponding(value); });
    m_pollingSessionModel->setScoreSettings(scoreSettings);
    // The timer buttons follow the course's timer type. courseWasEdited() does the same again
    // after an edit, so the two must stay in step.
    m_pollingController->updatePollingTimerButtonsHiddenState(isCountUpCourse(courseMap));
    // Connected before start() below, so that a change reported as soon as the watch starts still
    // reaches the model and the log.
    QObject::connect(&m_stationVotes, &StationVotesWatch::waitingChanged, this, [this](bool waiting) {
        if (waiting)
            qCWarning(lcKeloSession, "The base station's votes are waiting for the service");
        else
            qCInfo(lcKeloSession, "The base station's votes reached the service");
        m_model->setStationVotesWaiting(waiting);
    });
    m_stationVotes.start();
    // The gate decides for each remote key whether it goes on as a command. When the outage stop
    // has used up the A key the answer is false, so the same press is not handled a second time.
    // cleanup() takes the gate away again.
    TWInstructorRemote::setGate(this, [this](int keyCode) {
        // During an outage the remote's A still stops the running question (and nothing else).
        if (keyCode == kRemoteKeyA && stopQuestionDuringOutage())
            return false;
        return takesRemoteCommands();
    });
    // A stop that has to wait for the service can only be told on the reconnecting panel, so
    // nothing is shown when that panel is not up.
    QObject::connect(m_pollingController.get(), &TWPollWindowController::stopWaitsForService, this, [this] {
        if (m_reconnectingWindow)
            m_reconnectingWindow->showQuestionStopped();
    });
    // One shot per failed attempt: socketFailed() starts it again after each failure. When it
    // fires without a reconnecting panel, the session is back or given up, and no further connect
    // is wanted.
    m_reconnectRetry.setSingleShot(true);
    QObject::connect(&m_reconnectRetry, &QTimer::timeout, this, [this] {
        if (m_socket && !m_isCleanedUp && m_reconnectingWindow)
            m_socket->connect();
    });
    qCInfo(lcKeloSession, "Polling session %s of course %s made", qUtf8Printable(sessionId.description()),
        qUtf8Printable(m_courseId));
}

// cleanup() comes first because it still saves the panel's frame. Deleting the panel takes the
// toolbar view and both columns with it, as buildPanel() made them its children. If the panel is
// gone already, the guarded pointer gives null and the delete does nothing.
TWMasterToolbarWindowController::~TWMasterToolbarWindowController()
{
    cleanup();
    delete m_panel.data();
}

QWidget *TWMasterToolbarWindowController::window() const
{
    return m_panel;
}

// Both columns are children of one panel and lie at its top-left corner. One of them is visible at
// a time, and resizePanelForColumn() later swaps them and fits the panel to the one shown.
void TWMasterToolbarWindowController::buildPanel()
{
    const QSize size = m_masterToolbarView->expandedToolbarView()->size();
    m_panel = new TWCustomWindowFrameView(QRect(QPoint(0, 0), size));
    // The panel stays above other windows and takes no focus from the window system. Together with
    // the attribute below, showing it leaves the keyboard with the window that had it, such as a
    // slide show.
    m_panel->setWindowFlags(
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
    m_panel->setObjectName(u"TWMasterToolbarPanel"_s);
    m_panel->setBIsResizable(false);
    m_panel->resize(size);
    // Keeps the panel from being made smaller than its column. resizePanelForColumn() has to lift
    // this limit before it can shrink the panel.
    m_panel->setMinimumSize(size);
    m_masterToolbarView->expandedToolbarView()->setParent(m_panel);
    m_masterToolbarView->collapsedToolbarView()->setParent(m_panel);
    // The view itself only keeps the columns' logic; it lives with the panel.
    m_masterToolbarView->setParent(m_panel);
    m_masterToolbarView->hide();
    m_masterToolbarView->expandedToolbarView()->move(0, 0);
    m_masterToolbarView->collapsedToolbarView()->move(0, 0);
    // The model's flag picks the column to show, and the two lines use it in opposite senses, so
    // exactly one column is shown.
    m_masterToolbarView->expandedToolbarView()->setVisible(!m_model->toolbarIsCollapsed());
    m_masterToolbarView->collapsedToolbarView()->setVisible(m_model->toolbarIsCollapsed());
    m_masterToolbarView->enableParticipants();
    // Names by which whole-program tests find the session's controls.
    m_masterToolbarView->exitButton()->setObjectName(u"exitButton"_s);
    m_masterToolbarView->pollingButton()->setObjectName(u"pollingButton"_s);
    m_masterToolbarView->resultsButton()->setObjectName(u"resultsButton"_s);
    m_masterToolbarView->participantsButton()->setObjectName(u"participantsButton"_s);
    m_masterToolbarView->settingsButton()->setObjectName(u"settingsButton"_s);
    m_masterToolbarView->participantsCounter()->setObjectName(u"participantsCounter"_s);
    if (TWPollView *pollView = m_pollingController->pollView()) {
        pollView->setObjectName(u"pollView"_s);
        pollView->startPollingButton()->setObjectName(u"startPollingButton"_s);
        pollView->endPollingButton()->setObjectName(u"endPollingButton"_s);
    }
    WindowLevels::current().setWindowLevel(m_panel, kStatusWindowLevel);
    // Lets eventFilter() see the panel's Close event, which is what cleans the session up when the
    // panel is closed directly. The poll window gets the same filter below, there to release its
    // toolbar buttons.
    m_panel->installEventFilter(this);
    // With the dashboard hidden, the toolbar is where the instructor finds the application's menu (and Quit).
    ApplicationMenu::attachTo(m_panel);
    TWFocusOnClick::install(m_panel);
    if (TWDraggableWindow *pollWindow = m_pollingController->window())
        pollWindow->installEventFilter(this);
}

// Takes the notification only when this session's own toolbar view sent it, so a press on another
// toolbar does not act here. The observer is registered under this controller, which is how
// clearReferences() removes them all at once.
void TWMasterToolbarWindowController::observeFromView(
    const char *name, std::function<void(const Notification &)> handler)
{
    NotificationCenter::defaultCenter().addObserver(this, key(name), m_masterToolbarView, std::move(handler));
}

// A null sender accepts the notification from any object, such as the remote. Where the sender
// matters, the handler has to look at notification.object itself, as toggleResultsWindow() does.
void TWMasterToolbarWindowController::observeFromAnyone(
    const char *name, std::function<void(const Notification &)> handler)
{
    NotificationCenter::defaultCenter().addObserver(this, key(name), nullptr, std::move(handler));
}

// The handlers capture the bare controller pointer, so they may not outlive it: clearReferences()
// removes them in one call as part of cleanup().
void TWMasterToolbarWindowController::createObservers()
{
    // While the count is above zero, takesRemoteCommands() refuses the remote. The session's
    // windows go down to the normal level so that they do not cover the alert.
    observeFromAnyone(kDeleteQuestionModalAlertWillShowNotification, [this](const Notification &) {
        ++m_modalAlerts;
        setWindowLevels(kNormalWindowLevel);
    });
    observeFromAnyone(kDeleteQuestionModalAlertDidShowNotification, [this](const Notification &) {
        // Stops at zero: a second notification without a first would otherwise give -1, and the
        // test for exactly 0 in takesRemoteCommands() would then keep the remote shut.
        m_modalAlerts = std::max(0, m_modalAlerts - 1);
        setWindowLevels(kStatusWindowLevel);
    });
    // Writes the session down again, now with the open question's id, so that the kept record
    // names the question still to be ended. An unknown question is written as an empty id.
    observeFromAnyone(kOnPollingStartedNotification, [this](const Notification &) {
        const KeloQuestionV5Ptr open = m_pollingController
            ? m_pollingController->model()->currentPollingQuestion()
            : KeloQuestionV5Ptr();
        writeDownLiveSession(open && open->identifier() ? open->identifier()->description() : QString());
    });
    // The record loses its question first, then the session model is told which question stopped,
    // and only then is the history loaded.
    observeFromAnyone(kOnPollingStoppedNotification, [this](const Notification &) {
        writeDownLiveSession(QString());
        if (!m_pollingSessionModel)
            return;
        // The poll window drops its question only after this news.
        if (m_pollingController)
            m_pollingSessionModel->questionDidStop(m_pollingController->model()->currentPollingQuestion());
        m_pollingSessionModel->loadQuestionHistory();
    });
    observeFromAnyone(kOnPollingToggleNotification, [this](const Notification &) { togglePoll(); });
    observeFromView(kCloseWasPressedNotification, [this](const Notification &) { close(); });
    observeFromView(kCollapseWasPressedNotification, [this](const Notification &) { collapse(); });
    observeFromView(kExpandWasPressedNotification, [this](const Notification &) { expand(); });
    observeFromView(kToggleParticipantsWindowWasPressedNotification,
        [this](const Notification &notification) { toggleParticipantsWindow(notification); });
    observeFromView(kTogglePollingWindowWasPressedNotification,
        [this](const Notification &notification) { togglePollingWindow(notification); });
    observeFromAnyone(kToggleResultsWindowWasPressedNotification,
        [this](const Notification &notification) { toggleResultsWindow(notification); });
    observeFromAnyone(kIsTargetGradingModeEnabledNotification,
        [this](const Notification &notification) { isTargetGradingModeEnabled(notification); });
    observeFromAnyone(kOpenPollingWindowNotification, [this](const Notification &) { openPollWindow(); });
    observeFromAnyone(kHighLightRightNotification, [this](const Notification &) { highlightRight(); });
    observeFromAnyone(kHighLightLeftNotification, [this](const Notification &) { highlightLeft(); });
    observeFromAnyone(kSelectAnswerNotification, [this](const Notification &) { selectAnswer(); });
    observeFromAnyone(kNextSlideNotification, [this](const Notification &) { nextSlide(); });
    observeFromAnyone(kPrevSlideNotification, [this](const Notification &) { prevSlide(); });
    observeFromView(
        kOpenSettingsWindowWasPressedNotification, [this](const Notification &) { openSettingsWindow(); });
    observeFromAnyone(kWindowLevelsShouldChangeNotification, [this](const Notification &notification) {
        // A level that is missing from the notification gives an invalid QVariant, and the windows
        // then keep the level they have.
        const QVariant level = notification.userInfo.value(QString::fromLatin1(kWindowLevelKey));
        // Only the application delegate moves the session's windows.
        if (notification.object != nullptr && notification.object->inherits("TWAppDelegate")
            && level.isValid())
            setWindowLevels(level.toInt());
    });
}

// Attaches the attendees window to this session, or detaches it when given null. The window is not
// owned here: clearReferences() takes the event filter off and forgets the pointer, but does not
// delete it.
void TWMasterToolbarWindowController::updateAttendeesWindowController(AttendeesWindow *attendeesWindow)
{
    m_attendeesWindowController = attendeesWindow;
    m_masterToolbarView->observeAttendeesWindow(attendeesWindow ? attendeesWindow->object() : nullptr);
    if (attendeesWindow == nullptr)
        return;
    if (QWidget *window = attendeesWindow->window())
        window->installEventFilter(this);
    // A window that is already open with attendance running needs its toolbar button pressed from
    // the start, since no click will set it.
    if (attendeesWindow->getIsAttendanceSessionActive() && attendeesWindow->getIsWindowVisible())
        m_masterToolbarView->updateAttendeesButtonState(1);
}

// Call once after construction. The roster is asked for alongside the connection and may arrive
// before or after the first joins: rows already there are renamed when it comes, and later joins
// look their names up in it.
void TWMasterToolbarWindowController::initialize()
{
    if (!m_socket) {
        qCWarning(lcKeloSession, "No session socket: the polling session cannot start");
        return;
    }
    m_socket->connect();
    // Students who join before the roster is in show their announced names until then.
    m_attendeeNames.loadRoster(
        m_resolver.getFacilitatorCredentialedRestApiService(), m_courseId, this, [this] {
            // The roster can arrive after the session was cleaned up, when there are no rows or
            // table left to bring up to date.
            if (m_isCleanedUp)
                return;
            nameAttendeesFromRoster();
            if (m_attendeesWindowController)
                m_attendeesWindowController->refreshTable();
        });
}

// Renames the rows in all three attendee lists of the session model. A row the roster does not
// know is skipped and keeps its announced name, which is why the look-up below can pass an empty
// fallback.
void TWMasterToolbarWindowController::nameAttendeesFromRoster() const
{
    if (!m_pollingSessionModel)
        return;
    for (const AttendeeList *rows : { &m_pollingSessionModel->attendees(),
             &m_pollingSessionModel->activeAttendees(), &m_pollingSessionModel->respondedAttendees() }) {
        for (const TWPollingSessionAttendeeAdapterPtr &row : *rows) {
            if (!row || !m_attendeeNames.knows(row->userId()))
                continue;
            const AttendeeName name = m_attendeeNames.nameOf(row->userId(), QString());
            row->setNames(name.firstName, name.lastName);
        }
    }
}

void TWMasterToolbarWindowController::controlsShouldBeEnabled(bool enabled)
{
    if (m_masterToolbarView)
        m_masterToolbarView->controlsShouldBeEnabled(enabled);
    if (m_pollingController)
        m_pollingController->controlsShouldBeEnabled(enabled);
    if (m_attendeesWindowController) {
        m_attendeesWindowController->updateIsBlockingOverlayHidden(!enabled);
        m_attendeesWindowController->updateIsWindowMovable(enabled);
    }
}

// Gives the panel, the poll window, the results windows and the attendees window one common level.
// The end alert and the course settings window are left out on purpose of their callers: with the
// rest at the normal level, they stand above at the status level.
void TWMasterToolbarWindowController::setWindowLevels(int level)
{
    WindowLevels &levels = WindowLevels::current();
    if (m_panel)
        levels.setWindowLevel(m_panel, level);
    if (m_pollingController && m_pollingController->window())
        levels.setWindowLevel(m_pollingController->window(), level);
    if (m_resultsCollectionController)
        m_resultsCollectionController->setWindowLevels(level);
    if (m_attendeesWindowController && m_attendeesWindowController->window())
        levels.setWindowLevel(m_attendeesWindowController->window(), level);
}

// ---- Socket ----

void TWMasterToolbarWindowController::socketDidChangeState(
    VantrySocketState newState, VantrySocketState oldState)
{
    // Once cleaned up, the models and windows are let go and no report may act on them. Before
    // that, a report is handled in one of two ways: while an end request runs it is only noted or
    // answered with a retry, otherwise the switch below acts on it.
    if (m_isCleanedUp)
        return;
    // A socket that never started cannot close or fail: wait for its next report.
    if (oldState == VantrySocketState::NotStarted && newState != VantrySocketState::Connecting
        && newState != VantrySocketState::Open)
        return;
    if (m_pollingSessionModel->isEndSessionRequestInProgress()) {
        // The end request's completion decides; it must know that no Closed report will follow.
        if (newState == VantrySocketState::Closed || newState == VantrySocketState::Error)
            m_droppedEndReport = true;
        if (newState == VantrySocketState::Error) {
            // The end waits on the socket (queued there, or to be sent again there): the instructor's End
            // stands, so the socket is asked to open again until it does and the end goes.
            QTimer::singleShot(m_reconnectRetryDelay, this, [this] {
                // Tested again when the timer fires: during the delay the end may have been
                // answered or the session cleaned up, and the socket must not be opened again
                // then.
                if (m_socket && !m_isCleanedUp && m_pollingSessionModel->isEndSessionRequestInProgress())
                    m_socket->connect();
            });
        }
        // The switch is skipped while the end runs. A Closed report would otherwise finish the
        // session before endSessionCompleted() had judged the answer, and an Error would raise the
        // reconnect alert on top of it.
        return;
    }
    switch (newState) {
    case VantrySocketState::NotStarted:
        m_model->setIsReconnecting(false);
        break;
    case VantrySocketState::Connecting:
        break;
    case VantrySocketState::Open:
        // The first Open starts the session and is announced once. Each later Open means a
        // connection that came back, so it restores the hidden windows and reloads what was
        // missed.
        if (!m_hasConnectedOnce) {
            m_hasConnectedOnce = true;
            postNotification(kMasterToolbarSessionStartedNotification);
            if (m_panel)
                WindowLevels::current().setWindowLevel(m_panel, kStatusWindowLevel);
        } else {
            socketReopened();
        }
        break;
    // Reached when the service closes the session, and also after the disconnect() in
    // disconnectAfterEnd() or cancelReconnectSteps(). finishSession() ignores a repeat, so the
    // paths may overlap.
    case VantrySocketState::Closed:
        m_model->setIsReconnecting(false);
        finishSession();
        break;
    case VantrySocketState::Reconnecting:
        socketStartedReconnecting();
        break;
    case VantrySocketState::Error:
        socketFailed();
        break;
    }
}

// Reduces a server URL to host and port for the station. With https and no port, host h gives
// h:443; with http it gives h:80; an explicit port 8443 gives h:8443. Another scheme without a
// port gives the bare host, since -1 marks that no port is known.
QString TWMasterToolbarWindowController::gatewayServerFromServerString(const QString &serverString)
{
    const QUrl url(serverString);
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == "https"_L1 ? 443 : scheme == "http"_L1 ? 80 : -1;
    const int port = url.port(defaultPort);
    return port < 0 ? url.host() : u"%1:%2"_s.arg(url.host()).arg(port);
}

// Records who runs the session, its id, the open question, the server and the course name, so that
// a later start can end what this one leaves behind. An empty questionId means that no question is
// open. Nothing is written once the session is finished or cleaned up, so late news of a stopped
// poll cannot bring the record back.
void TWMasterToolbarWindowController::writeDownLiveSession(const QString &questionId, bool untilWritten)
{
    if (m_isCleanedUp || !m_socket || m_isFinished)
        return;
    KeptStationVotes::current().opened(
        { KeptStationVotes::signedInUserId(m_resolver), m_socket->sessionId().description(), questionId,
            gatewayServerFromServerString(m_resolver.currentServerString()), QJsonArray(),
            m_model->currentCourseMap()
                ? m_model->currentCourseMap()->value(QString::fromLatin1(COURSE_NAME_KEY)).toString()
                : QString() },
        untilWritten);
}

// Starts the station's part once the service has reported the session. The record is written
// whether or not a station is connected; the rest needs one.
void TWMasterToolbarWindowController::sessionEvent(const VantryID &sessionId)
{
    GatewayPort &gateway = GatewayPort::current();
    // Written down before the station takes a vote for it: whatever ends the program, the next start ends it.
    writeDownLiveSession(QString(), true);
    if (m_isCleanedUp || !gateway.isMoviraGatewayConnected())
        return;
    const JsonDictPtr settings = courseSettings(m_model->currentCourseMap());
    // The two codes are joined into one text, so "A" and "B" become "AB". A course without them
    // gives an empty text.
    const QString frequency = settings->value(u"baseFrequencyCode1"_s).toString()
        + settings->value(u"baseFrequencyCode2"_s).toString();
    const QString remote = m_pollingSessionModel->instructorRemote();
    // Remembers that the station has a session to stop even if it is unplugged before the end:
    // gatewaySessionStop() then no longer depends on the connection test.
    m_isGatewaySessionStarted = true;
    gateway.sessionStart(kGatewayPollingSessionType, sessionId.description(),
        m_model->currentCourseMap()->value(u"id"_s).toString(), frequency,
        gatewayServerFromServerString(m_resolver.currentServerString()),
        remote.isEmpty() ? QString() : remote);
    gateway.registerInstructorCallback(&TWInstructorRemote::callback);
    gateway.setWelcomeMessage(QString::fromLatin1(kWelcomeMessage));
}

// Takes a batch of answer pushes in three steps: updates for questions no longer open are dropped,
// the rest go into the response data, and the users who answered are marked as having responded.
void TWMasterToolbarWindowController::answerEvent(const QList<KeloAnswerUpdatePtr> &received)
{
    if (received.isEmpty() || m_isCleanedUp)
        return;
    // Answers that still arrive for a stopped question are late: they change neither its results nor
    // the vote count the poll window and the station show for the question open now.
    const QList<KeloAnswerUpdatePtr> answers = m_pollingSessionModel->updatesOfOpenQuestions(received);
    if (answers.isEmpty())
        return;
    m_pollingSessionModel->updateResponseData(answers);
    // A count is a running total, not an addition, so the last update wins: updates with counts 4
    // and 7 set the vote count to 7, not 11. If the last entry is null, the count stays as it was.
    if (const KeloAnswerUpdatePtr &last = answers.last())
        m_pollingController->model()->setVoteCount(last->count());
    // Collects the user ids over all updates in the batch. Updates without answers and entries
    // that are no dictionary are skipped, and a user who appears twice is listed twice.
    QStringList userIds;
    for (const KeloAnswerUpdatePtr &update : answers) {
        const JsonListPtr userAnswers = update ? update->userAnswers() : nullptr;
        if (!userAnswers)
            continue;
        for (const JsonValue &entry : *userAnswers) {
            if (const JsonDictPtr answer = entry.toDictionary())
                userIds.append(answer->value(u"userId"_s).toString());
        }
    }
    m_pollingSessionModel->didReceiveResponsesFromUsersWithIds(userIds);
}

void TWMasterToolbarWindowController::sessionJoinedEvent(const QList<ParticipantJoinEventPtr> &participants)
{
    if (m_isCleanedUp)
        return;
    for (const ParticipantJoinEventPtr &participant : participants) {
        // Without an id every such join would become one shared row.
        if (!participant || !participant->userId()) {
            qCWarning(lcKeloSession, "A join without a user id is skipped");
            continue;
        }
        // The announced name is one string: the roster tells the given names from the family name.
        const QString userId = participant->userId()->description().toLower();
        // The announced name goes along as the fallback for someone the roster does not have, or
        // for the time before the roster is in.
        const AttendeeName name = m_attendeeNames.nameOf(userId, participant->name());
        const TWPollingSessionAttendeeAdapterPtr attendee
            = m_pollingSessionModel->addAttendeeWithFirstName(name.firstName, name.lastName, userId);
        // No row back from the model means that there is nothing to show, and the table is left
        // alone.
        if (attendee && m_attendeesWindowController)
            m_attendeesWindowController->updateAfterPollingSessionAttendeeDidJoin(attendee);
    }
}

// The model returns the rows it really removed. Ids it did not know give an empty list, and the
// window is then not touched.
void TWMasterToolbarWindowController::sessionLeaveEvent(const QList<VantryID> &userIds)
{
    if (m_isCleanedUp)
        return;
    const AttendeeList left = m_pollingSessionModel->removeAttendeeWithUserId(userIds);
    if (!left.isEmpty() && m_attendeesWindowController)
        m_attendeesWindowController->updateAfterPollingSessionAttendeesDidLeave(left);
}

// Attendance events matter only to the attendees window, so without one this handler and the two
// below drop them. A window attached later brings its own state, which
// updateAttendeesWindowController() reads.
void TWMasterToolbarWindowController::attendanceSessionCreateEvent(const VantryID &attendanceId)
{
    if (m_isCleanedUp || !m_attendeesWindowController)
        return;
    // The state and the id are set before the load, so the window already knows which attendance
    // session it is loading for.
    m_attendeesWindowController->updateIsAttendanceSessionActiveState(true, attendanceId.description());
    m_attendeesWindowController->loadAttendanceInfo();
}

void TWMasterToolbarWindowController::attendanceSessionEndEvent(const VantryID &attendanceId)
{
    if (m_isCleanedUp || !m_attendeesWindowController)
        return;
    m_attendeesWindowController->updateIsAttendanceSessionActiveState(false, attendanceId.description());
}

void TWMasterToolbarWindowController::attendanceSessionCheckInEvent(
    const QList<TWAttendanceSessionCheckinEventV1Ptr> &checkIns)
{
    if (m_isCleanedUp || !m_attendeesWindowController)
        return;
    m_attendeesWindowController->updateAfterAttendanceSessionCheckinEventsDidOccur(checkIns);
}

// Stops the station's session if this controller started one or if a station is connected now. The
// flag is cleared as it is read, so after the station is unplugged a second call sends no second
// stop.
void TWMasterToolbarWindowController::gatewaySessionStop()
{
    // Also once the station is pulled out: it leaves its vote thread with the gateway.
    const bool started = std::exchange(m_isGatewaySessionStarted, false);
    if (m_socket && (started || GatewayPort::current().isMoviraGatewayConnected()))
        GatewayPort::current().sessionStop();
}

// Finishes the session once, whichever path gets here first. Setting m_isFinished before anything
// else matters: closing the panel runs cleanup() through eventFilter(), and cleanup() would
// otherwise stop the station's session a second time. The call at the end then returns at once if
// the close has done the work.
void TWMasterToolbarWindowController::finishSession()
{
    if (std::exchange(m_isFinished, true))
        return;
    gatewaySessionStop();
    if (m_panel)
        m_panel->close();
    // A panel that was never shown gets no close event.
    cleanup();
}

// ---- End of the session ----

void TWMasterToolbarWindowController::postNotification(const char *name, const QVariantMap &userInfo)
{
    // Posts with this controller as the sender, so observers can tell one session's news from
    // another's.
    NotificationCenter::defaultCenter().post(key(name), this, userInfo);
}

// Does not end anything yet: it blocks the session's windows, lowers them, gives back the poll
// window's global keys and asks. keepSession() takes each of these steps back, so a step added
// here needs its counterpart there.
void TWMasterToolbarWindowController::close()
{
    m_model->setIsBlockingOverlayHidden(false);
    postNotification(kUpdateBlockingOverlayAlphaNotification, { { key(kAlphaKey), kOverlayAlphaShown } });
    postNotification(kResultsWindowControlsShouldBeEnabledNotification, { { key(kEnabledKey), false } });
    if (m_attendeesWindowController) {
        m_attendeesWindowController->updateIsBlockingOverlayHidden(false);
        m_attendeesWindowController->updateBlockingOverlayAlpha(kOverlayAlphaShown);
    }
    // The confirmation must be seen above the session's windows.
    setWindowLevels(kNormalWindowLevel);
    m_pollingController->endGlobalKey();
    // The exit button is a command, not a switch, so it is released at once rather than staying
    // pressed behind the question.
    m_masterToolbarView->exitButton()->setState(0);
    showEndSessionAlert();
}

// Makes a new alert each time, replacing the one before. The button handlers hold a guarded
// pointer, because a press may come when the controller is already gone.
void TWMasterToolbarWindowController::showEndSessionAlert()
{
    m_alertWindowController = std::make_unique<TWAlertWindowController>(
        key(kAlertWindow), localized(kEndYourSessionTitle), localized(kEndYourSessionMessage));
    const QPointer<TWMasterToolbarWindowController> self(this);
    m_alertWindowController->addDefaultButtonWithTitle(localized(kDontEndButtonTitle), [self] {
        if (self)
            self->dontEndPressed();
    });
    m_alertWindowController->addAlternateButtonWithTitle(localized(kEndSessionButtonTitle), [self] {
        if (self)
            self->endSessionPressed();
    });
    m_alertWindowController->showWindow();
    // Raises the alert alone: close() has just put the session's other windows at the normal
    // level.
    if (QWidget *alertWindow = m_alertWindowController->window())
        WindowLevels::current().setWindowLevel(alertWindow, kStatusWindowLevel);
}

void TWMasterToolbarWindowController::dontEndPressed()
{
    keepSession();
    // The question had the keys: they go back to the toolbar that asked it.
    TWFocusOnClick::takeFocus(m_panel);
}

// Brings the session back after an end that was not carried out, either because the instructor
// chose to go on or because a window with unsaved entries refused to close. It undoes what close()
// did.
void TWMasterToolbarWindowController::keepSession()
{
    if (m_alertWindowController && m_alertWindowController->window())
        m_alertWindowController->window()->close();
    m_pollingController->startGlobalKey();
    setWindowLevels(kStatusWindowLevel);
    m_model->setIsBlockingOverlayHidden(true);
    postNotification(kUpdateBlockingOverlayAlphaNotification, { { key(kAlphaKey), kOverlayAlphaRestored } });
    postNotification(kResultsWindowControlsShouldBeEnabledNotification, { { key(kEnabledKey), true } });
    if (m_attendeesWindowController) {
        m_attendeesWindowController->updateIsBlockingOverlayHidden(true);
        m_attendeesWindowController->updateBlockingOverlayAlpha(kOverlayAlphaRestored);
    }
}

// Asks the results windows first and the course settings window after them, and stops at the first
// refusal. Without an open settings window there is nothing more to ask, and the answer is yes.
bool TWMasterToolbarWindowController::sessionWindowsMayClose()
{
    const QPointer<TWMasterToolbarWindowController> self(this);
    if (m_resultsCollectionController && !m_resultsCollectionController->mayCloseAll())
        return false;
    // Asking can let other events run, and the controller may be deleted in the meantime;
    // m_courseSettings may not be touched then.
    if (!self)
        return false;
    SessionCourseSettingsWindow *settings = m_courseSettings.current();
    return !settings || !settings->window() || TWUnsavedTextRegistry::mayClose(settings->window());
}

void TWMasterToolbarWindowController::endSessionPressed()
{
    // What the instructor typed in the session's windows goes with them: points a field takes go out while
    // the session still stands, and a refused entry or a form's changes not saved are asked about first.
    if (m_alertWindowController && m_alertWindowController->window())
        m_alertWindowController->window()->close();
    const QPointer<TWMasterToolbarWindowController> self(this);
    const bool mayClose = sessionWindowsMayClose();
    // The session may have ended while the instructor was being asked, for example closed by the
    // service. There is nothing left to end then, and the members may be gone.
    if (!self || m_isCleanedUp)
        return;
    if (!mayClose) {
        qCInfo(lcKeloSession, "The session stays: the instructor keeps editing");
        keepSession();
        return;
    }
    postNotification(kUpdateBlockingOverlayAlphaNotification, { { key(kAlphaKey), kOverlayAlphaRestored } });
    if (m_attendeesWindowController) {
        m_attendeesWindowController->updateBlockingOverlayAlpha(kOverlayAlphaRestored);
        m_attendeesWindowController->updateIsBlockingOverlayHidden(true);
    }
    if (m_alertWindowController && m_alertWindowController->window())
        m_alertWindowController->window()->close();
    m_model->setIsCloseRequested(true);
    endSession();
    // close() lowered the windows for the question, which is answered now, so they go back above
    // the others.
    setWindowLevels(kStatusWindowLevel);
}

// Starts the end; it is also the way back in when the instructor picks Try again after a failure.
// The steps run in a fixed order: voting stops, the station's votes are delivered, and sendEnd()
// follows.
void TWMasterToolbarWindowController::endSession()
{
    m_model->setIsBlockingOverlayHidden(false);
    // Set before the wait for the votes, which can take time: from here on the remote is refused,
    // and socketDidChangeState() treats a drop as part of the end instead of starting a reconnect.
    m_pollingSessionModel->setIsEndSessionRequestInProgress(true);
    postNotification(kResultsWindowControlsShouldBeEnabledNotification, { { key(kEnabledKey), false } });
    postNotification(kUpdateBlockingOverlayAlphaNotification);
    if (m_attendeesWindowController)
        m_attendeesWindowController->updateIsBlockingOverlayHidden(false);
    // The station stops taking votes, and what it took goes to the service before the session (and its
    // open question) ends there.
    stopStationVoting();
    m_pollingController->keepVotingClosed();
    const QString sessionId = m_socket ? m_socket->sessionId().description() : QString();
    // sendEnd() runs from this callback and not before. An end sent ahead of the votes would close
    // the question they belong to.
    StationVotes::afterDeliveredOrAsked(this, sessionId, StationVotes::kDeliveryWait, [this] { sendEnd(); });
}

// Sends the end request, the first time and at each repeat. The answer comes back through
// endSessionCompleted().
void TWMasterToolbarWindowController::sendEnd()
{
    // Made once and kept over the repeats, so that the pauses between them belong to one end.
    // endSessionCompleted() drops it once the outcome is known.
    if (!m_endResend)
        m_endResend = std::make_unique<UnknownOutcome::Resend>(
            QString::fromLatin1(SocketOperations::declaration(SocketOperation::EndSession).name));
    // Without a socket the end counts as failed and takes the same path as a refusal by the
    // service, so the instructor still gets the choice to let the session go.
    if (!m_socketApi) {
        endSessionCompleted(VantryError(u"KeloSession"_s, -1, u"No session socket"_s));
        return;
    }
    qCInfo(lcKeloSession, "Ending the session");
    m_socketApi->endSessionWithHandler(MainQueue::bound(
        this, [this](const RestResult &, const VantryError &error) { endSessionCompleted(error); }));
}

// Tells the station to stop only when it is connected and a question is open; an end between two
// questions sends it nothing.
void TWMasterToolbarWindowController::stopStationVoting()
{
    GatewayPort &gateway = GatewayPort::current();
    if (gateway.isMoviraGatewayConnected() && m_socket && m_pollingController
        && m_pollingController->model()->pollingActive())
        gateway.pollStop();
}

// The end for a quitting program. The quit waits for done, so each path through here has to lead
// to it, whether the end was sent, failed or was never needed.
void TWMasterToolbarWindowController::endSessionForTermination(const std::function<void()> &done)
{
    // No one is left to answer a retry alert: the session is ended once, and the program goes
    // whatever the service says.
    // Kept already (given up after an outage, the alert still up): the kept votes end the session after them;
    // an end sent now would come before them.
    const bool kept = m_socket && KeptStationVotes::current().isWatching(m_socket->sessionId().description());
    // Three cases need no end from here: the session is finished, there is no socket to send
    // through, or its votes are kept and will end it later. The station is still stopped before
    // the program goes.
    if (m_isFinished || !m_socketApi || kept) {
        gatewaySessionStop();
        done();
        return;
    }
    stopStationVoting();
    StationVotes::afterDelivered(this, StationVotes::kTerminationWait, [this, done] {
        // Votes the service has not taken by now (an outage, a slow service) are kept, as when the instructor
        // leaves: the next start sends them, and ends the session there after them. Ending it now would make
        // the service refuse them.
        if (m_socket && StationVotes::heldVotes() > 0) {
            keepWhatIsLeft();
            done();
            return;
        }
        gatewaySessionStop();
        // Tested again because time has passed since the first test, and the session may have been
        // let go during the wait.
        if (!m_socketApi) {
            done();
            return;
        }
        // The user's id is read now and carried along: by the time the end fails, the user may be
        // signed out, and the record would then belong to no one. keepWhatIsLeft() uses it in
        // place of a new look-up.
        QuitSessionEnd::send(
            this, *m_socketApi, lcKeloSession(), u"session"_s,
            [this, userId = KeptStationVotes::signedInUserId(m_resolver)] { keepWhatIsLeft(userId); }, done);
    });
}

// Judges the outcome of an end. No answer leads to a question to the service, no error to a
// disconnect, and any other error to the failure alert. learnWhetherSessionEnded() also calls it,
// with an empty error for an ended session.
void TWMasterToolbarWindowController::endSessionCompleted(const VantryError &error)
{
    if (OutcomeUnknown::isOutcomeUnknown(error) && m_socket && !m_isCleanedUp) {
        // The service may have ended the session: "Trouble closing the session" would be a guess. The end
        // stays in progress until the service says whether the session ended.
        qCWarning(lcKeloSession, "The session's end got no answer (%s): asking the service whether it ended",
            qUtf8Printable(error.localizedDescription()));
        learnWhetherSessionEnded();
        return;
    }
    // The outcome is known, so the pacing of repeats is dropped; a later Try again starts with a
    // new one.
    m_endResend.reset();
    m_model->setIsBlockingOverlayHidden(true);
    // Has to be cleared before disconnectAfterEnd(): with the flag still set,
    // socketDidChangeState() would hold back the Closed report that follows the disconnect, and
    // the session would not finish.
    m_pollingSessionModel->setIsEndSessionRequestInProgress(false);
    postNotification(kResultsWindowControlsShouldBeEnabledNotification, { { key(kEnabledKey), true } });
    postNotification(kUpdateBlockingOverlayAlphaNotification);
    if (m_attendeesWindowController)
        m_attendeesWindowController->updateIsBlockingOverlayHidden(false);
    if (!error) {
        // Ended on the service: nothing is left for a next start to end. (A session let go otherwise, its end
        // failed or its socket lost, stays written down, and the next start ends it.)
        if (m_socket)
            KeptStationVotes::current().closed(m_socket->sessionId().description());
        disconnectAfterEnd();
    } else {
        endSessionFailed(error);
    }
}

// Handles the three answers to whether the session ended: true completes the end, false sends it
// again, and no value is treated as a failure that the instructor decides on.
void TWMasterToolbarWindowController::learnWhetherSessionEnded()
{
    if (!m_socket || m_isCleanedUp)
        return;
    UnknownOutcome::whetherSessionEnded(this, m_resolver.getFacilitatorCredentialedRestApiService(),
        m_socket->sessionId(), [this](std::optional<bool> ended) {
            // The answer may come late. If the end was settled another way in the meantime, its
            // flag is clear and this answer no longer counts.
            if (m_isCleanedUp || !m_pollingSessionModel->isEndSessionRequestInProgress())
                return;
            if (!ended) {
                // Refused to say: the instructor decides whether to try again.
                endSessionCompleted(VantryError(
                    u"KeloSession"_s, -1, u"The service did not say whether the session ended"_s));
                return;
            }
            if (*ended) {
                qCInfo(lcKeloSession, "The service says the session has ended");
                endSessionCompleted(VantryError());
                return;
            }
            // The end was lost on its way: the instructor's End stands, and is sent again (an ended session
            // ends again without change) until the service answers it.
            qCWarning(lcKeloSession, "The session still runs on the service: its end is sent again");
            // After a pause, as every asking again (a service answering both at once is not asked as fast as
            // it answers).
            if (m_endResend)
                m_endResend->after(this, [this] { sendEnd(); });
            else
                sendEnd();
        });
}

// Logs the failure, then asks whether to try again. Button 0 starts the whole end over; the other
// lets the session go here without its end being confirmed.
void TWMasterToolbarWindowController::endSessionFailed(const VantryError &error)
{
    qCWarning(lcKeloSession, "The session did not end: %s", qUtf8Printable(error.localizedDescription()));
    SessionTelemetry::logServiceError(error, fennicApplicationContext(__LINE__, "endSessionWithHandler"),
        SessionTelemetry::idTextOrMissing(
            m_socket ? std::optional<VantryID>(m_socket->sessionId()) : std::nullopt));
    // The alert carries the status level itself, so with the session's windows at the normal level
    // it stands above them.
    setWindowLevels(kNormalWindowLevel);
    // The modal alert handles events while it is up, and the controller can be deleted in that
    // time, so the pointer is checked before any member is used.
    const QPointer<TWMasterToolbarWindowController> alive(this);
    const int answer = runModalAlert(endSessionFailureAlert());
    // The session may have ended another way (closed by the service, the program quitting) meanwhile.
    if (!alive || m_isCleanedUp)
        return;
    if (answer == 0) {
        endSession();
        setWindowLevels(kStatusWindowLevel);
    } else {
        disconnectAfterEnd();
    }
}

// The order of the buttons is part of the contract: endSessionFailed() reads index 0 as Try again
// and index 1 as No.
Alert TWMasterToolbarWindowController::endSessionFailureAlert()
{
    Alert alert;
    alert.messageText = localized(kTroubleClosingSessionMessage);
    alert.informativeText = localized(kTroubleClosingSessionInformative);
    alert.buttons = { localized(kTryAgainButtonTitle), localized(kNoButtonTitle) };
    // Dismissed, the session is not let go: the end is asked for again.
    alert.cancelButton = 0;
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}

// Shows an alert and counts it for as long as it is up, which keeps the remote's commands out. The
// answer is returned even if the controller was deleted meanwhile, so a caller has to check that
// itself before it uses a member.
int TWMasterToolbarWindowController::runModalAlert(const Alert &alert)
{
    ++m_modalAlerts;
    const QPointer<TWMasterToolbarWindowController> alive(this);
    const int answer = AlertPresenter::current().runModal(alert);
    if (alive)
        m_modalAlerts = std::max(0, m_modalAlerts - 1);
    return answer;
}

// The remote works only while the session runs undisturbed: no end question, no counted alert, no
// outage and no end under way. During an outage the reconnecting panel alone makes this false,
// which is why the gate handles the A key before asking here.
bool TWMasterToolbarWindowController::takesRemoteCommands() const
{
    const bool endAlertShown = m_alertWindowController && m_alertWindowController->window()
        && m_alertWindowController->window()->isVisible();
    return !m_isCleanedUp && !m_isFinished && !endAlertShown && m_modalAlerts == 0 && !m_reconnectingWindow
        && !m_model->isReconnecting() && !m_pollingSessionModel->isEndSessionRequestInProgress();
}

// Lets the session go after its end, or after the instructor gave up on it. Votes the station
// still holds are told first, then the socket is disconnected, and the session finishes either
// with the Closed report or directly from here.
void TWMasterToolbarWindowController::disconnectAfterEnd()
{
    // Before the station's session stops: the votes it still holds are not counted, and are told.
    ++m_modalAlerts;
    const QPointer<TWMasterToolbarWindowController> alive(this);
    if (m_socket) {
        // Each vote is told under its question, as a question's own end tells it.
        StationVotes::QuestionNames questions;
        for (const KeloQuestionV5Ptr &question : m_pollingSessionModel->sortedQuestions())
            if (question && question->identifier() && question->questionNumber() > 0)
                questions.append({ question->identifier()->description(),
                    QCoreApplication::translate("StationVotes", "question %1")
                        .arg(question->questionNumber()) });
        StationVotes::tellNotCounted(m_socket->sessionId().description(), std::nullopt, QString(), questions);
    }
    if (!alive)
        return;
    m_modalAlerts = std::max(0, m_modalAlerts - 1);
    // Only an open or reconnecting socket reports Closed when it is disconnected.
    const bool canStillReport = m_socket
        && (m_socket->state() == VantrySocketState::Open
            || m_socket->state() == VantrySocketState::Reconnecting);
    if (m_socket)
        m_socket->disconnect();
    // A socket that closed or failed while the end request ran reports nothing more.
    if (!canStillReport || std::exchange(m_droppedEndReport, false))
        finishSession();
}

// ---- Toolbar commands ----

void TWMasterToolbarWindowController::togglePoll()
{
    // A toggle is ignored while the poll has a task running or the course settings are open; a
    // second press during a start or a stop would otherwise act on a state about to change.
    TWPollViewModel *pollModel = m_pollingController->model();
    if (pollModel->backgroundTaskCount() >= 1 || pollModel->courseSettingsWindowIsVisible())
        return;
    NotificationCenter::defaultCenter().post(key(
        pollModel->pollingActive() ? kOnPollingStopButtonNotification : kOnPollingStartButtonNotification));
}

// Opens or closes the poll window according to the visible button's state. Each column has its own
// polling button, so the one in use is looked up first.
void TWMasterToolbarWindowController::togglePollingWindow(const Notification &notification)
{
    const bool collapsed = m_model->toolbarIsCollapsed();
    TWToolbarButtons *visible
        = collapsed ? m_masterToolbarView->pollingButtonCollapsed() : m_masterToolbarView->pollingButton();
    TWToolbarButtons *hidden
        = collapsed ? m_masterToolbarView->pollingButton() : m_masterToolbarView->pollingButtonCollapsed();
    hidden->setState(visible->state());
    // A click has flipped the button before this runs. A call from replayToggle(), recognised by
    // its sender, has not, so the flip is made here.
    if (notification.object == this)
        visible->setState(visible->state() ? 0 : 1);
    TWPollViewModel *pollModel = m_pollingController->model();
    if (visible->state()) {
        pollModel->setWindowIsVisible(true);
        openPollWindow();
    } else {
        pollModel->setWindowIsVisible(false);
        if (m_pollingController->window() && m_pollingController->window()->isVisible())
            m_pollingController->window()->close();
    }
}

// Shows the poll window at its remembered place, or beside the panel if the two would overlap. A
// window that is already open is not moved or raised.
void TWMasterToolbarWindowController::openPollWindow()
{
    TWToolbarButtons *visible = m_model->toolbarIsCollapsed() ? m_masterToolbarView->pollingButtonCollapsed()
                                                              : m_masterToolbarView->pollingButton();
    visible->setState(1);
    TWDraggableWindow *pollWindow = m_pollingController->window();
    if (pollWindow == nullptr || pollWindow->isVisible()
        || m_pollingController->model()->courseSettingsWindowIsVisible())
        return;
    m_pollingController->model()->setWindowIsVisible(true);
    // The remembered frame is a first choice: the move below keeps it unless the opened window
    // would lie on the panel. Without a panel or a screen to measure against it is used as it is.
    const QRect frame
        = TWWindowFrameMemory::frameBasedFromParent(m_pollingController.get(), pollWindow, m_panel);
    const QScreen *screen = m_panel ? m_panel->screen() : nullptr;
    pollWindow->move(m_panel && screen ? pollWindowOriginBesidePanel(
                         frame, TWWindowPlacement::frameOf(m_panel), screen->availableGeometry())
                                       : frame.topLeft());
    // Opened by the keys (Space or Return on the toolbar's button): the keys go on in the window it opened. A
    // click leaves the focus, and the toolbar's place above the windows, as they were.
    const auto *pressed = qobject_cast<const TWToolbarButtons *>(QApplication::focusWidget());
    const bool openedByKeys = pressed != nullptr && pressed->showsFocusRing();
    pollWindow->show();
    pollWindow->raise();
    if (openedByKeys)
        TWFocusOnClick::takeFocus(pollWindow);
    keepClearOfReadingWindows();
    stayAboveOnceShown({ pollWindow });
    m_pollingController->startGlobalKey();
}

// Tries the left side of the panel first, then the right. With an open width of 300, a panel at x
// 500 gives 500 - 8 - 300 = 192. With the panel at 200 the result is -108, left of an area
// starting at 0, so the window goes right: a panel 30 wide has right() 229, and 229 + 1 + 8 = 238.
// The added 1 is there because QRect::right() is the last column inside.
QPoint TWMasterToolbarWindowController::pollWindowOriginBesidePanel(
    const QRect &frame, const QRect &panel, const QRect &available)
{
    // The window grows to the right as a question opens: it needs room for its open width.
    const QRect open(frame.topLeft(), QSize(kPollWindowOpenWidth, frame.height()));
    if (!open.intersects(panel))
        return frame.topLeft();
    const int left = panel.left() - kPollWindowGap - kPollWindowOpenWidth;
    return QPoint(left >= available.left() ? left : panel.right() + 1 + kPollWindowGap, panel.top());
}

// Works out new places and moves nothing itself. The panel is placed first, and the poll window
// then has to avoid the panel's new place too. A null frame stands for a window that is not shown
// and stays null.
TWMasterToolbarWindowController::SessionWindowFrames
TWMasterToolbarWindowController::framesClearOfReadingWindows(
    const SessionWindowFrames &frames, const QList<QRect> &readingWindows, const QRect &available)
{
    const auto covers = [](const QRect &frame, const QList<QRect> &others) {
        return std::any_of(
            others.begin(), others.end(), [&frame](const QRect &other) { return frame.intersects(other); });
    };
    SessionWindowFrames placed = frames;
    if (!frames.panel.isNull() && covers(frames.panel, readingWindows))
        placed.panel = TWWindowPlacement::frameClearOf(frames.panel, readingWindows, available);
    if (!frames.pollWindow.isNull()) {
        // A question widens the window to the right: it needs room for that.
        const QRect open(frames.pollWindow.topLeft(),
            QSize(std::max(frames.pollWindow.width(), kPollWindowOpenWidth), frames.pollWindow.height()));
        // The panel counts as an obstacle for the poll window only when it is shown.
        QList<QRect> others = readingWindows;
        if (!placed.panel.isNull())
            others.append(placed.panel);
        // The poll window moves if it would cover a reading window at its open width, or if the
        // panel has just moved onto it. An overlap with a panel that stayed put is left alone. The
        // search uses the open width, but only its corner is taken: the window keeps its present
        // size.
        if (covers(open, readingWindows) || (placed.panel != frames.panel && covers(open, others)))
            placed.pollWindow = QRect(
                TWWindowPlacement::frameClearOf(open, others, available).topLeft(), frames.pollWindow.size());
    }
    return placed;
}

// Hidden results windows are left out, since they cover nothing and need no room.
QList<QWidget *> TWMasterToolbarWindowController::visibleResultsWindows() const
{
    QList<QWidget *> windows;
    if (m_resultsCollectionController)
        for (TWResultsWindowController *results : m_resultsCollectionController->getResultsWindows())
            if (QWidget *window = results->window(); window && window->isVisible())
                windows.append(window);
    return windows;
}

// A newly shown window may be placed or stacked by the window system only later, so the positions
// are worked out again once it is exposed, and the panel is raised then. Null entries are allowed,
// as toggleParticipantsWindow() may pass one.
void TWMasterToolbarWindowController::stayAboveOnceShown(const QList<QWidget *> &windows)
{
    for (QWidget *window : windows)
        if (window != nullptr && window->isVisible())
            TWWindowPlacement::whenExposed(window, this, [this] {
                if (m_isCleanedUp || !m_panel || !m_panel->isVisible())
                    return;
                keepClearOfReadingWindows();
                m_panel->raise();
            });
}

// Moves the panel and the poll window off the windows one reads in, the results and the attendees.
// Those stay where they are. Call it again after showing any of them.
void TWMasterToolbarWindowController::keepClearOfReadingWindows()
{
    QList<QRect> reading;
    for (const QWidget *window : visibleResultsWindows())
        reading.append(TWWindowPlacement::frameOf(window));
    if (QWidget *attendees = m_attendeesWindowController ? m_attendeesWindowController->window() : nullptr;
        attendees && attendees->isVisible())
        reading.append(TWWindowPlacement::frameOf(attendees));
    QWidget *pollWindow = m_pollingController ? m_pollingController->window() : nullptr;
    SessionWindowFrames frames;
    if (m_panel && m_panel->isVisible())
        frames.panel = TWWindowPlacement::frameOf(m_panel);
    if (pollWindow && pollWindow->isVisible())
        frames.pollWindow = TWWindowPlacement::frameOf(pollWindow);
    if (reading.isEmpty() || (frames.panel.isNull() && frames.pollWindow.isNull()))
        return;
    // The return above leaves at least one of the two visible, so if the panel is not, pollWindow
    // is set and can supply the screen area.
    const SessionWindowFrames placed = framesClearOfReadingWindows(frames, reading,
        TWWindowPlacement::availableAreaOf(m_panel && m_panel->isVisible() ? m_panel.data() : pollWindow));
    // A hidden window's frame stays null on both sides of this comparison, so a missing panel or
    // poll window is not reached for here or below.
    if (placed.panel != frames.panel)
        m_panel->move(placed.panel.topLeft());
    if (placed.pollWindow != frames.pollWindow)
        pollWindow->move(placed.pollWindow.topLeft());
}

void TWMasterToolbarWindowController::toggleParticipantsWindow(const Notification &notification)
{
    if (!m_attendeesWindowController)
        return;
    TWToolbarButtons *visible = m_model->toolbarIsCollapsed()
        ? m_masterToolbarView->participantsButtonCollapsed()
        : m_masterToolbarView->participantsButton();
    if (notification.object == this)
        visible->setState(visible->state() ? 0 : 1);
    QWidget *window = m_attendeesWindowController->window();
    if (visible->state()) {
        // The remembered frame is applied only on opening; a window that is already up stays where
        // the instructor put it.
        if (!m_attendeesWindowController->getIsWindowVisible() && window)
            window->setGeometry(TWWindowFrameMemory::frameBasedFromParent(window, window, m_panel));
        m_attendeesWindowController->updateIsWindowVisible(true);
        keepClearOfReadingWindows();
        stayAboveOnceShown({ window });
        if (window)
            window->activateWindow();
    } else if (m_attendeesWindowController->getIsWindowVisible()) {
        m_attendeesWindowController->updateIsWindowVisible(false);
    }
}

// Called for the toolbar's button, the remote and replays. In target grading mode the button plays
// no part, and the windows follow the connection instead.
void TWMasterToolbarWindowController::toggleResultsWindow(const Notification &notification)
{
    TWResultsWindowsCollectionController *results = m_resultsCollectionController.get();
    if (m_isCleanedUp || results == nullptr)
        return;
    if (m_model->isTargetGradingModeEnabled()) {
        // This depends on the order in the reconnect steps: isReconnecting is set before
        // hideAllVisible() replays this toggle and cleared before unHideAll() does, so the same
        // call hides in the first case and shows in the second.
        if (m_model->isReconnecting()) {
            results->hideAllResultsWindows();
            results->hideAllTargetGradingWindows();
        } else if (!results->windowsAreVisible()) {
            results->unhideAfterReconnectWithWindowLevel(kStatusWindowLevel);
            stayAboveOnceShown(visibleResultsWindows());
        }
        return;
    }
    if (m_pollingController->model()->courseSettingsWindowIsVisible())
        return;
    TWToolbarButtons *button = m_masterToolbarView->getVisibleResultsButton();
    // The remote (or a replay) asks without pressing the button: it flips it, once there is a question.
    if (notification.object != m_masterToolbarView && !m_pollingSessionModel->sortedQuestions().empty())
        button->setState(button->state() ? 0 : 1);
    if (button->state()) {
        results->unhideWithWindowLevel(kStatusWindowLevel);
        // The toolbar stays within reach above the results, and beside them rather than on them.
        keepClearOfReadingWindows();
        if (m_panel)
            m_panel->raise();
        stayAboveOnceShown(visibleResultsWindows());
    } else
        results->hideAllResultsWindows();
}

// A notification without the flag changes nothing. On leaving the mode the results buttons of both
// columns are set pressed, so they agree whichever column is shown.
void TWMasterToolbarWindowController::isTargetGradingModeEnabled(const Notification &notification)
{
    const QVariant enabled = notification.userInfo.value(QString::fromLatin1(kIsEnabledKey));
    if (!enabled.isValid())
        return;
    m_model->setIsTargetGradingModeEnabled(enabled.toBool());
    if (!enabled.toBool()) {
        m_masterToolbarView->resultsButton()->setState(1);
        m_masterToolbarView->resultsButtonCollapsed()->setState(1);
    }
}

// Fits the panel to the other column with its top-right corner fixed. A panel at (100, 50) of 80
// by 400 that shrinks to 30 by 200 is taken as y -450 in bottom-left terms; the rule gives x 150
// and y -250, and turning back gives (150, 50). The right edge is at 180 both times.
void TWMasterToolbarWindowController::resizePanelForColumn(bool collapsed)
{
    // Set even when the panel is gone, so the model holds the chosen form in any case.
    m_model->setToolbarIsCollapsed(collapsed);
    if (!m_panel)
        return;
    const int height
        = collapsed ? m_masterToolbarView->getCollapsedHeight() : m_masterToolbarView->getExpandedHeight();
    const int width = collapsed ? kCollapsedToolbarWidth : TWMasterToolbarView::getExpandedToolbarWidth();
    // The top-right corner stays where it was; the rule works in bottom-left coordinates, taken here against
    // the top edge of the coordinate space (any fixed edge gives the same corner).
    const QRect old = m_panel->geometry();
    const QRectF resized = frameKeepingTopRight(
        QRectF(old.x(), -old.y() - old.height(), old.width(), old.height()), QSizeF(width, height));
    const QRect frame(int(resized.x()), int(-resized.y() - resized.height()), width, height);
    // The old column's size is still the minimum and would stop the panel from shrinking, so the
    // limit is lifted for the change and set to the new size afterwards.
    m_panel->setMinimumSize(0, 0);
    m_panel->setGeometry(frame);
    m_panel->setMinimumSize(frame.size());
    m_masterToolbarView->expandedToolbarView()->setVisible(!collapsed);
    m_masterToolbarView->collapsedToolbarView()->setVisible(collapsed);
    m_panel->raise();
}

// In bottom-left coordinates the right and top edges are x + width and y + height; the new size is
// taken off both. Results are cut toward zero, so 150.7 becomes 150 and -250.5 becomes -250.
QRectF TWMasterToolbarWindowController::frameKeepingTopRight(const QRectF &frame, const QSizeF &size)
{
    return QRectF(std::trunc(frame.x() + frame.width() - size.width()),
        std::trunc(frame.y() + frame.height() - size.height()), size.width(), size.height());
}

void TWMasterToolbarWindowController::collapse()
{
    resizePanelForColumn(true);
}

void TWMasterToolbarWindowController::expand()
{
    resizePanelForColumn(false);
}

// Releases the button in both columns, since the panel may be switched to the other one while the
// window is closed.
void TWMasterToolbarWindowController::pollWindowWillClose()
{
    m_masterToolbarView->pollingButton()->setState(0);
    m_masterToolbarView->pollingButtonCollapsed()->setState(0);
}

void TWMasterToolbarWindowController::attendeesWindowWillClose()
{
    m_masterToolbarView->updateAttendeesButtonState(0);
}

// Watches the Close events of the panel, the poll window and the attendees window. It only reacts
// and does not swallow them, so the close goes on. After cleanup() it does nothing, which matters
// because cleanup() closes windows itself.
bool TWMasterToolbarWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && !m_isCleanedUp) {
        if (watched == m_panel)
            cleanup();
        else if (m_pollingController && watched == m_pollingController->window()) {
            // Closed from the keys (its close button, the POLLING button's key): they go on on the toolbar.
            if (m_pollingController->window()->isActiveWindow())
                TWFocusOnClick::takeFocus(m_panel);
            pollWindowWillClose();
        } else if (m_attendeesWindowController && watched == m_attendeesWindowController->window()) {
            // As the poll window's: closed from the keys, they go on on the toolbar.
            if (m_attendeesWindowController->window()->isActiveWindow())
                TWFocusOnClick::takeFocus(m_panel);
            attendeesWindowWillClose();
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- Answer highlight, slides and course settings ----

void TWMasterToolbarWindowController::highlight(bool right)
{
    if (m_isCleanedUp || m_pollingController->model()->courseSettingsWindowIsVisible())
        return;
    // The same keys serve two purposes: with results on screen they move the highlighted answer,
    // without them they turn the slides. The slide case goes out as a notification that
    // nextSlide() or prevSlide() picks up.
    if (m_resultsCollectionController->windowsAreVisible()) {
        // The highlight stays put while a question takes answers.
        if (m_pollingController->model()->pollingActive())
            return;
        if (right)
            m_resultsCollectionController->highlightRightAnswer();
        else
            m_resultsCollectionController->highlightLeftAnswer();
        return;
    }
    NotificationCenter::defaultCenter().post(key(right ? kNextSlideNotification : kPrevSlideNotification));
}

void TWMasterToolbarWindowController::highlightRight()
{
    highlight(true);
}

void TWMasterToolbarWindowController::highlightLeft()
{
    highlight(false);
}

// An answer cannot be picked while a question takes votes or the course settings are open.
void TWMasterToolbarWindowController::selectAnswer()
{
    TWPollViewModel *pollModel = m_pollingController->model();
    if (m_isCleanedUp || pollModel->courseSettingsWindowIsVisible() || pollModel->pollingActive())
        return;
    m_resultsCollectionController->selectAnswer();
}

// Slides are turned with an arrow key press, as if typed, so no particular presenting program has
// to be known here.
void TWMasterToolbarWindowController::nextSlide()
{
    SyntheticKeys::current().postKeyPress(kVirtualKeyRightArrow);
}

void TWMasterToolbarWindowController::prevSlide()
{
    SyntheticKeys::current().postKeyPress(kVirtualKeyLeftArrow);
}

// Opens the course settings as a modal window above the session's others.
// removeCreateCourseController() takes the changes back when it closes, so the two must be kept in
// step.
void TWMasterToolbarWindowController::openSettingsWindow()
{
    if (m_isCleanedUp || !m_courseSettings.canOpen())
        return;
    m_masterToolbarView->settingsButton()->setState(0);
    m_masterToolbarView->settingsButtonCollapsed()->setState(0);
    setWindowLevels(kNormalWindowLevel);
    const QPointer<TWMasterToolbarWindowController> self(this);
    // The first callback brings an edited course, the second tells that the window is going away.
    QWidget *window = m_courseSettings.open(
        m_model->currentCourseMap(),
        [self](const JsonDictPtr &course) {
            if (self)
                self->courseWasEdited(course);
        },
        [this] {
            if (!m_isCleanedUp)
                removeCreateCourseController();
        });
    // No window came up, so no closing callback can be counted on to raise the session's windows
    // again; it is done here.
    if (window == nullptr) {
        setWindowLevels(kStatusWindowLevel);
        return;
    }
    window->setGeometry(TWWindowFrameMemory::frameBasedFromParent(window, window, m_panel));
    // While this is set, togglePoll(), openPollWindow(), toggleResultsWindow(), highlight() and
    // selectAnswer() hold back.
    m_pollingController->model()->setCourseSettingsWindowIsVisible(true);
    WindowLevels::current().setWindowLevel(window, kStatusWindowLevel);
    // Modal for the application, without a run of its own: the session's timers and pushes go on
    // underneath, and the remote's commands see the window through courseSettingsWindowIsVisible.
    ModalSession::showApplicationModal(window);
}

// Takes over an edited course: later look-ups, such as the course name in the kept record, read
// the new map, and the timer buttons follow its timer type.
void TWMasterToolbarWindowController::courseWasEdited(const JsonDictPtr &course)
{
    if (m_isCleanedUp || !course)
        return;
    m_model->setCurrentCourseMap(course);
    m_pollingController->updatePollingTimerButtonsHiddenState(isCountUpCourse(course));
}

void TWMasterToolbarWindowController::removeCreateCourseController()
{
    setWindowLevels(kStatusWindowLevel);
    if (m_pollingController)
        m_pollingController->model()->setCourseSettingsWindowIsVisible(false);
    // The course window had the keys (it is modal): they go back to the toolbar that opened it.
    TWFocusOnClick::takeFocus(m_panel);
}

// ---- Reconnecting ----

void TWMasterToolbarWindowController::socketStartedReconnecting()
{
    // Set before hideAllVisible() at the end of this method, because toggleResultsWindow() reads
    // it in target grading mode.
    m_model->setIsReconnecting(true);
    // A further report during the same outage changes nothing. m_droppedAt keeps the time of the
    // first drop, so the patience in socketFailed() is counted from there and not from the latest
    // attempt.
    if (m_reconnectingWindow)
        return;
    qCInfo(lcKeloSession, "The session's connection dropped; reconnecting");
    m_droppedAt = std::chrono::steady_clock::now();
    m_reconnectingWindow = std::make_unique<TWReconnectSessionWindowController>();
    TWReconnectSessionWindowController *panel = m_reconnectingWindow.get();
    QWidget *window = panel->window();
    window->move(TWWindowFrameMemory::frameBasedFromParent(panel, window, m_panel).topLeft());
    window->show();
    window->raise();
    window->activateWindow();
    QObject::connect(panel, &TWReconnectSessionWindowController::panelWillClose, this,
        [this, panel] { reconnectPanelWillClose(panel); });
    // Giving up with the station's votes still held loses them: the instructor is told first.
    panel->setCancelConfirmation([this, panel] {
        // The session coming back closes the question: there is nothing to leave then.
        return m_isFailing
            || StationVotes::leaveWithHeldVotes(
                panel->cancelQuestion(), [this](const Alert &alert) { return runModalAlert(alert); });
    });
    // From now on a stopped question waits for the service; socketReopened() clears this and lets
    // the stop go through.
    m_pollingController->setServiceUnreachable(true);
    // A question whose end is on its way takes no more votes either: the panel says so, and offers no Stop.
    if (m_pollingController->isStopWaitingForService() || m_pollingController->isEnding())
        panel->showQuestionStopped();
    else if (m_pollingController->model()->pollingActive())
        panel->setStopQuestionAction([this] { stopQuestionDuringOutage(); });
    hideAllVisible();
}

// Stops the running question without a connection and says whether it did. It refuses outside an
// outage, with no question open, while a poll task runs, or if a stop is waiting already. The
// remote's gate and the panel's stop action both come through here.
bool TWMasterToolbarWindowController::stopQuestionDuringOutage()
{
    TWPollViewModel *pollModel = m_pollingController ? m_pollingController->model() : nullptr;
    if (m_isCleanedUp || !m_reconnectingWindow || !pollModel || !pollModel->pollingActive()
        || pollModel->backgroundTaskCount() != 0 || m_pollingController->isStopWaitingForService())
        return false;
    qCInfo(lcKeloSession, "The question is stopped during an outage");
    m_pollingController->stopPoll();
    return true;
}

// Undoes the outage in order: the reconnecting flag and the retry timer first, then the windows,
// then the panel, and at last the waiting stop and the reload.
void TWMasterToolbarWindowController::socketReopened()
{
    qCInfo(lcKeloSession, "reconnect finished");
    m_model->setIsReconnecting(false);
    m_reconnectRetry.stop();
    unHideAll();
    // Released before it is told of the success: reconnectPanelWillClose() then no longer finds it
    // as the current panel and does not take its close for a cancel. It is deleted later, once its
    // own code is done running.
    if (TWReconnectSessionWindowController *panel = m_reconnectingWindow.release()) {
        panel->reconnectSuceeded();
        TWReconnectSessionWindowController::letGoLater(panel);
    }
    // A question stopped meanwhile ends on the service now, after the station's votes.
    m_pollingController->setServiceUnreachable(false);
    reloadAfterReconnect();
}

// Fetches from the service what was pushed during the outage: the participants and the answers of
// the open question.
void TWMasterToolbarWindowController::reloadAfterReconnect()
{
    if (!m_socket)
        return;
    m_pollingSessionModel->reloadLiveSession(
        m_socket->sessionId(), MainQueue::bound(this, [this](const AttendeeList &joined) {
            if (m_isCleanedUp)
                return;
            // The service's participants come with one string for a name each, as joins do.
            nameAttendeesFromRoster();
            if (m_attendeesWindowController)
                for (const TWPollingSessionAttendeeAdapterPtr &attendee : joined)
                    m_attendeesWindowController->updateAfterPollingSessionAttendeeDidJoin(attendee);
            // The poll window counts the answers of its open question from the pushes it missed too.
            const KeloQuestionV5Ptr open = m_pollingController->model()->currentPollingQuestion();
            if (open) {
                // Adds up the counts of all answers: 3, 5 and 0 make 8 votes.
                qint64 votes = 0;
                if (const JsonDictPtr counts = ResponsesAdapter(open, nullptr).responses())
                    for (const JsonDict::Entry &count : *counts)
                        votes += count.second.toInt64();
                // A target question's answers are points, counted in no bucket: its count is left as it is.
                TWPollViewModel *pollModel = m_pollingController->model();
                // The count is only raised. With 8 from the reload, a shown 6 becomes 8 but a
                // shown 9 stays, since newer pushes may have come in before the reload was done.
                if (votes > pollModel->voteCount())
                    pollModel->setVoteCount(votes);
            }
        }));
}

void TWMasterToolbarWindowController::socketFailed()
{
    // Retries go on only during an outage that the instructor has not cancelled and that is still
    // shorter than the patience. A first connection that fails has no reconnecting panel, so it
    // goes straight to the alert.
    const bool patient = m_reconnectingWindow && !m_reconnectingWindow->canceled()
        && std::chrono::steady_clock::now() - m_droppedAt < m_reconnectPatience;
    if (patient) {
        // The socket tries once after a drop; an outage of a few seconds more should not end the class's
        // session, so it is asked to open again while the panel shows.
        qCInfo(lcKeloSession, "The session's socket did not open again; trying once more");
        m_reconnectRetry.start(m_reconnectRetryDelay);
        return;
    }
    m_model->setIsReconnecting(false);
    // Read before the close below, which can release the panel through cancelReconnectSteps().
    const bool afterOutage = m_reconnectingWindow != nullptr;
    // Changes what the panel's close does: it needs no confirmation, and reconnectPanelWillClose()
    // takes only the cancel steps. The votes are then kept once, by the call further down, and not
    // by cancelReconnect() as well.
    m_isFailing = true;
    if (m_reconnectingWindow && m_reconnectingWindow->window())
        m_reconnectingWindow->window()->close();
    m_isFailing = false;
    // Given up after an outage: what the station took is kept for the service as when the instructor leaves,
    // at once: the station takes nothing more for a session given up, and a quit while the alert is up finds
    // the votes kept (for the instructor signed in now).
    if (afterOutage)
        keepWhatIsLeft();
    // The alert lets events run, and a quit or another close may delete the controller before it
    // returns.
    const QPointer<TWMasterToolbarWindowController> alive(this);
    runModalAlert(TWReconnectSessionWindowController::sessionReconnectFailedAlert());
    if (!alive)
        return;
    finishSession();
}

// Acts only on a cancel of the current panel. A panel already released, or one closing after a
// successful reconnect, is ignored.
void TWMasterToolbarWindowController::reconnectPanelWillClose(TWReconnectSessionWindowController *panel)
{
    if (panel != m_reconnectingWindow.get() || !panel->canceled())
        return;
    if (m_isFailing)
        cancelReconnectSteps();
    else
        cancelReconnect();
}

// Ends the waiting for a connection and says whether a Closed report will follow. If not, the
// caller has to finish the session itself.
bool TWMasterToolbarWindowController::cancelReconnectSteps()
{
    qCInfo(lcKeloSession, "Reconnection canceled");
    m_reconnectRetry.stop();
    // Forgets the list of hidden windows: a session given up brings none of them back.
    m_model->setHiddenWindowsOnReconnect(std::nullopt);
    // Closing: it is let go once its close is over.
    if (TWReconnectSessionWindowController *panel = m_reconnectingWindow.release())
        TWReconnectSessionWindowController::letGoLater(panel);
    m_model->setReconnectFailed(true);
    m_model->setIsReconnecting(false);
    // Read before disconnect(), after which the state may no longer tell what the socket was
    // doing.
    const bool willReportClosed = m_socket
        && (m_socket->state() == VantrySocketState::Open
            || m_socket->state() == VantrySocketState::Reconnecting);
    if (m_socket)
        m_socket->disconnect();
    return willReportClosed;
}

// Hands the session over to the kept votes: user, session, open question, server and course name,
// so that the end can be made later. An empty userId means the user signed in now; a quitting
// program passes one it read earlier.
void TWMasterToolbarWindowController::keepWhatIsLeft(const QString &userId)
{
    if (!m_socket)
        return;
    // The station's votes go on to the service, and the session and its open question end there after them.
    const KeloQuestionV5Ptr open
        = m_pollingController ? m_pollingController->model()->currentPollingQuestion() : KeloQuestionV5Ptr();
    // The station flag is cleared as it is handed over, so a later gatewaySessionStop() acts only
    // if a station is still connected.
    KeptStationVotes::current().leave(KeptStationVotes::endingThrough(m_resolver),
        userId.isEmpty() ? KeptStationVotes::signedInUserId(m_resolver) : userId,
        m_socket->sessionId().description(),
        open && open->identifier() ? open->identifier()->description() : QString(),
        gatewayServerFromServerString(m_resolver.currentServerString()),
        std::exchange(m_isGatewaySessionStarted, false) || GatewayPort::current().isMoviraGatewayConnected(),
        m_model->currentCourseMap()
            ? m_model->currentCourseMap()->value(QString::fromLatin1(COURSE_NAME_KEY)).toString()
            : QString());
}

void TWMasterToolbarWindowController::cancelReconnect()
{
    // Comes before the cancel steps, while the socket and the open question are still there: the
    // disconnect can lead through a Closed report to cleanup().
    keepWhatIsLeft();
    // A socket between two attempts (failed, or opening) reports no Closed: the session ends here.
    if (!cancelReconnectSteps())
        finishSession();
}

// Runs the toggle that a stored name stands for. Since toggles work both ways, hideAllVisible()
// and unHideAll() use the same names, once to hide and once to show. A name it does not know does
// nothing.
void TWMasterToolbarWindowController::replayToggle(const QString &handler)
{
    // A replay comes from this controller: each toggle flips its own button.
    Notification replay;
    replay.object = this;
    if (handler == QLatin1String(kTogglePollingWindowHandler))
        togglePollingWindow(replay);
    else if (handler == QLatin1String(kToggleResultsWindowHandler))
        toggleResultsWindow(replay);
    else if (handler == QLatin1String(kToggleParticipantsWindowHandler))
        toggleParticipantsWindow(replay);
}

void TWMasterToolbarWindowController::hideAllVisible()
{
    // A list that exists means the windows are hidden already. Going on would find none visible
    // and replace the list with an empty one, and unHideAll() would then bring nothing back.
    if (m_model->hiddenWindowsOnReconnect())
        return;
    QStringList hidden;
    if (m_pollingController->model()->windowIsVisible())
        hidden.append(key(kTogglePollingWindowHandler));
    if (m_resultsCollectionController->windowsAreVisible())
        hidden.append(key(kToggleResultsWindowHandler));
    if (m_attendeesWindowController && m_attendeesWindowController->getIsWindowVisible())
        hidden.append(key(kToggleParticipantsWindowHandler));
    // Stored before the replays, which change the very states that the list was made from.
    m_model->setHiddenWindowsOnReconnect(hidden);
    for (const QString &name : hidden)
        replayToggle(name);
    if (m_panel)
        m_panel->hide();
}

void TWMasterToolbarWindowController::unHideAll()
{
    // Without a stored list nothing is replayed, but the panel is shown all the same.
    const QStringList hidden = m_model->hiddenWindowsOnReconnect().value_or(QStringList());
    for (const QString &name : hidden)
        replayToggle(name);
    if (m_panel) {
        m_panel->show();
        m_panel->raise();
        // Mapped after the windows it hides behind, it may still be stacked under the focused one.
        stayAboveOnceShown({ m_panel });
    }
    // Cleared last, so that the next outage can record its own windows; hideAllVisible() refuses
    // while a list exists.
    m_model->setHiddenWindowsOnReconnect(std::nullopt);
}

// ---- Clean-up ----

void TWMasterToolbarWindowController::cleanup()
{
    // The flag is set before any work, since closing windows below sends Close events back to
    // eventFilter(), and these must not start a second clean-up.
    if (std::exchange(m_isCleanedUp, true))
        return;
    qCInfo(lcKeloSession, "Polling session cleaned up");
    // A session let go another way (its panel closed, the application quitting) leaves no station session.
    if (!std::exchange(m_isFinished, true))
        gatewaySessionStop();
    m_pollingSessionModel->cleanup();
    m_model->stopNetworkIconTimer();
    // Saved while the panel still exists; the destructor deletes it right after this method.
    if (m_panel)
        TWWindowFrameMemory::saveFrame(this, m_panel);
    if (m_pollingController && m_pollingController->window())
        m_pollingController->window()->close();
    if (m_alertWindowController && m_alertWindowController->window())
        m_alertWindowController->window()->close();
    // Timers, the vote watch and the remote's gate stop before the references go, so that none of
    // them calls into a session being taken apart.
    m_reconnectRetry.stop();
    m_stationVotes.stop();
    TWInstructorRemote::clearGate(this);
    if (TWReconnectSessionWindowController *panel = m_reconnectingWindow.release()) {
        panel->setIsReconnectSuceeded(true); // closed with the session, not a cancel
        if (panel->window())
            panel->window()->close();
        TWReconnectSessionWindowController::letGoLater(panel);
    }
    if (SessionCourseSettingsWindow *settings = m_courseSettings.current(); settings && settings->window())
        settings->window()->close();
    // Has to come before clearReferences(), which forgets this pointer.
    if (m_attendeesWindowController)
        m_attendeesWindowController->cleanupPollingSessionState();
    if (m_resultsCollectionController)
        m_resultsCollectionController->closeAll();
    clearReferences();
}

// Cuts the ties to everything that can still call in. Meant for cleanup(), after the windows have
// been closed.
void TWMasterToolbarWindowController::clearReferences()
{
    // Removes every observer registered under this controller, from both observeFromView() and
    // observeFromAnyone().
    NotificationCenter::defaultCenter().removeObserver(this);
    m_model->clearReferences();
    if (m_masterToolbarView)
        m_masterToolbarView->clearReferences();
    if (m_pollingController) {
        m_pollingController->endGlobalKey();
        m_pollingController->clearReferences();
    }
    if (m_resultsCollectionController)
        m_resultsCollectionController->cleanup();
    if (m_attendeesWindowController) {
        // The attendees window is not owned by the session and may live on, so the filter is taken
        // off while the pointer to it is still known.
        if (QWidget *window = m_attendeesWindowController->window())
            window->removeEventFilter(this);
        m_attendeesWindowController = nullptr;
    }
    if (m_socket) {
        // The delegate goes before the disconnect, so that the Closed report this may cause does
        // not come back to a controller already cleaned up.
        m_socket->setDelegate(nullptr);
        m_socket->disconnect();
    }
}
