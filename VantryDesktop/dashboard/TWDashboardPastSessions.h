#pragma once
// The dashboard's share of the past sessions the history panel opens: a past poll in the results windows
// collection (not live, exporting through its session), a past quiz in the answers-and-results window. While
// one is open the dashboard is out of the way; when it closes, or its load fails, the dashboard is back, the
// history is loaded again and the history panel may open the next one.

#include "dashboard/SessionWindowFactories.h"

#include "records/PastSessionV3.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class DashboardWindowHost;
class TWDashboardModel;
class TWDependencyResolver;
class TWPollingSessionModel;
class TWQuizzingSessionModel;
class TWResultsWindowsCollectionController;
class TWSessionHistoryViewController;
struct Notification;

inline constexpr char kQuizzingSessionInfoFailedMessage[]
    = "We failed to load the info for the quizzing session, please check your internet connection and try "
      "again.";

class TWDashboardPastSessions : public QObject {
    Q_OBJECT
public:
    // What the dashboard does for them beyond its host interface.
    struct Hooks {
        // Loads the selected course's history into the panel again.
        std::function<void()> reloadHistory;
        // The past poll's collection while it exists, else none (the window does not close over it).
        std::function<void(QObject *collection)> resultsCollectionChanged;
    };

    // Observes the history panel's requests to open a session; the answers window comes from the
    // factories current now.
    TWDashboardPastSessions(DashboardWindowHost &dashboard, TWDashboardModel *model,
        TWSessionHistoryViewController *history, TWDependencyResolver &resolver, Hooks hooks);
    ~TWDashboardPastSessions() override;

    void setModel(TWDashboardModel *model) { m_model = model; }

    // The session of the history row (looked up by its identifier, so a sorted table opens what was
    // clicked), by type: 2 a poll, 3 a quiz.
    void openCourseSavedSession(int row);
    void displayPollingSessionHistoryForSession(const PastSessionV3Ptr &session);
    void displayQuizzingSessionHistoryForSession(const PastSessionV3Ptr &session);

    TWResultsWindowsCollectionController *resultsCollectionController() const
    {
        return m_resultsCollectionController.get();
    }
    TWPollingSessionModel *pollingSessionModel() const;
    TWQuizzingSessionModel *quizzingSessionHistoryModel() const;
    QuizzingAnswersAndResultsWindow *answerAndResultsController() const
    {
        return m_answerAndResultsController.get();
    }

private:
    void openFromNotification(const Notification &notification);
    void pollingPastSessionInfoDidLoad();
    void pollingPastSessionInfoDidFailToLoad();
    void stopObservingPollingLoad();
    void allResultsWindowsDidClose();
    void cleanupPollingSessionObjects();
    void quizzingSessionInfoDidLoad();
    void quizzingSessionInfoDidFailToLoad();
    void answerAndResultsWindowWillClose();
    void cleanupQuizzingSessionObjects();
    // Nothing opens: the panel may open a session again.
    void historyReadyAgain();
    void showDashboard();

    DashboardWindowHost &m_dashboard;
    QPointer<TWDashboardModel> m_model;
    QPointer<TWSessionHistoryViewController> m_history;
    TWDependencyResolver &m_resolver;
    Hooks m_hooks;
    QuizzingAnswersAndResultsWindowFactory m_answersWindowFactory;
    std::unique_ptr<TWResultsWindowsCollectionController> m_resultsCollectionController;
    QPointer<TWPollingSessionModel> m_pollingSessionModel;
    QPointer<TWQuizzingSessionModel> m_quizzingSessionHistoryModel;
    std::unique_ptr<QuizzingAnswersAndResultsWindow> m_answerAndResultsController;
};
