#pragma once
// The dashboard's share of its live sessions: it starts a polling session on the course panel's request and
// a quizzing session through the create-quizzing-session window, hides the dashboard once the session runs,
// owns the session windows and the one attendees window, and brings the dashboard back when a session ends
// or fails. It asks the dashboard window only what its host interface offers.

#include "dashboard/SessionWindowFactories.h"
#include "widgets/TWStrings.h"

#include "core/JsonValue.h"
#include "core/VantryError.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class DashboardWindowHost;
class TWDashboardModel;
class TWDependencyResolver;
struct Notification;

inline constexpr char kQuizCountFailedMessage[] = "We failed to get the quiz count for the specified course. "
                                                  "Please check your network connection and try "
                                                  "again.";
inline constexpr char kCreateQuizzingSessionFailedMessage[] = "Could not create Quizzing session.";
// The create went out and its outcome could not be learnt: a second create could make a second quiz.
inline constexpr char kCreateQuizzingSessionUnknownMessage[]
    = "The service did not confirm the new Quizzing session; it may have been created. Look for it among "
      "the course's past sessions before creating it again.";
inline constexpr char kSessionReconnectFailedMessage[] = "Lost Network Connection";
inline constexpr char kSessionReconnectFailedInformative[]
    = "Please check your network connection. Your previous session may still appear open to participants "
      "until "
      "you start a new session.";

class TWDashboardSessions : public QObject {
    Q_OBJECT
public:
    // Makes the attendees window with the factories current now and observes the session requests.
    TWDashboardSessions(
        DashboardWindowHost &dashboard, TWDashboardModel *model, TWDependencyResolver &resolver);
    ~TWDashboardSessions() override;

    // The dashboard's model, or none; the window hands over a new one when it changes its own.
    TWDashboardModel *model() const { return m_model; }
    void setModel(TWDashboardModel *model) { m_model = model; }

    // Polling: the toolbar gets its own shallow copy of the course dictionary.
    void startCourseSessionWithCourse(const JsonDictPtr &course);
    // Quizzing: the quiz count first, then the create window in an application-modal session.
    void displayCreateQuizzingSessionWindowForCourse(const JsonDictPtr &course);
    void createQuizzingSession();
    void endCreateQuizzingSessionModalSession();
    void cleanupQuizzingSessionWindow();

    AttendeesWindow *attendeesWindowController() const { return m_attendeesWindowController.get(); }
    MasterToolbarWindow *courseSessionToolbar() const { return m_courseSessionToolbar.get(); }
    CreateQuizzingSessionWindow *createQuizzingSessionController() const
    {
        return m_createQuizzingSessionController.get();
    }
    // The window of the running application-modal session, or none.
    QWidget *createQuizzingSessionModalSession() const { return m_createQuizzingSessionModalSession; }
    QuizzingSessionWindow *quizzingSessionWindowController() const
    {
        return m_quizzingSessionWindowController.get();
    }
    // The id of the course of the last polling start.
    QString courseID() const { return m_courseID; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sessionStarted();
    void quizzingSessionStarted();
    void quizzingSessionError(const Notification &notification);
    void quizzingSessionReconnectDidFail();
    void toolbarWindowWillClose();
    void createQuizzingSessionWindowWillClose();
    void quizzingSessionWindowWillClose();

    // Steps shared by both session kinds.
    void prepareAttendeesWindowForSession();
    void placeAtDashboardOrigin(QObject *controller, QWidget *window);
    void closeDashboard();
    void bringDashboardToFront();
    // After a session: the dashboard in front, the attendees window away unless attendance runs, and the
    // selected course's panels refreshed.
    void returnToDashboard();
    bool isAttendanceRunning() const;
    // "Could not create Quizzing session.", or the offline text when the network cannot be reached.
    // An error whose outcome is unknown says so: the quiz may be there.
    void showCreateFailure(const VantryError &error = VantryError()) const;
    void runLostConnectionAlert() const;

    DashboardWindowHost &m_dashboard;
    QPointer<TWDashboardModel> m_model;
    TWDependencyResolver &m_resolver;
    SessionWindowFactories m_factories;
    std::unique_ptr<AttendeesWindow> m_attendeesWindowController;
    std::unique_ptr<MasterToolbarWindow> m_courseSessionToolbar;
    bool m_hasCourseSessionStarted = false;
    QString m_courseID;
    std::unique_ptr<CreateQuizzingSessionWindow> m_createQuizzingSessionController;
    QPointer<QWidget> m_createQuizzingSessionModalSession;
    std::unique_ptr<QuizzingSessionWindow> m_quizzingSessionWindowController;
};
