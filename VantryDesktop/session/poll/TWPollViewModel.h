#pragma once
// The model of the poll window: the type of the next question, the open question, its live vote
// counts, the requests in flight and the question timer. While a question is open the timer ticks
// once a second: each tick writes the minutes-and-seconds text, sends the counts and that text to
// the base station's display, and, when a countdown has run out, asks for the end of the question.
//
// Main thread only. The owner calls cleanup() before letting it go.

#include "core/JsonValue.h"
#include "records/KeloQuestionV5.h"

#include <QObject>
#include <QString>
#include <QTimer>

struct Notification;

inline constexpr char kInProgressChangedEventNotification[] = "inProgressChangedEvent";
inline constexpr char kInProgressChangedKey[] = "inProgressChangedKey"; // bool
inline constexpr char kOnPollingStoppedNotification[] = "onPollingStopped";
inline constexpr char kCountdownTimerCompletedNotification[] = "countdownTimerCompleted";
inline constexpr char kPollingTimerDisplayFormat[] = "%2d:%02d";

// The observable names the poll view uses.
extern QString POLL_QUESTION_TYPE;
extern QString POLL_QUESTION_VOTE_COUNT;
extern QString POLL_TIMER_DISPLAY;
extern QString POLL_BACKGROUND_TASK_COUNT;
extern QString POLL_ACTIVE;

class TWPollViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int selectedQuestionType READ selectedQuestionType WRITE setSelectedQuestionType NOTIFY
            selectedQuestionTypeChanged)
    Q_PROPERTY(bool pollingActive READ pollingActive WRITE setPollingActive NOTIFY pollingActiveChanged)
    Q_PROPERTY(qint64 backgroundTaskCount READ backgroundTaskCount WRITE setBackgroundTaskCount NOTIFY
            backgroundTaskCountChanged)
    Q_PROPERTY(bool pollingInProgress READ pollingInProgress NOTIFY pollingInProgressChanged)
    Q_PROPERTY(qint64 voteCount READ voteCount WRITE setVoteCount NOTIFY voteCountChanged)
    Q_PROPERTY(QString pollingTimerDisplay READ pollingTimerDisplay NOTIFY pollingTimerDisplayChanged)
    Q_PROPERTY(bool isBlockingOverlayHidden READ isBlockingOverlayHidden WRITE setIsBlockingOverlayHidden
            NOTIFY isBlockingOverlayHiddenChanged)
    Q_PROPERTY(bool isIncrementPollingTimerButtonHidden READ isIncrementPollingTimerButtonHidden WRITE
            setIsIncrementPollingTimerButtonHidden NOTIFY isIncrementPollingTimerButtonHiddenChanged)
    Q_PROPERTY(bool isDecrementPollingTimerButtonHidden READ isDecrementPollingTimerButtonHidden WRITE
            setIsDecrementPollingTimerButtonHidden NOTIFY isDecrementPollingTimerButtonHiddenChanged)
    Q_PROPERTY(bool isHotKeyHeldElsewhere READ isHotKeyHeldElsewhere WRITE setIsHotKeyHeldElsewhere NOTIFY
            isHotKeyHeldElsewhereChanged)

public:
    // The initial values, "blockingOverlayHiddenDidChange" observed.
    explicit TWPollViewModel(QObject *parent = nullptr);
    ~TWPollViewModel() override;

    // Takes "updateVotes" from this session model alone (none before, none for null): the counts of
    // another session never reach this window.
    void observeSession(QObject *sessionModel);

    // Ends the observations and stops the timer; safe to call twice.
    void cleanup();

    int selectedQuestionType() const { return m_selectedQuestionType; }
    void setSelectedQuestionType(int type);
    KeloQuestionV5Ptr currentPollingQuestion() const { return m_currentPollingQuestion; }
    void setCurrentPollingQuestion(const KeloQuestionV5Ptr &question) { m_currentPollingQuestion = question; }
    bool pollingActive() const { return m_pollingActive; }
    // Only a change counts: YES starts the question's clock and timer, NO stops them.
    void setPollingActive(bool active);
    qint64 backgroundTaskCount() const { return m_backgroundTaskCount; }
    void setBackgroundTaskCount(qint64 count);
    bool pollingInProgress() const { return m_pollingInProgress; }
    void updatePollingInProgress();
    qint64 voteCount() const { return m_voteCount; }
    void setVoteCount(qint64 count);
    // Answer key to count.
    JsonDictPtr votes() const { return m_votes; }
    void setVotes(const JsonDictPtr &votes) { m_votes = votes; }
    // Countdown: its length; count-up: seconds added to the elapsed time.
    qint64 nextCountdownTime() const { return m_nextCountdownTime; }
    void setNextCountdownTime(qint64 seconds);
    bool timerCountsDown() const { return m_timerCountsDown; }
    void setTimerCountsDown(bool countsDown) { m_timerCountsDown = countsDown; }
    // Start time of the open question, in seconds of the application's clock.
    double timeInterval() const { return m_timeInterval; }
    void setTimeInterval(double seconds);
    bool isTimerRunning() const { return m_timer != nullptr; }
    QString pollingTimerDisplay() const { return m_pollingTimerDisplay; }
    bool windowIsVisible() const { return m_windowIsVisible; }
    void setWindowIsVisible(bool visible) { m_windowIsVisible = visible; }
    bool courseSettingsWindowIsVisible() const { return m_courseSettingsWindowIsVisible; }
    void setCourseSettingsWindowIsVisible(bool visible) { m_courseSettingsWindowIsVisible = visible; }
    bool isBlockingOverlayHidden() const { return m_isBlockingOverlayHidden; }
    void setIsBlockingOverlayHidden(bool hidden);
    bool isIncrementPollingTimerButtonHidden() const { return m_isIncrementPollingTimerButtonHidden; }
    void setIsIncrementPollingTimerButtonHidden(bool hidden)
    {
        if (m_isIncrementPollingTimerButtonHidden == hidden)
            return;
        m_isIncrementPollingTimerButtonHidden = hidden;
        emit isIncrementPollingTimerButtonHiddenChanged();
    }
    bool isDecrementPollingTimerButtonHidden() const { return m_isDecrementPollingTimerButtonHidden; }
    void setIsDecrementPollingTimerButtonHidden(bool hidden)
    {
        if (m_isDecrementPollingTimerButtonHidden == hidden)
            return;
        m_isDecrementPollingTimerButtonHidden = hidden;
        emit isDecrementPollingTimerButtonHiddenChanged();
    }
    // Another program holds Alt+Space: the poll window says so.
    bool isHotKeyHeldElsewhere() const { return m_isHotKeyHeldElsewhere; }
    void setIsHotKeyHeldElsewhere(bool held)
    {
        if (m_isHotKeyHeldElsewhere == held)
            return;
        m_isHotKeyHeldElsewhere = held;
        emit isHotKeyHeldElsewhereChanged();
    }

    // One step of 30 seconds, within the hour the display can show.
    void incrementPollingTimerTime();
    void decrementPollingTimerTime();
    // One tick: the timer text, the base station's display and the end of a countdown.
    void updateTimer();

signals:
    void selectedQuestionTypeChanged();
    void pollingActiveChanged();
    void backgroundTaskCountChanged();
    void pollingInProgressChanged();
    void voteCountChanged();
    void pollingTimerDisplayChanged();
    void isBlockingOverlayHiddenChanged();
    void isIncrementPollingTimerButtonHiddenChanged();
    void isDecrementPollingTimerButtonHiddenChanged();
    void isHotKeyHeldElsewhereChanged();

private:
    void setPollingInProgress(bool inProgress);
    void setPollingTimerDisplay(const QString &text);
    void stopTimer();
    // Seconds since the question opened.
    double elapsed() const;
    void updateDisplay();
    // The key shown this second of a free-text question, and its count, moving the rotation on.
    std::pair<QString, qint64> nextRotatedAnswer(qint64 &index, qint64 &total);
    void onUpdateVotes(const Notification &notification);
    void onBlockingOverlayHiddenDidChange(const Notification &notification);

    int m_selectedQuestionType = kQuestionTypeMulti;
    KeloQuestionV5Ptr m_currentPollingQuestion;
    bool m_pollingActive = false;
    qint64 m_backgroundTaskCount = 0;
    bool m_pollingInProgress = false;
    qint64 m_voteCount = 0;
    JsonDictPtr m_votes = JsonDict::create();
    qint64 m_nextCountdownTime = 0;
    bool m_timerCountsDown = false;
    double m_timeInterval = 0;
    QTimer *m_timer = nullptr;
    QString m_pollingTimerDisplay = QStringLiteral("");
    qint64 m_shortAnswerIndex = 0;
    qint64 m_shortAnswerTotal = 0;
    qint64 m_numericAnswerIndex = 0;
    qint64 m_numericAnswerTotal = 0;
    bool m_windowIsVisible = false;
    bool m_courseSettingsWindowIsVisible = false;
    bool m_isBlockingOverlayHidden = true;
    bool m_isIncrementPollingTimerButtonHidden = false;
    bool m_isDecrementPollingTimerButtonHidden = false;
    bool m_isHotKeyHeldElsewhere = false;
};
