#pragma once
// The content of the poll window: a strip 210 x 50 with a dark title bar, the close button, start and stop,
// a spinner and the question-type pop-up; beyond it, seen while the window is widened for an open question,
// the question timer with its arrows and the vote count. It shows the poll view model, which it observes,
// and turns every user action into a notification (sender: the view) for the poll window's controller.

#include "observation/Observation.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class TWPollViewModel;
class TWSpinningProgressIndicator;
class TWToolbarButtons;
struct Notification;

// The actions' notifications.
inline constexpr char kOnPollCloseWindowButtonNotification[] = "onPollCloseWindowButton";
inline constexpr char kOnPollingStartButtonNotification[] = "onPollingStartButton";
inline constexpr char kOnPollingStopButtonNotification[] = "onPollingStopButton";
inline constexpr char kOnIncrementPollingTimerTimeNotification[] = "onIncrementPollingTimerTime";
inline constexpr char kOnDecrementPollingTimerTimeNotification[] = "onDecrementPollingTimerTime";
inline constexpr char kOnPollQuestionTypeButtonNotification[] = "onPollQuestionTypeButton";
inline constexpr char kQuestionTypeKey[] = "questionType"; // the chosen item's title
// Observed from anyone.
inline constexpr char kDismissQuestionTypePopUpMenuNotification[] = "dismissQuestionTypePopUpMenu";
inline constexpr char kAlphaKey[] = "alpha"; // of "updateBlockingOverlayAlpha"
// The pop-up's items.
inline constexpr char kMultipleChoiceItem[] = "Multiple Choice";
inline constexpr char kShortAnswerItem[] = "Short Answer";
inline constexpr char kNumericItem[] = "Numeric";
inline constexpr char kTargetItem[] = "Target";
// The largest vote count shown.
inline constexpr qint64 kMaximumShownVoteCount = 9999;

class TWPollView : public QWidget {
    Q_OBJECT
public:
    // Observes model (not owned) and builds the layout; background is the poll window's colour.
    TWPollView(TWPollViewModel *model, const QColor &background, QWidget *parent = nullptr);
    ~TWPollView() override;

    TWPollViewModel *model() const { return m_model; }
    QWidget *titleBarView() const { return m_titleBarView; }
    TWToolbarButtons *closeButton() const { return m_closeButton; }
    TWToolbarButtons *startPollingButton() const { return m_startPollingButton; }
    TWToolbarButtons *endPollingButton() const { return m_endPollingButton; }
    TWToolbarButtons *incrementToolbarTimeButton() const { return m_incrementToolbarTimeButton; }
    TWToolbarButtons *decrementToolbarTimeButton() const { return m_decrementToolbarTimeButton; }
    QLabel *pollingTimerTextField() const { return m_pollingTimerTextField; }
    QLabel *voteCountTextField() const { return m_voteCountTextField; }
    QComboBox *questionTypePopupButton() const { return m_questionTypePopupButton; }
    TWSpinningProgressIndicator *progressIndicator() const { return m_progressIndicator; }
    QWidget *blockingOverlay() const { return m_blockingOverlay; }

    // Close, start and stop and the pop-up enabled exactly when flag is set.
    void controlsShouldBeEnabled(bool flag);
    // Ends the observations, cleans the model up and lets it go; safe to call twice.
    void clearReferences();
    // Takes "updateBlockingOverlayAlpha" from this session's model and from its owner alone (none before):
    // another session's dialogue never veils this window.
    void observeSession(QObject *sessionModel, QObject *sessionOwner);
    // The controls for the model's state: idle, busy or with a question open.
    void setUIState();

    // The actions.
    void closeWindow();
    void startPoll();
    void stopPoll();
    void incrementPollingTimerTime();
    void decrementPollingTimerTime();
    void selectQuestionType();

private:
    void createObservers();
    void updateBlockingOverlayAlpha(const Notification &notification);
    void buildLayout(const QColor &background);
    void showQuestionType(int type);
    void showVoteCount(qint64 count);
    void showBusy(qint64 backgroundTaskCount);
    void post(const char *name, const QVariantMap &userInfo = {});

    QPointer<TWPollViewModel> m_model;
    std::vector<Observation> m_observations;
    bool m_observing = false;
    // The start or stop button had the keyboard focus from the keys as a question started or stopped: the one
    // shown next takes it with its ring, so that the keys go on from where they were.
    bool m_pollButtonShowedFocusRing = false;
    QWidget *m_titleBarView = nullptr;
    TWToolbarButtons *m_closeButton = nullptr;
    TWToolbarButtons *m_startPollingButton = nullptr;
    TWToolbarButtons *m_endPollingButton = nullptr;
    TWToolbarButtons *m_incrementToolbarTimeButton = nullptr;
    TWToolbarButtons *m_decrementToolbarTimeButton = nullptr;
    QLabel *m_pollingTimerTextField = nullptr;
    QLabel *m_voteCountTextField = nullptr;
    QComboBox *m_questionTypePopupButton = nullptr;
    TWSpinningProgressIndicator *m_progressIndicator = nullptr;
    QWidget *m_blockingOverlay = nullptr;
};
