#pragma once
// The poll window of a live session: the small floating panel from which the instructor starts and ends
// questions, by its buttons, the toolbar's command, the hot key Alt+Space or the end of a countdown. A
// started question gets the picture of the screen under our windows, kept in the question image cache and
// uploaded as its attachment; with a base station attached the station takes votes while it is open.
//
// Main thread only. The owner registers and releases the hot key, and calls clearReferences() before
// letting the controller go. Its controls' and the hot key's news it takes from any sender (one poll
// window per process); its session's news only from that session (observeSession).

#include "core/VantryID.h"
#include "frame/UnknownOutcome.h"
#include "session/poll/TWPollViewModel.h"

#include <QByteArray>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class FacilitatorSocketApi;
class GlobalHotKey;
class QScreen;
class QVariantAnimation;
class TWCourseProvider;
class TWDraggableWindow;
class TWPollView;
struct Notification;

inline constexpr char kOnPollingHotkeyNotification[] = "onPollingHotkey";
inline constexpr char kFailedToStartQuestionMessage[] = "Failed to start question";
inline constexpr char kFailedToEndQuestionMessage[] = "Failed to end question";
inline constexpr char kFailedToUploadImageMessage[] = "Failed to upload image";
inline constexpr int kPollWindowIdleWidth = 210;
inline constexpr int kPollWindowOpenWidth = 380;
inline constexpr char kHotKeyHeldElsewhereMessage[] = "Alt+Space is in use by another program.";

class TWPollWindowController : public QObject {
    Q_OBJECT
public:
    // Keeps a question's picture in the question image cache under its id.
    using ImageCacheWriter = std::function<void(const QByteArray &jpeg, const VantryID &questionId)>;
    // The picture of a screen as JPEG bytes; empty when there is none.
    using ScreenshotProvider = std::function<QByteArray(QScreen *screen)>;

    // courseProvider must outlive the controller (or be null); the socket API is not kept alive by it.
    TWPollWindowController(TWCourseProvider *courseProvider, std::weak_ptr<FacilitatorSocketApi> socketApi,
        ImageCacheWriter saveImageDataToCache, QObject *parent = nullptr);
    ~TWPollWindowController() override;

    TWPollViewModel *model() const { return m_model; }
    TWPollView *pollView() const;
    TWDraggableWindow *window() const;
    GlobalHotKey *globalHotKey() const { return m_hotKey; }
    // The line under the poll view that tells when another program holds Alt+Space.
    QLabel *hotKeyNote() const { return m_hotKeyNote; }
    bool countdownTimerEndInProgress() const { return m_countdownTimerEndInProgress; }
    // The screen grab by default.
    void setScreenshotProvider(ScreenshotProvider provider) { m_screenshotProvider = std::move(provider); }

    // Grabs Alt+Space unless it is held already; where it cannot be had, the poll goes on without it, and
    // when another program holds it the window says so.
    void startGlobalKey();
    void endGlobalKey();
    // The window movable and the view's controls enabled exactly when flag is set.
    void controlsShouldBeEnabled(bool flag);
    // Whether the timer's arrows are hidden (a count-up course hides them).
    void updatePollingTimerButtonsHiddenState(bool hidden);
    // Ends the observations and the view's; safe to call twice.
    void clearReferences();
    // Takes the news of this session alone, for the window, its model and its view: "onQuestionDeleted"
    // and "updateVotes" from the session model, "updateBlockingOverlayAlpha" from it and from its owner.
    void observeSession(QObject *sessionModel, QObject *sessionOwner);

    // The handlers of the observed notifications.
    void startPoll();
    // Stops the station's voting, then ends the question on the service; byCountdown: the countdown at zero
    // asked for it.
    void stopPoll(bool byCountdown = false);
    // Whether the session's connection to the service is down (a reconnect runs). A Stop meanwhile ends the
    // voting at once and the question on the service once the connection is back; the end is sent then.
    void setServiceUnreachable(bool unreachable);
    // A Stop was pressed during an outage and the question's end waits for the service.
    bool isStopWaitingForService() const { return m_stopWaitsForService; }
    // The end went out and got no answer (a time-out, a connection lost): the question may have ended.
    // Until the service says whether it did, the voting stays closed and the question shows as ending.
    bool isEndOutcomeUnknown() const { return m_endOutcomeUnknown; }
    // A Stop's end is on its way to the service (or waits for the station's votes or for its answer).
    bool isEnding() const { return m_countdownTimerEndInProgress; }
    // The session's end is under way, and ends the session whatever its answer: the station's voting stays
    // closed whatever the open question's end hears.
    void keepVotingClosed() { m_votingClosedByStop = true; }
    void hotkeyPressed();
    // Closing remembers the frame, lets the hot key go and clears the model's windowIsVisible.
    void closeWindow();
    void selectQuestionType(const Notification &notification);
    void onQuestionDeleted(const Notification &notification);
    void countdownTimerCompleted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createObservers();
    void windowWillClose();
    // To the width at the same top-left corner, animated.
    void resizeWindowToWidth(int width);
    // The poll view's height, with the hot key's note under it while that shows.
    int windowHeight() const;
    void showHotKeyNote(bool shown);
    void beganQuestion(const JsonDictPtr &result, const VantryError &error, const QString &sessionId);
    void endedQuestion(const VantryError &error, const QString &sessionId);
    // After a start whose outcome is unknown: asks the service (until it answers) whether the question the
    // start sent (its id; empty when not known) runs, and opens it, or says the start failed.
    void learnWhetherBegun(const QString &sessionId, const QString &questionId);
    // The id of the question a start's request named, from its error; empty when it names none.
    static QString sentQuestionId(const VantryError &error);
    // The question runs on the service: the station votes on it, its picture is kept and uploaded.
    void openQuestion(const KeloQuestionV5Ptr &question, const QString &sessionId);
    // After an end whose outcome is unknown: asks the service (again and again, until it answers) whether
    // the question ended, and finishes the end, or sends it again while the question still runs there.
    void learnWhetherEnded(const KeloQuestionV5Ptr &question, const QString &sessionId);
    // The votes the station took go to the service, then the question ends there.
    void endQuestionAfterVotes(const KeloQuestionV5Ptr &question, const QString &sessionId);
    // The question's picture, under the attachment id made for it, sent again under that id while the service
    // leaves it unanswered.
    void uploadScreenshot(const QByteArray &screenshot, const VantryID &questionId, const QString &sessionId,
        const VantryID &attachmentId, const std::shared_ptr<UnknownOutcome::Resend> &resend);
    // The question's end, sent now.
    void sendEnd(const KeloQuestionV5Ptr &question, const QString &sessionId);
    static void showAlert(const char *message);

    TWCourseProvider *m_courseProvider = nullptr;
    std::weak_ptr<FacilitatorSocketApi> m_facilitatorSocketApi;
    ImageCacheWriter m_saveImageDataToCache;
    ScreenshotProvider m_screenshotProvider;
    TWPollViewModel *m_model = nullptr;
    // Deleted with the controller, unless something that held it went first.
    QPointer<TWDraggableWindow> m_window;
    QPointer<TWPollView> m_pollView;
    QPointer<QLabel> m_hotKeyNote;
    GlobalHotKey *m_hotKey = nullptr;
    QVariantAnimation *m_resizeAnimation = nullptr;
    bool m_countdownTimerEndInProgress = false;
    bool m_endByCountdown = false; // the end in flight was asked for by the countdown at zero
    bool m_countdownEndAlertShown = false; // a failed countdown end of this question has shown its alert
    bool m_movable = true;
    bool m_serviceUnreachable = false;
    bool m_stopWaitsForService = false;
    // The Stop of the end in flight closed the voting for good: it was pressed while the service could not be
    // reached, or its end got no answer. Only the instructor opens the voting again (a new question).
    bool m_votingClosedByStop = false;
    bool m_endOutcomeUnknown = false;
    // A countdown's end of this question the service refused: the countdown asks no more (the instructor's
    // Stop sends it again).
    bool m_countdownEndRefused = false;
    // The start and the end under way, from their first send until the service settled them: in flight for
    // quitting and the window's line, across the pauses of their repeats.
    std::unique_ptr<UnknownOutcome::Resend> m_beginResend;
    std::unique_ptr<UnknownOutcome::Resend> m_endResend;

signals:
    // A Stop pressed during an outage ended the voting; the question ends on the service later.
    void stopWaitsForService();
};
