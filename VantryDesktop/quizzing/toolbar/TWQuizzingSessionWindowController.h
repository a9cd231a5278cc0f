#pragma once
// Runs one live quizzing session from the dashboard's start until its socket closes: it owns the
// session socket and its API, the session model, the start-quiz window and the answers-and-results
// window, and while they are up the reconnect panel and the end-session alert. The attendees window is
// the dashboard's, lent for the session. It is the socket's delegate: it follows the socket's states,
// turns the pushed events into the model's participants and progress, and starts and stops the base
// station's quizzing session.
//
// The base station's session it started is stopped on every way out (closed, lost, a reconnect given
// up, a session that never loaded, the clean-up), so the next session's start is not refused.
//
// Main thread only. The dashboard calls cleanup() when the toolbar closed or the session failed, before
// letting the controller go.

#include "live/AttendeeNames.h"
#include "live/SessionCourseSettingsWindowHolder.h"
#include "live/TWQuizzingSessionAttendeeAdapter.h"
#include "live/reconnect/TWReconnectSessionWindowController.h"
#include "live/station/StationVotesWatch.h"
#include "quizzing/QuizzingAnswersAndResultsWindow.h"
#include "quizzing/QuizzingWindows.h"

#include "alerts/AlertPresenter.h"
#include "core/VantryError.h"
#include "frame/UnknownOutcome.h"
#include "realtime/FacilitatorSessionSocketDelegate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

#include <memory>
#include <vector>

class FacilitatorSessionSocket;
class FacilitatorSocketApi;
class QLabel;
class TWAlertWindowController;
class TWCustomWindowFrameView;
class TWQuizzingSessionModel;
class TWReconnectSessionWindowController;
class TWStartQuizWindowController;
class TWToolbarButtons;
struct Notification;

inline constexpr char kQuizzingWelcomeMessage[] = "QUIZZING";
// The base station's session type of a quizzing session.
inline constexpr int kGatewayQuizzingSessionType = 3;
// The names of windowsHiddenDuringReconnect.
inline constexpr char kHiddenStartQuizWindow[] = "startQuiz";
inline constexpr char kHiddenAnswerAndResultsWindow[] = "answerAndResults";
inline constexpr char kHiddenParticipantsWindow[] = "participants";
// Ending the session.
inline constexpr char kEndingSessionQuizRunningMessage[]
    = "Ending your session will stop the quiz and disconnect you from the server. Quizzes cannot be "
      "restarted.";
inline constexpr char kEndingSessionMessage[] = "Ending your session will disconnect you from the server.";
inline constexpr char kTroubleClosingQuizzingSessionMessage[] = "KELO is having trouble closing the session";
inline constexpr char kTroubleClosingQuizzingSessionInformative[]
    = "Sessions that are left open will not appear in the Session History until another session is started. "
      "Would you like to try closing the session again?";
inline constexpr char kTryAgainButton[] = "Try Again";
inline constexpr char kNoButton[] = "No";

class TWQuizzingSessionWindowController : public QObject,
                                          public QuizzingSessionWindow,
                                          public FacilitatorSessionSocketDelegate {
    Q_OBJECT
public:
    TWQuizzingSessionWindowController(const QuizzingSessionWindowArguments &arguments,
        TWDependencyResolver &resolver,
        const QuizzingAnswersAndResultsWindowFactory &answersAndResultsFactory = {},
        QObject *parent = nullptr);
    ~TWQuizzingSessionWindowController() override;

    // What the settings button opens: the course settings window of the session's course.
    void setCourseSettingsWindowFactory(SessionCourseSettingsWindowFactory factory)
    {
        m_courseSettings.setFactory(std::move(factory));
    }
    SessionCourseSettingsWindow *courseSettingsWindow() const { return m_courseSettings.current(); }

    // ---- QuizzingSessionWindow ----
    QObject *object() override { return this; }
    QWidget *window() const override;
    void initialize() override;
    void updateAttendeesWindowController(LiveAttendeesWindow *attendeesWindow) override;
    void updateIsQuizzingSessionWindowVisible(bool visible) override;
    void updateWindowFrameOrigins() override;
    bool getIsReconnecting() const override;
    bool getReconnectFailed() const override;
    void endSessionForTermination(const std::function<void()> &done) override;
    void cleanup() override;

    // For tests: how long and how often a dropped socket is asked to open again.
    void setReconnectPatience(std::chrono::milliseconds patience) { m_reconnectPatience = patience; }
    void setReconnectRetryDelay(std::chrono::milliseconds delay) { m_reconnectRetryDelay = delay; }

    TWQuizzingSessionModel *model() const { return m_model; }
    std::shared_ptr<FacilitatorSessionSocket> socket() const { return m_socket; }
    TWStartQuizWindowController *startQuizController() const { return m_startQuizController.get(); }
    QuizzingAnswersAndResultsWindow *answersAndResultsController() const
    {
        return m_answersAndResultsController.get();
    }
    TWReconnectSessionWindowController *reconnectingWindow() const { return m_reconnectingWindow.get(); }
    TWAlertWindowController *alertWindowController() const { return m_alertWindowController.get(); }
    bool hasConnectedOnce() const { return m_hasConnectedOnce; }
    bool isGatewaySessionStarted() const { return m_isGatewaySessionStarted; }
    TWToolbarButtons *button(const QString &objectName) const;
    QLabel *participantsCountLabel() const { return m_participantsCountLabel; }

    // ---- Toolbar actions ----
    void quizzingToggle();
    void answerAndResultsToggle();
    void participantsToggle();
    void settingsToggle();
    void courseSettingsWindowWillClose();
    void collapse();
    void expand();
    // Asks to end the session (confirmation, then the end request).
    void closeButton();
    void endSession();
    // What a refused end request asks: "Try Again" (first) or "No".
    static Alert endSessionFailureAlert();

    // ---- FacilitatorSessionSocketDelegate ----
    void socketDidChangeState(VantrySocketState newState, VantrySocketState oldState) override;
    void sessionEvent(const VantryID &sessionId) override;
    void sessionJoinedEvent(const QList<ParticipantJoinEventPtr> &participants) override;
    void sessionLeaveEvent(const QList<VantryID> &userIds) override;
    void answerEvent(const QList<KeloAnswerUpdatePtr> &answers) override;
    void submitQuizEvent(const QList<VantryID> &userIds) override;
    void attendanceSessionCreateEvent(const VantryID &attendanceId) override;
    void attendanceSessionEndEvent(const VantryID &attendanceId) override;
    void attendanceSessionCheckInEvent(const QList<TWAttendanceSessionCheckinEventV1Ptr> &checkIns) override;
    // The progress totals recomputed and the attendees window refreshed.
    void updateParticipantsState();
    // A participant's names: the roster's when it lists the student, else the announced name whole.
    void nameParticipant(
        const TWQuizzingSessionAttendeeAdapterPtr &participant, const QString &announcedName) const;
    // The roster's names for the participants it lists, once it is in.
    void nameParticipantsFromRoster();

    // The base station's server text: the server address's host and port ("h:443"); the scheme's
    // port when the address names none.
    static QString gatewayServerText(const QString &serverString);
    // The names the session shows for its students: the roster's (loaded as the session starts); until it is
    // in, or for a student it does not list, the announced name whole.
    const AttendeeNames &attendeeNames() const { return m_attendeeNames; }
    // Where the window goes when its content changes size with its top-right corner fixed.
    static QRect frameKeepingTopRight(const QRect &oldFrame, const QSize &newSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadAfterReconnect();
    // Leaving the session during an outage (the panel's Cancel, or its patience spent): the station's answers
    // and the session's end wait for the service.
    // userId names the instructor the session is kept for; the one signed in when none is given (a quit lets
    // go of a sign-in not to be remembered before the program's end keeps what is left).
    void keepWhatIsLeft(const QString &userId = QString());
    void buildPanel();
    QWidget *buildContentView(bool collapsed);
    void createObservers();
    void setButtonsState(const char *name, bool on);
    // The course settings are off from the quiz's start on: the station was started with what they held.
    void updateCourseSettingsButtons();
    void updateWindowLevels(int level);
    void keepInSightOfReadingWindows();
    // keepInSightOfReadingWindows now, and again once the windows just shown are on the screen, with the
    // toolbar raised over them then: the window manager stacks a window it maps above the others of its
    // layer, the toolbar's too, so a raise made before that loses.
    void keepInSightOnceShown();
    void updateNetworkIcon();
    void hideWindows();
    void displayWindows();
    void showReconnectPanel();
    void closeReconnectPanel();
    void cancelReconnect();
    void postError(const char *error);
    void cleanupGatewayQuizAndQuizzingSession();
    void stopStartedGatewaySession();
    void showEndSessionAlert(const QString &message);
    void stopStationQuiz();
    void requestSessionEnd();
    // The session end's answer; an end without one is first learned from the service.
    void sessionEndAnswered(const VantryError &error, const VantryID &sessionId);
    void dontEndPressed();
    // The session goes on after its end was declined: its windows as they were before the question.
    void keepSession();
    void endSessionPressed();
    void setAttendeesOverlay(bool shown);
    void showContent(bool collapsed);

    TWDependencyResolver &m_resolver;
    QString m_courseId;
    AttendeeNames m_attendeeNames;
    bool m_hasConnectedOnce = false;
    bool m_isGatewaySessionStarted = false;
    bool m_isCleanedUp = false;
    // The instructor's End, from its first send until the service settled it (in flight meanwhile).
    std::unique_ptr<UnknownOutcome::Resend> m_endResend;
    std::shared_ptr<FacilitatorSessionSocket> m_socket;
    std::shared_ptr<FacilitatorSocketApi> m_socketApi;
    TWQuizzingSessionModel *m_model = nullptr;
    std::unique_ptr<TWStartQuizWindowController> m_startQuizController;
    std::unique_ptr<QuizzingAnswersAndResultsWindow> m_answersAndResultsController;
    LiveAttendeesWindow *m_attendeesWindowController = nullptr;
    std::unique_ptr<TWReconnectSessionWindowController> m_reconnectingWindow;
    std::unique_ptr<TWAlertWindowController> m_alertWindowController;
    QPointer<TWCustomWindowFrameView> m_panel;
    QPointer<QWidget> m_expandedView;
    QPointer<QWidget> m_collapsedView;
    QPointer<QLabel> m_participantsCountLabel;
    QList<QPointer<QLabel>> m_networkActivityViews;
    QList<QPixmap> m_networkImages;
    SessionCourseSettingsWindowHolder m_courseSettings;
    std::chrono::steady_clock::time_point m_droppedAt;
    std::chrono::milliseconds m_reconnectPatience = kDefaultReconnectPatience;
    std::chrono::milliseconds m_reconnectRetryDelay = kDefaultReconnectRetryDelay;
    QTimer m_reconnectRetry;
    StationVotesWatch m_stationVotes;
};
