#pragma once
// Runs one live polling session of one course from the dashboard's start until its socket closes: it owns
// the session socket and its API, the toolbar's model and view in a small floating panel, the polling
// session model and the poll window; it follows the socket's states and pushed events, starts and stops the
// base station's session, keeps the session's windows at one level and runs the end-of-session dialogue.
//
// Main thread only. The panel's close runs the clean-up; the dashboard then lets the controller go.

#include "live/AttendeeNames.h"
#include "live/SessionCourseSettingsWindowHolder.h"
#include "live/reconnect/TWReconnectSessionWindowController.h"
#include "live/station/StationVotesWatch.h"
#include "session/toolbar/MasterToolbarWindow.h"
#include "session/toolbar/TWMasterToolbarView.h"
#include "widgets/TWCustomWindowFrameView.h"

#include "frame/UnknownOutcome.h"

#include "core/JsonValue.h"
#include "core/VantryError.h"
#include "realtime/FacilitatorSessionSocketDelegate.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class FacilitatorSessionSocket;
class FacilitatorSocketApi;
class TWAlertWindowController;
class TWMasterToolbarViewModel;
class TWPollWindowController;
class TWResultsWindowsCollectionController;
struct Notification;

inline constexpr char kEndYourSessionTitle[] = "End Your Session?";
inline constexpr char kEndYourSessionMessage[] = "Ending your session will disconnect you from the server.";
inline constexpr char kDontEndButtonTitle[] = "Don't End";
inline constexpr char kEndSessionButtonTitle[] = "End Session";
inline constexpr char kTroubleClosingSessionMessage[] = "KELO is having trouble closing the session";
inline constexpr char kTroubleClosingSessionInformative[]
    = "Sessions that are left open will not appear in the Session History until another session is "
      "started. Would you like to try closing the session again?";
inline constexpr char kTryAgainButtonTitle[] = "Try Again";
inline constexpr char kNoButtonTitle[] = "No";
inline constexpr char kWelcomeMessage[] = "WELCOME";
// Observed from anyone: the toolbar's start or stop command, and the poll window to be shown.
inline constexpr char kOnPollingToggleNotification[] = "onPollingToggle";
inline constexpr char kOpenPollingWindowNotification[] = "openPollingWindow";
// Posted by the answer-highlight commands when no results window shows: the presentation in front turns a
// slide (the session posts the arrow key itself).
inline constexpr char kNextSlideNotification[] = "nextSlide";
inline constexpr char kPrevSlideNotification[] = "prevSlide";
// The entries of the hidden-window list: the toggle handlers that hide a window and show it again.
inline constexpr char kTogglePollingWindowHandler[] = "togglePollingWindow:";
inline constexpr char kToggleResultsWindowHandler[] = "toggleResultsWindow:";
inline constexpr char kToggleParticipantsWindowHandler[] = "toggleParticipantsWindow:";
// The base station's session type of a polling session.
inline constexpr int kGatewayPollingSessionType = 2;

class TWMasterToolbarWindowController : public QObject,
                                        public MasterToolbarWindow,
                                        public FacilitatorSessionSocketDelegate {
    Q_OBJECT
public:
    // Builds everything of the session for the course (a dictionary the controller may keep); nothing is
    // connected and the panel is not shown.
    TWMasterToolbarWindowController(const JsonDictPtr &course, const QString &instructorRemote,
        TWDependencyResolver &resolver, QObject *parent = nullptr);
    ~TWMasterToolbarWindowController() override;

    // What the settings button opens: the course settings window of the session's course.
    void setCourseSettingsWindowFactory(SessionCourseSettingsWindowFactory factory)
    {
        m_courseSettings.setFactory(std::move(factory));
    }

    // ---- MasterToolbarWindow ----
    QObject *object() override { return this; }
    // The floating panel.
    QWidget *window() const override;
    TWPollingSessionModel *pollingSessionModel() const override { return m_pollingSessionModel; }
    // Keeps the window; an attendance session it shows lights the toolbar's attendees buttons.
    void updateAttendeesWindowController(AttendeesWindow *attendeesWindow) override;
    void initialize() override;
    void endSessionForTermination(const std::function<void()> &done) override;

    bool hasConnectedOnce() const { return m_hasConnectedOnce; }
    TWMasterToolbarViewModel *model() const { return m_model; }
    TWMasterToolbarView *masterToolbarView() const { return m_masterToolbarView; }
    TWPollWindowController *pollingController() const { return m_pollingController.get(); }
    AttendeesWindow *attendeesWindowController() const { return m_attendeesWindowController; }
    // "Trouble closing the session": Try Again or let it go.
    static Alert endSessionFailureAlert();
    TWAlertWindowController *alertWindowController() const { return m_alertWindowController.get(); }
    // The "Reconnecting..." panel while a reconnect runs, else null.
    TWReconnectSessionWindowController *reconnectingWindow() const { return m_reconnectingWindow.get(); }
    // The course settings window while it is open, else null.
    SessionCourseSettingsWindow *createCourseController() const { return m_courseSettings.current(); }
    TWResultsWindowsCollectionController *resultsCollectionController() const
    {
        return m_resultsCollectionController.get();
    }
    std::shared_ptr<FacilitatorSessionSocket> socket() const { return m_socket; }
    std::shared_ptr<FacilitatorSocketApi> socketApi() const { return m_socketApi; }
    // Whether the clean-up has run.
    bool isCleanedUp() const { return m_isCleanedUp; }
    // Whether the toolbar takes a command now, so the instructor's remote may act: no alert up, no end
    // request running, no reconnect.
    bool takesRemoteCommands() const;

    // The session's controls (the toolbar's, the poll window's) enabled and the attendees window's veil
    // lifted exactly when enabled is set.
    void controlsShouldBeEnabled(bool enabled);
    // Moves the panel, the poll window and the attendees window to the level together.
    void setWindowLevels(int level);

    // ---- FacilitatorSessionSocketDelegate ----
    void socketDidChangeState(VantrySocketState newState, VantrySocketState oldState) override;
    void sessionEvent(const VantryID &sessionId) override;
    void answerEvent(const QList<KeloAnswerUpdatePtr> &answers) override;
    void sessionJoinedEvent(const QList<ParticipantJoinEventPtr> &participants) override;
    void sessionLeaveEvent(const QList<VantryID> &userIds) override;
    void attendanceSessionCreateEvent(const VantryID &attendanceId) override;
    void attendanceSessionEndEvent(const VantryID &attendanceId) override;
    void attendanceSessionCheckInEvent(const QList<TWAttendanceSessionCheckinEventV1Ptr> &checkIns) override;

    // ---- Handlers ----
    // The end-of-session dialogue: overlays on, windows at the normal level, the confirmation shown.
    void close();
    void endSession();
    void togglePoll();
    void togglePollingWindow(const Notification &notification);
    void openPollWindow();
    void toggleParticipantsWindow(const Notification &notification);
    void toggleResultsWindow(const Notification &notification);
    void isTargetGradingModeEnabled(const Notification &notification);
    void collapse();
    void expand();
    // The answer highlight of the results windows moved; with none showing, the presentation's slide turned.
    void highlightRight();
    void highlightLeft();
    void selectAnswer();
    // A right (left) arrow key posted to the application in front.
    void nextSlide();
    void prevSlide();
    // The course settings window, modal, with the session's windows below it.
    void openSettingsWindow();
    void courseWasEdited(const JsonDictPtr &course);
    void removeCreateCourseController();

    // ---- Reconnecting ----
    // The session's visible windows hidden (and remembered) behind the reconnect panel, the toolbar too.
    void hideAllVisible();
    // The windows hidden by hideAllVisible shown again, the toolbar too.
    void unHideAll();
    // The user gave the reconnect up: the session ends.
    void cancelReconnect();
    // The instructor left during an outage: what the station took and the session's end wait for the service.
    // userId names the instructor the session is kept for; the one signed in when none is given (a quit lets
    // go of a sign-in not to be remembered before the program's end keeps what is left).
    void keepWhatIsLeft(const QString &userId = QString());
    // The running question's Stop while the reconnect panel shows (its button, the remote's A): the voting
    // ends at once, the question on the service once it answers; false when there is nothing to stop.
    bool stopQuestionDuringOutage();
    // How long after a drop the session keeps trying to open its socket again before it gives up (the
    // socket itself tries once); zero gives up at the socket's first failure.
    void setReconnectPatience(std::chrono::milliseconds patience) { m_reconnectPatience = patience; }
    void setReconnectRetryDelay(std::chrono::milliseconds delay) { m_reconnectRetryDelay = delay; }

    // The panel's frame (bottom-left origin, y upwards) resized to size with its top-right corner kept, the
    // origin cut to whole points toward zero.
    static QRectF frameKeepingTopRight(const QRectF &frame, const QSizeF &size);
    // Runs once however often it is called: everything of the session let go, the socket disconnected.
    void cleanup();

    // The host and port the base station posts its votes to: the server address's port, or its scheme's
    // (443 for https, 80 for http) when it names none.
    static QString gatewayServerFromServerString(const QString &serverString);
    // Where the poll window opens: at frame's origin, unless it would cover the toolbar panel once open;
    // then level with the panel, to its left (to its right where the screen ends).
    static QPoint pollWindowOriginBesidePanel(const QRect &frame, const QRect &panel, const QRect &available);
    // Where the toolbar panel and the poll window go so as not to cover the windows the instructor reads
    // (the results and the attendees window): beside them, each moved only when it covers one. The poll
    // window counts at its open width and keeps clear of the panel too. Null frames stand for windows not
    // shown, which stay as they are.
    struct SessionWindowFrames {
        QRect panel;
        QRect pollWindow;
    };
    static SessionWindowFrames framesClearOfReadingWindows(
        const SessionWindowFrames &frames, const QList<QRect> &readingWindows, const QRect &available);
    // Moves the toolbar panel and the poll window off the results and attendees windows shown.
    void keepClearOfReadingWindows();
    // Once each of windows, just shown, is on the screen: the toolbar kept clear of the reading windows again
    // (their frames are known by then) and raised over them. The window manager stacks a window it maps above
    // the others of its layer, the toolbar's too, so a raise made before that loses.
    void stayAboveOnceShown(const QList<QWidget *> &windows);
    // The results windows shown now.
    QList<QWidget *> visibleResultsWindows() const;
    // The names the session shows for its students: the roster's (loaded as the session starts); until it is
    // in, or for a student it does not list, the announced name whole.
    const AttendeeNames &attendeeNames() const { return m_attendeeNames; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPanel();
    void createObservers();
    void clearReferences();
    void observeFromView(const char *name, std::function<void(const Notification &)> handler);
    void observeFromAnyone(const char *name, std::function<void(const Notification &)> handler);
    void postNotification(const char *name, const QVariantMap &userInfo = {});
    void showEndSessionAlert();
    void dontEndPressed();
    // The session goes on after its end was declined: its windows as they were before the question.
    void keepSession();
    // Whether the session's windows may close with it (see endSessionPressed); false when the instructor
    // stays, or the toolbar went during a question.
    bool sessionWindowsMayClose();
    void endSessionPressed();
    void endSessionCompleted(const VantryError &error);
    // The session's end, sent now (the station's votes waited for already).
    void sendEnd();
    // After an end whose outcome is unknown: asks the service (until it answers) whether the session ended,
    // and sends the end again while it still runs there.
    void learnWhetherSessionEnded();
    void endSessionFailed(const VantryError &error);
    // Disconnects the socket; when it can no longer report Closed (it dropped while the end request ran),
    // the session is ended here.
    void disconnectAfterEnd();
    // The gateway's session stopped and the panel closed.
    void finishSession();
    // The live session written down for a next start, with its open question (empty: none).
    void writeDownLiveSession(const QString &questionId, bool untilWritten = false);
    void gatewaySessionStop();
    // Stops the station's voting for the running question, if one runs.
    void stopStationVoting();
    // Runs an alert modally, counted so that the instructor's remote does nothing meanwhile.
    int runModalAlert(const Alert &alert);
    void pollWindowWillClose();
    void attendeesWindowWillClose();
    void resizePanelForColumn(bool collapsed);
    // Calls the toggle handler a hidden-window entry names as a replay from this controller.
    void replayToggle(const QString &handler);
    void socketStartedReconnecting();
    void socketReopened();
    // The participants and answers pushed while the socket was closed, taken from the service.
    void reloadAfterReconnect();
    // The roster's names for the session's students it lists; the others keep theirs.
    void nameAttendeesFromRoster() const;
    void socketFailed();
    void reconnectPanelWillClose(TWReconnectSessionWindowController *panel);
    // The steps of a cancelled reconnect; true when the socket will still report Closed.
    bool cancelReconnectSteps();
    void highlight(bool right);

    TWDependencyResolver &m_resolver;
    bool m_hasConnectedOnce = false;
    bool m_isCleanedUp = false;
    // The instructor's End, from its first send until the service settled it (in flight meanwhile).
    std::unique_ptr<UnknownOutcome::Resend> m_endResend;
    bool m_isFinished = false;
    // The gateway runs a station session for this one (until it is stopped or left), whatever the plug state.
    bool m_isGatewaySessionStarted = false;
    // A Closed or Error report dropped while the end request ran.
    bool m_droppedEndReport = false;
    int m_modalAlerts = 0; // alerts run modally over the session now
    QString m_courseId;
    std::shared_ptr<FacilitatorSessionSocket> m_socket;
    std::shared_ptr<FacilitatorSocketApi> m_socketApi;
    TWMasterToolbarViewModel *m_model = nullptr;
    TWPollingSessionModel *m_pollingSessionModel = nullptr;
    AttendeeNames m_attendeeNames;
    std::unique_ptr<TWPollWindowController> m_pollingController;
    std::unique_ptr<TWResultsWindowsCollectionController> m_resultsCollectionController;
    QPointer<TWCustomWindowFrameView> m_panel;
    QPointer<TWMasterToolbarView> m_masterToolbarView;
    // Its factory is handed in by whoever makes the toolbar; the settings button does nothing without one.
    SessionCourseSettingsWindowHolder m_courseSettings;
    std::unique_ptr<TWReconnectSessionWindowController> m_reconnectingWindow;
    // When the connection dropped, while a reconnect runs.
    std::chrono::steady_clock::time_point m_droppedAt;
    std::chrono::milliseconds m_reconnectPatience = kDefaultReconnectPatience;
    std::chrono::milliseconds m_reconnectRetryDelay = kDefaultReconnectRetryDelay;
    QTimer m_reconnectRetry;
    StationVotesWatch m_stationVotes;
    // The socket failed for good: the reconnect panel's close only cancels, the failure ends the session.
    bool m_isFailing = false;
    std::unique_ptr<TWAlertWindowController> m_alertWindowController;
    AttendeesWindow *m_attendeesWindowController = nullptr;
};
