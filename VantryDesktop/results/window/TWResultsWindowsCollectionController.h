#pragma once
// Every window that shows the results of one polling session: the results windows, the target-grading
// windows opened from them and the one scoring settings window of a past session. A live session's
// toolbar makes one when the session starts; the dashboard makes one for a past session. The
// collection makes the first results window when its owner first shows the results and further
// "compare" windows as copies of an existing one, follows their closing, hides and shows the whole set
// (the Results button, reconnecting), sets their levels, passes the instructor remote's keys to the
// single open results window, swaps a results window for its target-grading window and back, and runs
// the scoring settings window modally and applies what it saved.
//
// Set-up by the owner, in this order: the constructor, the model's parent and session (and the seams
// below), createObservers(); tear-down: closeAll(), cleanup(), then the owner drops the collection.
// Main thread only.

#include "results/ResultsRefreshNotifications.h"
#include "results/window/TWResultsWindowsCollectionModel.h"

#include <QObject>

#include <functional>
#include <memory>

class FacilitatorCredentialedRestApi;
struct Notification;

// Posts kAllResultsWindowsDidCloseNotification (results/ResultsRefreshNotifications.h) when the last
// results window closed and at the end of closeAll().

class TWResultsWindowsCollectionController : public QObject {
    Q_OBJECT
public:
    // Runs a window modally and returns once it closed.
    using ModalRunner = std::function<void(QWidget *window)>;

    explicit TWResultsWindowsCollectionController(bool isActiveSession, QObject *parent = nullptr);
    ~TWResultsWindowsCollectionController() override;

    bool isActiveSession() const { return m_isActiveSession; }
    TWResultsWindowsCollectionModel *model() const { return m_model; }
    // The level of the session's windows: the status level live, the normal one past.
    int sessionWindowLevel() const;

    // What the target-grading windows send their regions with.
    void setRestApi(const std::shared_ptr<FacilitatorCredentialedRestApi> &api) { m_restApi = api; }
    // Makes the scoring settings window; without one the settings button does nothing.
    void setSessionSettingsWindowFactory(TWSessionSettingsWindowFactory factory)
    {
        m_sessionSettingsWindowFactory = std::move(factory);
    }
    // The blocking modal run by default; tests show the window and return.
    void setModalRunner(ModalRunner runner) { m_runModal = std::move(runner); }

    // Observes the session's news from its model and its owner (the model's parent controller) alone, and
    // hands both to each results window it makes, so that two sessions' windows never hear each other.
    void createObservers();
    // Stops observing and drops the session; safe twice.
    void cleanup();
    // Closes every window of the set and posts "allResultsWindowsDidClose".
    void closeAll();
    // Before the instructor's own act closes them all (ending the session): each shown window's typed
    // entry goes out, a refused one is asked about. False when the instructor stays, or the set went
    // during a question.
    bool mayCloseAll();

    // With a target-grading window open, whether the last one shows; else whether any results window does.
    bool windowsAreVisible() const;
    // Makes the first results window if there is none, shows the hidden ones and sets the level.
    void unhideWithWindowLevel(int level);
    void hideAllResultsWindows();
    void hideAllTargetGradingWindows();
    void unhideAfterReconnectWithWindowLevel(int level);
    void setWindowLevels(int level);
    void orderAllWindowsFrontRegardless();

    // The instructor remote; each acts only while exactly one results window exists.
    void highlightRightAnswer();
    void highlightLeftAnswer();
    void selectAnswer();

    QList<TWResultsWindowController *> getResultsWindows() const { return m_model->resultsWindows(); }

    // A new results window: a compare copy of source, or the session's first window without one.
    TWResultsWindowController *createResultsWindow(TWResultsWindowController *source = nullptr);
    // Places a compare window 60 right of and 40 below its source, at the source's level, and shows it.
    static void setupNewController(
        TWResultsWindowController *newController, TWResultsWindowController *existing);

private:
    void createObserversForResultsWindowController(TWResultsWindowController *controller);
    void resultsWindowWillClose(TWResultsWindowController *controller);
    void sessionSettingsWindowWillClose();
    void allResultsWindowsDidClose();
    void releaseResultsWindow(TWResultsWindowController *controller);
    void isTargetGradingModeEnabled(const Notification &notification);
    void onQuestionDeleted(const Notification &notification);
    void resultsWindowControlsShouldBeEnabled(const Notification &notification);
    void showSessionSettingsWindow();
    void sessionSettingsUpdated();
    // Posts the graph's or the table's move, as the sole window's question asks.
    void highlightAnswer(const char *graphMove, const char *tableMove);
    void postToAll(const char *name, const QVariantMap &userInfo = {});
    // The single results window the remote talks to, or null.
    TWResultsWindowController *soleResultsWindow() const;

    bool m_isActiveSession;
    TWResultsWindowsCollectionModel *m_model;
    std::shared_ptr<FacilitatorCredentialedRestApi> m_restApi;
    TWSessionSettingsWindowFactory m_sessionSettingsWindowFactory;
    ModalRunner m_runModal;
};
