#pragma once
// The state of one quizzing session, live or past: the quiz, the session's questions with one
// answer adapter each, the selection, the clock, the enabled and hidden states of the quizzing
// windows' controls, and the service operations that grade, comment on and edit the quiz.
//
// A live model holds the session window's socket API weakly: grades and the results option go over
// the socket while it exists, over REST otherwise. A past model has no socket API. Every other
// request goes over the signed-in REST facade of the resolver handed in, looked up at each call (a
// sign-out between two calls leaves the later one without a service, which is logged; a load then ends as a
// failed one and feedback is kept unsaved). Failures are logged to telemetry and shown through the alert
// presenter; nothing is rolled back (a mark the service refused stays as clicked). Feedback is never taken as
// saved before the service has it: a failed save is kept until it goes through or the instructor discards it.
//
// Main thread only. The owner calls cleanup() before letting the model go.

#include "live/TWAttendeesQuizzingSession.h"
#include "live/TWQuizzingSessionAttendeeAdapter.h"
#include "quizzing/QuizzingWindows.h"
#include "quizzing/model/QuestionAnswerAdapter.h"
#include "results/ResultsAdapter.h"

#include "alerts/AlertPresenter.h"
#include "alerts/WindowLevels.h"
#include "frame/UnknownOutcome.h"

#include "core/JsonValue.h"
#include "core/VantryError.h"
#include "core/VantryID.h"
#include "records/KeloAllUserSettingsV1.h"
#include "records/KeloAnswerUpdate.h"
#include "records/KeloCourse.h"
#include "records/KeloParticipantInfoListV2.h"
#include "records/KeloQuestionV5.h"
#include "records/KeloQuizUpdateRequestV1.h"
#include "records/KeloQuizV1.h"
#include "records/KeloSessionInfoV2.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FacilitatorCredentialedRestApi;
class FacilitatorSocketApi;
class QuestionGradeUpdateRequest;
class TWDependencyResolver;
class TWExportModel;
struct Notification;

// Posted by the model (object: the model); "quizzingSessionStarted" and "quizzingSessionError"
// (QuizzingWindows.h) too, for a live model.
inline constexpr char kQuizzingUpdateStateNotification[] = "updateState";
inline constexpr char kQuizzingDidReceiveResponseNotification[] = "didReceiveResponse";
inline constexpr char kQuizzingGraphShouldUpdateNotification[] = "graphShouldUpdate";
inline constexpr char kQuizzingSessionInfoDidLoadNotification[] = "quizzingSessionInfoDidLoad";
inline constexpr char kQuizzingSessionInfoDidFailToLoadNotification[] = "quizzingSessionInfoDidFailToLoad";
inline constexpr char kQuizSettingsUpdateRequestDidEndNotification[] = "quizSettingsUpdateRequestDidEnd";
inline constexpr char kQuizSettingsIsErrorKey[] = "isError"; // bool
inline constexpr char kGetSessionInfoError[] = "getSessionInfoError";
// The user information of "userSettingsUpdated" (QuizzingWindows.h), which the model posts without an
// object.
inline constexpr char kResultsWarningMessageHiddenKey[] = "resultsWarningMessageHidden";

// Texts.
inline constexpr char kAnswersAndResultsTitle[] = "Answers & Results";
inline constexpr char kLiveStudentFeedbackMessage[]
    = "Allow students to view graded results and feedback after the quiz has ended";
inline constexpr char kPastStudentFeedbackMessage[] = "Allow students to view graded results and feedback";
inline constexpr char kCouldNotChangeAnswerMessage[] = "Could not change answer.";
// %1: the question's number.
inline constexpr char kCouldNotUpdateFeedbackMessage[]
    = "Could not update question feedback. Your feedback on question %1 is kept and sent again when you move "
      "to another question or close the window.";
// Asked before the session or the past quiz's window ends with feedback still unsaved; %1: "question 2" or
// "questions 1 and 3".
inline constexpr char kUnsavedFeedbackMessage[] = "Your feedback on %1 has not been saved.";
inline constexpr char kUnsavedFeedbackInformative[]
    = "KELO could not reach the service. Send it again and wait for it, or discard it.";
inline constexpr char kUnsavedFeedbackSendAgainButton[] = "Send Again";
inline constexpr char kUnsavedFeedbackDiscardButton[] = "Discard";
inline constexpr char kCouldNotUpdateResultsViewableMessage[]
    = "Could not update student feedback preference.";
inline constexpr char kCouldNotAddQuestionMessage[] = "Could not add question.";
inline constexpr char kCouldNotDeleteQuestionMessage[] = "Could not delete question.";
inline constexpr char kCouldNotUpdateQuizMessage[] = "Could not update quiz details.";
inline constexpr char kCouldNotUpdateUserSettingsMessage[] = "Could not update user settings.";

// Limits.
inline constexpr qsizetype kMaximumQuizQuestions = 200;
inline constexpr qint64 kFeedbackCharacterLimit = 1000;
inline constexpr double kQuizClockCapSeconds = 3599.0;

using QuizQuestionList = std::vector<KeloQuestionV5Ptr>;
using QuizParticipantList = QList<TWQuizzingSessionAttendeeAdapterPtr>;

class TWQuizzingSessionModel : public QObject {
    Q_OBJECT
    // Observed in code by the quizzing windows; the other display states share displayChanged().
    Q_PROPERTY(bool isSessionSettingsWindowVisible READ isSessionSettingsWindowVisible WRITE
            setIsSessionSettingsWindowVisible NOTIFY isSessionSettingsWindowVisibleChanged)
    Q_PROPERTY(qint64 networkIconFrameCount READ networkIconFrameCount NOTIFY networkIconFrameCountChanged)
    Q_PROPERTY(qint64 networkRequestCount READ networkRequestCount NOTIFY networkRequestCountChanged)
    Q_PROPERTY(bool isQuizActive READ isQuizActive WRITE setIsQuizActive NOTIFY isQuizActiveChanged)
    Q_PROPERTY(bool isQuizComplete READ isQuizComplete WRITE setIsQuizComplete NOTIFY isQuizCompleteChanged)
    Q_PROPERTY(bool isCurrentlySelectedQuestionGraded READ isCurrentlySelectedQuestionGraded WRITE
            setIsCurrentlySelectedQuestionGraded NOTIFY isCurrentlySelectedQuestionGradedChanged)
    Q_PROPERTY(QString time READ time NOTIFY timeChanged)
    Q_PROPERTY(qint64 currentQuestionIndex READ currentQuestionIndex WRITE setCurrentQuestionIndex NOTIFY
            currentQuestionIndexChanged)
    Q_PROPERTY(QString feedbackString READ feedbackString WRITE setFeedbackString NOTIFY displayChanged)
    Q_PROPERTY(QString feedbackCounterString READ feedbackCounterString NOTIFY displayChanged)
    Q_PROPERTY(QString questionNumberLabel READ questionNumberLabel NOTIFY displayChanged)
    Q_PROPERTY(QString answerAndResultsWindowTitle READ answerAndResultsWindowTitle WRITE
            setAnswerAndResultsWindowTitle NOTIFY displayChanged)
    // Observed by the attendees window (the names of TWAttendeesQuizzingSession.h).
    Q_PROPERTY(qint64 allParticipantsCount READ allParticipantsCount WRITE setAllParticipantsCount NOTIFY
            participantsChanged)
    Q_PROPERTY(qint64 currentParticipantCount READ currentParticipantCount NOTIFY participantsChanged)
    Q_PROPERTY(qint64 submittedQuizzes READ submittedQuizzes NOTIFY participantsChanged)
    Q_PROPERTY(qint64 effectiveTotalQuestions READ effectiveTotalQuestions WRITE setEffectiveTotalQuestions
            NOTIFY participantsChanged)
    Q_PROPERTY(qint64 effectiveAnsweredQuestions READ effectiveAnsweredQuestions WRITE
            setEffectiveAnsweredQuestions NOTIFY participantsChanged)

public:
    // The live model: the quiz as created, the course, its dictionary, the user settings, the session
    // and the session window's socket API (held weakly).
    TWQuizzingSessionModel(const KeloQuizV1Ptr &quiz, const KeloCoursePtr &course,
        const JsonDictPtr &courseDictionary, const KeloAllUserSettingsV1Ptr &allUserSettings,
        const VantryID &sessionId, const std::shared_ptr<FacilitatorSocketApi> &socketApi,
        TWDependencyResolver &resolver, QObject *parent = nullptr);
    // The past model: every request over REST.
    TWQuizzingSessionModel(const VantryID &sessionId, const KeloCoursePtr &course,
        TWDependencyResolver &resolver, QObject *parent = nullptr);
    ~TWQuizzingSessionModel() override;

    // Removes the observers, stops both timers and lets the export model go; safe to call twice.
    void cleanup();

    // ---- Records ----
    std::optional<VantryID> sessionId() const { return m_sessionId; }
    KeloQuizV1Ptr quiz() const { return m_quiz; }
    KeloCoursePtr course() const { return m_course; }
    JsonDictPtr courseDictionary() const { return m_courseDictionary; }
    void setCourseDictionary(const JsonDictPtr &dictionary) { m_courseDictionary = dictionary; }
    KeloSessionInfoV2Ptr sessionInfo() const { return m_sessionInfo; }
    // Sets the questions, the selection's first question, the quiz fields and the title up from it.
    void setSessionInfo(const KeloSessionInfoV2Ptr &sessionInfo);
    KeloAllUserSettingsV1Ptr allUserSettings() const { return m_allUserSettings; }
    void setAllUserSettings(const KeloAllUserSettingsV1Ptr &settings);
    std::shared_ptr<FacilitatorSocketApi> socketApi() const { return m_socketApi.lock(); }
    KeloQuizUpdateRequestV1Ptr quizUpdateRequest() const { return m_quizUpdateRequest; }

    // ---- Questions ----
    const QuizQuestionList &sortedQuestions() const { return m_sortedQuestions; }
    // By the question identifier's text.
    const QHash<QString, KeloQuestionV5Ptr> &questions() const { return m_questions; }
    const QHash<QString, QuestionAnswerAdapterPtr> &answers() const { return m_answers; }
    QuestionAnswerAdapterPtr adapterForQuestion(const KeloQuestionV5Ptr &question) const;
    KeloQuestionV5Ptr selectedQuestion() const { return m_selectedQuestion; }
    qint64 currentQuestionIndex() const { return m_currentQuestionIndex; }
    // Clamped to 0..199; selects the question there, or the last one past the list.
    void setCurrentQuestionIndex(qint64 index);
    qint64 totalQuestions() const { return m_totalQuestions; }
    QString questionNumberLabel() const { return m_questionNumberLabel; }
    // New answer counts pushed for questions, matched by identifier in any case.
    void updateQuestionAnswerBuckets(const QList<KeloAnswerUpdatePtr> &updates);

    // ---- Participants ----
    // User identifier text, lower-cased, to the number of questions answered (from the session info).
    const QHash<QString, qint64> &participantProgress() const { return m_participantProgress; }
    // Lower-cased user identifier texts of those who submitted: every source of submissions compares
    // the same way, so nobody is counted twice.
    const QStringList &submittedParticipants() const { return m_submittedParticipants; }
    // A submission of the user (a pushed submit event); false when it was already counted.
    bool addSubmittedParticipant(const QString &userId);
    // Those joined now, and everyone who joined this session; each setter also sets its count.
    const QuizParticipantList &currentParticipants() const { return m_currentParticipants; }
    // Whether one of those joined now has the user id (in any case).
    bool isCurrentParticipant(const QString &userId) const
    {
        return m_currentParticipantIds.contains(userId.toLower());
    }
    void setCurrentParticipants(const QuizParticipantList &participants);
    const QuizParticipantList &allParticipants() const { return m_allParticipants; }
    void setAllParticipants(const QuizParticipantList &participants);
    // One dictionary a participant ("userId", "name", "answerCount", "isQuizSubmitted",
    // "progressInfo", "isClicker"), as the attendees window reads them.
    JsonListPtr allParticipantsDictionaries() const { return m_allParticipantsDictionaries; }
    qint64 currentParticipantCount() const { return m_currentParticipantCount; }
    // Kept as it was when participants leave after the quiz is complete.
    void setCurrentParticipantCount(qint64 count)
    {
        m_currentParticipantCount = count;
        emit participantsChanged();
    }
    qint64 allParticipantsCount() const { return m_allParticipantsCount; }
    void setAllParticipantsCount(qint64 count);
    qint64 submittedQuizzes() const { return m_submittedQuizzes; }
    // Participants who have not submitted yet; never below zero, even when the attendance count that
    // may replace allParticipantsCount is smaller than the submissions.
    qint64 remainingQuizzes() const;
    qint64 effectiveTotalQuestions() const { return m_effectiveTotalQuestions; }
    void setEffectiveTotalQuestions(qint64 total);
    qint64 effectiveAnsweredQuestions() const { return m_effectiveAnsweredQuestions; }
    void setEffectiveAnsweredQuestions(qint64 answered);
    // Whether each participant named in the answers answered with a clicker.
    void updateParticipantIsClickerState(const QList<KeloAnswerUpdatePtr> &updates);
    // A clicker participant counts as submitted while it has answered every question.
    void updateQuizSubmittedCountAfterResponseWasReceived();
    void updateAllParticipantsDictionaries();
    // The class's progress: a submitted quiz counts one step past its last answer.
    double getSumOfAllAnswers() const;
    // The attendees window's view of this session (it reads the participants through it).
    TWAttendeesQuizzingSessionPtr attendeesSession();

    // ---- Graded state ----
    bool isQuestionGraded(const KeloQuestionV5Ptr &question) const;
    bool isAllQuestionsGraded() const;
    bool isAnyQuestionGraded() const;
    bool isAnyQuestionHaveFeedback() const;
    void toggleIsCurrentlySelectedQuestionGraded();

    // ---- Session state ----
    bool isSavedSession() const { return m_isSavedSession; }
    bool isSessionJoined() const { return m_isSessionJoined; }
    bool isQuizActive() const { return m_isQuizActive; }
    // Starts the clock (YES) or stops it; sets the controls that a running quiz turns off.
    void setIsQuizActive(bool active);
    bool isQuizComplete() const { return m_isQuizComplete; }
    void setIsQuizComplete(bool complete);
    bool isOpenedFromSessionHistory() const { return m_isOpenedFromSessionHistory; }
    void setIsOpenedFromSessionHistory(bool opened);

    // ---- Clock and network activity ----
    QString time() const { return m_time; }
    // One tick of the quiz clock: the time since the quiz started, capped at 59:59.
    void updateTime();
    // The clock's formatting of elapsed seconds ("m:ss", "mm:ss").
    static QString formattedQuizTime(double elapsedSeconds);
    qint64 networkRequestCount() const { return m_networkRequestCount; }
    qint64 networkIconFrameCount() const { return m_networkIconFrameCount; }
    void animateNetworkIcon();
    bool isQuizTimerRunning() const { return m_timer.isActive(); }

    // ---- Windows, controls and labels ----
    bool isSessionSettingsWindowVisible() const { return m_isSessionSettingsWindowVisible; }
    void setIsSessionSettingsWindowVisible(bool visible);
    bool isModalSessionOverlayHidden() const { return m_isModalSessionOverlayHidden; }
    bool isStartQuizButtonHidden() const { return m_isStartQuizButtonHidden; }
    bool isStartQuizButtonEnabled() const { return m_isStartQuizButtonEnabled; }
    bool isEndQuizButtonHidden() const { return m_isEndQuizButtonHidden; }
    bool isSettingsButtonEnabled() const { return m_isSettingsButtonEnabled; }
    bool isSessionSettingsButtonEnabled() const { return m_isSessionSettingsButtonEnabled; }
    bool isQuizzingEditCourseSettingsEnabled() const { return m_isQuizzingEditCourseSettingsEnabled; }
    bool isAddQuestionButtonEnabled() const { return m_isAddQuestionButtonEnabled; }
    bool isDeleteQuestionButtonEnabled() const { return m_isDeleteQuestionButtonEnabled; }
    bool isPreviousQuestionButtonEnabled() const { return m_isPreviousQuestionButtonEnabled; }
    bool isNextQuestionButtonEnabled() const { return m_isNextQuestionButtonEnabled; }
    bool isQuestionTableToolbarContainerViewHidden() const
    {
        return m_isQuestionTableToolbarContainerViewHidden;
    }
    bool isExportButtonHidden() const { return m_isExportButtonHidden; }
    bool isExportProgressIndicatorHidden() const { return m_isExportProgressIndicatorHidden; }
    // The model's own export of the session; null after cleanup().
    TWExportModel *exportModel() const { return m_exportModel; }
    bool isCurrentlySelectedQuestionGraded() const { return m_isCurrentlySelectedQuestionGraded; }
    void setIsCurrentlySelectedQuestionGraded(bool graded);
    bool isAnswerScoresViewHidden() const { return m_isAnswerScoresViewHidden; }
    bool isGradedBadgeHidden() const { return m_isGradedBadgeHidden; }
    bool isStudentFeedbackButtonEnabled() const { return m_isStudentFeedbackButtonEnabled; }
    bool isStudentResultsViewable() const { return m_isStudentResultsViewable; }
    void setIsStudentResultsViewable(bool viewable);
    qint64 studentFeedbackButtonState() const { return m_studentFeedbackButtonState; }
    void setStudentFeedbackButtonState(qint64 state);
    QString studentFeedbackMessage() const { return m_studentFeedbackMessage; }
    bool isWarningMessageHidden() const { return m_isWarningMessageHidden; }
    QString answerAndResultsWindowTitle() const { return m_answerAndResultsWindowTitle; }
    void setAnswerAndResultsWindowTitle(const QString &title);

    // ---- The live session's windows (the toolbar sets them, the windows follow) ----
    // The level every floating window of the session shares (kStatusWindowLevel, or kNormalWindowLevel
    // while an alert must cover them).
    int windowLevel() const { return m_windowLevel; }
    void setWindowLevel(int level);
    bool isStartQuizWindowVisible() const { return m_isStartQuizWindowVisible; }
    void setIsStartQuizWindowVisible(bool visible);
    bool isAnswersAndResultsWindowVisible() const { return m_isAnswersAndResultsWindowVisible; }
    void setIsAnswersAndResultsWindowVisible(bool visible);
    bool isParticipantsWindowVisible() const { return m_isParticipantsWindowVisible; }
    void setIsParticipantsWindowVisible(bool visible) { setFlag(m_isParticipantsWindowVisible, visible); }
    bool isSettingsWindowVisible() const { return m_isSettingsWindowVisible; }
    void setIsSettingsWindowVisible(bool visible) { setFlag(m_isSettingsWindowVisible, visible); }
    bool isQuizzingSessionWindowVisible() const { return m_isQuizzingSessionWindowVisible; }
    void setIsQuizzingSessionWindowVisible(bool visible);
    bool isCollapsed() const { return m_isCollapsed; }
    void setIsCollapsed(bool collapsed) { setFlag(m_isCollapsed, collapsed); }
    bool isReconnecting() const { return m_isReconnecting; }
    void setIsReconnecting(bool reconnecting) { setFlag(m_isReconnecting, reconnecting); }
    bool isReconnectFailed() const { return m_isReconnectFailed; }
    void setIsReconnectFailed(bool failed) { setFlag(m_isReconnectFailed, failed); }
    // The names ("startQuiz", "answerAndResults", "participants") of the windows a reconnect hid.
    QStringList windowsHiddenDuringReconnect() const { return m_windowsHiddenDuringReconnect; }
    void setWindowsHiddenDuringReconnect(const QStringList &names) { m_windowsHiddenDuringReconnect = names; }
    bool isSessionEndAlertHidden() const { return m_isSessionEndAlertHidden; }
    void setIsSessionEndAlertHidden(bool hidden) { setFlag(m_isSessionEndAlertHidden, hidden); }
    // The instructor's End Session is under way (every way on from it ends the session): the station takes
    // no answers again, and the quiz neither starts nor ends from its window.
    bool isSessionEnding() const { return m_isSessionEnding; }
    void setIsSessionEnding(bool ending) { setFlag(m_isSessionEnding, ending); }
    bool isQuizEndAlertHidden() const { return m_isQuizEndAlertHidden; }
    void setIsQuizEndAlertHidden(bool hidden) { setFlag(m_isQuizEndAlertHidden, hidden); }
    void setIsStartQuizButtonEnabled(bool enabled) { setFlag(m_isStartQuizButtonEnabled, enabled); }
    bool isEndQuizButtonEnabled() const { return m_isEndQuizButtonEnabled; }
    void setIsEndQuizButtonEnabled(bool enabled) { setFlag(m_isEndQuizButtonEnabled, enabled); }
    bool isActiveSubmittedParticipantsLabelsHidden() const
    {
        return m_isActiveSubmittedParticipantsLabelsHidden;
    }
    void setIsActiveSubmittedParticipantsLabelsHidden(bool hidden)
    {
        setFlag(m_isActiveSubmittedParticipantsLabelsHidden, hidden);
    }
    bool isCompletedSubmittedParticipantsLabelsHidden() const
    {
        return m_isCompletedSubmittedParticipantsLabelsHidden;
    }
    void setIsCompletedSubmittedParticipantsLabelsHidden(bool hidden)
    {
        setFlag(m_isCompletedSubmittedParticipantsLabelsHidden, hidden);
    }

    // ---- Feedback editing ----
    QString feedbackString() const { return m_feedbackString; }
    // Also sets the count, in UTF-16 units.
    void setFeedbackString(const QString &feedback);
    qint64 feedbackTextCount() const { return m_feedbackTextCount; }
    void setFeedbackTextCount(qint64 count);
    QString feedbackCounterString() const { return m_feedbackCounterString; }
    bool isFeedbackCounterTextfieldHidden() const { return m_isFeedbackCounterTextfieldHidden; }

    bool warningMessageCheckBoxState() const { return m_warningMessageCheckBoxState; }
    void setWarningMessageCheckBoxState(bool state) { m_warningMessageCheckBoxState = state; }

    // ---- Service operations ----
    void loadSessionInfo();
    // After a reconnect: what the service pushed while the socket was closed never arrives, so the answer
    // counts and each participant's progress are taken again from what the service holds; the selection,
    // the grades and the quiz's state stay. loaded gets the service's participants (not on a failure, which
    // is logged: the pushes that follow keep counting).
    void reloadLiveSession(const std::function<void(const KeloParticipantInfoListV2Ptr &)> &loaded);
    // Marks the answer of the current question correct, or no longer correct, and sends the grade.
    void updateQuestionGradesWithAnswer(const QString &answer);
    void updateQuestionScoresWithAnswer(const QString &answer, const JsonValue &points);
    // The same for a given question of the quiz (nothing for one it does not hold).
    void updateQuestionScoresWithAnswer(
        const KeloQuestionV5Ptr &question, const QString &answer, const JsonValue &points);
    // The question at the index (the last one past the list); the text is sent trimmed.
    void updateQuestionFeedback(const QString &feedback, qint64 questionIndex);
    // The text of the question's latest feedback save, when that save failed or could not be sent (no
    // signed-in service); none once the question's feedback goes out again.
    std::optional<QString> unsavedFeedback(const VantryID &questionId) const;
    // The text of the question's latest feedback save while it is under way or after it failed: what the
    // question is to hold, though the service may not have it yet.
    std::optional<QString> feedbackNotYetSaved(const VantryID &questionId) const;
    // Sends again every feedback whose save failed (what the window does at every leave and at its close).
    void resendUnsavedFeedback();
    // Whether any question's feedback is not on the service yet: its latest save under way or failed.
    bool hasUnsavedFeedback() const { return !m_feedbackInFlight.isEmpty() || !m_unsavedFeedback.isEmpty(); }
    bool isSavingFeedback() const { return !m_feedbackInFlight.isEmpty(); }
    // The numbers of the questions whose latest feedback save failed, ascending.
    QList<quint64> unsavedFeedbackQuestionNumbers() const;
    // Runs done once no feedback is left unsaved, before the model goes: it waits for the saves under way;
    // for those that failed, the instructor is asked to send them again (and it waits again) or to discard
    // them. done may run before this returns.
    void finishFeedbackSaves(std::function<void()> done);
    // The window that edits feedback hands the model how to send what is typed and not yet sent; cleared
    // (nullptr) before the window goes.
    void setTypedFeedbackSender(std::function<void()> sender) { m_typedFeedbackSender = std::move(sender); }
    // Sends the feedback being typed and not yet sent: what every way out of the session does before it
    // waits for the saves (and asks about the failed ones).
    void sendTypedFeedback();
    // The program's end, by any way: the typed feedback goes out and the saves are waited for; failed ones
    // are asked about as at the window's close (mayAsk), or, at a signal's end, logged. finish(true) then.
    void saveFeedbackBeforeQuitting(bool mayAsk, std::function<void(bool)> finish);
    // What the instructor is asked when the feedback of the questions (by number) is not saved.
    static Alert unsavedFeedbackAlert(const QList<quint64> &questionNumbers);
    // Sends studentFeedbackButtonState.
    void updateQuizResultsViewable();
    void addQuestion();
    void deleteQuestion();
    // Sends quizUpdateRequest().
    void updateQuizSettings();
    // With the warning's check box on, keeps the warning hidden for good; otherwise only hides it now.
    void updateUserSettings();

signals:
    void isSessionSettingsWindowVisibleChanged();
    void networkIconFrameCountChanged();
    void networkRequestCountChanged();
    void isQuizActiveChanged();
    void isQuizCompleteChanged();
    void isCurrentlySelectedQuestionGradedChanged();
    void timeChanged();
    void currentQuestionIndexChanged();
    void selectedQuestionChanged();
    void participantsChanged();
    // Any other display state, label or control state.
    void displayChanged();
    void windowLevelChanged(int level);
    void isStartQuizWindowVisibleChanged(bool visible);
    void isAnswersAndResultsWindowVisibleChanged(bool visible);
    void isQuizzingSessionWindowVisibleChanged(bool visible);
    // A feedback save ended, or unsaved feedback was discarded.
    void feedbackSavesChanged();

private:
    void setFlag(bool &flag, bool value)
    {
        flag = value;
        emit displayChanged();
    }
    void commonSetUp(TWDependencyResolver &resolver);
    std::shared_ptr<FacilitatorCredentialedRestApi> restApi() const;
    void participantsCountShouldUpdate(const Notification &notification);
    void setSubmittedQuizzes(qint64 count);
    void setupQuestionsFromQuestions(const QuizQuestionList &questions, double pointsPerQuestion);
    void setupParticipantsFromParticipants(const KeloParticipantInfoListV2Ptr &participants);
    void setQuestionAnswerBuckets(const QString &questionId, const JsonDictPtr &buckets);
    void updateAddDeleteQuestionButtonsEnabledState();
    void setNetworkRequestCount(qint64 count);
    void beginRequest();
    void endRequest();
    // The current question, when the index lies in the list.
    KeloQuestionV5Ptr currentQuestion() const;
    // Sends the adapter's grades of the question, over the socket while there is one.
    void sendGrades(const KeloQuestionV5Ptr &question, const QuestionAnswerAdapterPtr &adapter);
    void questionGradesDidUpdate(
        const VantryID &questionId, const JsonListPtr &correctAnswers, const JsonDictPtr &scores);
    // Telemetry first, then the alert.
    void reportFailure(const VantryError &error, int line, const char *operation, const char *message);
    // After a request without an answer: an idempotent one goes again after a pause; one that is not is
    // followed by reading the quiz again from the service (until it answers). key: the change (its repeats
    // share their pauses, which back off); what: the change as the instructor knows it. It is in flight until
    // settle(key), called once the service answered it, or refused.
    void againLater(const QString &key, const QString &what, const std::function<void()> &send);
    void settle(const QString &key);
    void learnSessionInfo();
    void logFailure(const VantryError &error, int line, const char *operation) const;
    QString sessionIdText() const;
    void post(const char *name, const QVariantMap &userInfo = {});
    void loadSessionInfoDidFail();
    void sendFeedback(const KeloQuestionV5Ptr &question, const QString &trimmed);
    void feedbackSaveDidEnd(const KeloQuestionV5Ptr &question, const QString &trimmed, quint64 save,
        bool told, const VantryError &error, bool sent);
    // Runs the waiting finishFeedbackSaves() callers once nothing is under way, asking about failed saves.
    void finishWaitingFeedbackSaves();

    std::optional<VantryID> m_sessionId;
    KeloQuizV1Ptr m_quiz = KeloQuizV1::quiz();
    KeloCoursePtr m_course;
    JsonDictPtr m_courseDictionary;
    KeloSessionInfoV2Ptr m_sessionInfo;
    KeloAllUserSettingsV1Ptr m_allUserSettings;
    std::weak_ptr<FacilitatorSocketApi> m_socketApi;
    // The changes sent again until the service answers them, by key (againLater).
    QHash<QString, std::shared_ptr<UnknownOutcome::Resend>> m_resends;
    TWDependencyResolver *m_resolver = nullptr;
    TWExportModel *m_exportModel = nullptr;
    KeloQuizUpdateRequestV1Ptr m_quizUpdateRequest = KeloQuizUpdateRequestV1::quizUpdateRequest();

    QuizQuestionList m_sortedQuestions;
    QHash<QString, KeloQuestionV5Ptr> m_questions;
    QHash<QString, QuestionAnswerAdapterPtr> m_answers;
    KeloQuestionV5Ptr m_selectedQuestion;
    qint64 m_currentQuestionIndex = 0;
    qint64 m_totalQuestions = 0;
    QString m_questionNumberLabel;

    QHash<QString, qint64> m_participantProgress;
    // Each answer push's serial, and the last one of each question (by identifier text, lower case): a reload
    // asked for before a push may be older than it.
    quint64 m_answerPushSerial = 0;
    QHash<QString, quint64> m_lastAnswerPush;
    QStringList m_submittedParticipants;
    QuizParticipantList m_currentParticipants;
    QSet<QString> m_currentParticipantIds; // lower-cased, of m_currentParticipants
    QuizParticipantList m_allParticipants;
    JsonListPtr m_allParticipantsDictionaries = JsonList::create();
    qint64 m_currentParticipantCount = 0;
    qint64 m_allParticipantsCount = 0;
    qint64 m_submittedQuizzes = 0;
    qint64 m_effectiveTotalQuestions = 0;
    qint64 m_effectiveAnsweredQuestions = 0;
    TWAttendeesQuizzingSessionPtr m_attendeesSession;

    bool m_isSavedSession = false;
    bool m_isSessionJoined = false;
    bool m_isQuizActive = false;
    bool m_isQuizComplete = false;
    bool m_isOpenedFromSessionHistory = false;

    QString m_time;
    QTimer m_timer;
    double m_interval = 0;
    qint64 m_networkRequestCount = 0;
    qint64 m_networkIconFrameCount = 0;
    QTimer m_networkIconTimer;

    bool m_isSessionSettingsWindowVisible = false;
    bool m_isModalSessionOverlayHidden = true;
    bool m_isStartQuizButtonHidden = false;
    bool m_isStartQuizButtonEnabled = true;
    bool m_isEndQuizButtonHidden = true;
    bool m_isSettingsButtonEnabled = true;
    bool m_isSessionSettingsButtonEnabled = true;
    bool m_isQuizzingEditCourseSettingsEnabled = true;
    bool m_isAddQuestionButtonEnabled = false;
    bool m_isDeleteQuestionButtonEnabled = false;
    bool m_isPreviousQuestionButtonEnabled = false;
    bool m_isNextQuestionButtonEnabled = false;
    bool m_isQuestionTableToolbarContainerViewHidden = false;
    bool m_isExportButtonHidden = true;
    bool m_isExportProgressIndicatorHidden = true;
    bool m_isCurrentlySelectedQuestionGraded = false;
    bool m_isAnswerScoresViewHidden = true;
    bool m_isGradedBadgeHidden = true;
    bool m_isStudentFeedbackButtonEnabled = false;
    bool m_isStudentResultsViewable = false;
    qint64 m_studentFeedbackButtonState = 0;
    QString m_studentFeedbackMessage;
    bool m_isWarningMessageHidden = false;
    bool m_warningMessageCheckBoxState = false;
    QString m_answerAndResultsWindowTitle;

    int m_windowLevel = kStatusWindowLevel;
    bool m_isStartQuizWindowVisible = false;
    bool m_isAnswersAndResultsWindowVisible = false;
    bool m_isParticipantsWindowVisible = false;
    bool m_isSettingsWindowVisible = false;
    bool m_isQuizzingSessionWindowVisible = false;
    bool m_isCollapsed = false;
    bool m_isReconnecting = false;
    bool m_isReconnectFailed = false;
    QStringList m_windowsHiddenDuringReconnect;
    bool m_isSessionEndAlertHidden = true;
    bool m_isQuizEndAlertHidden = true;
    bool m_isSessionEnding = false;
    bool m_isEndQuizButtonEnabled = false;
    bool m_isActiveSubmittedParticipantsLabelsHidden = true;
    bool m_isCompletedSubmittedParticipantsLabelsHidden = true;

    QString m_feedbackString;
    // Question id text -> the text whose save failed; and the number of the latest save of each question, so
    // that only its own outcome counts.
    QHash<QString, QString> m_unsavedFeedback;
    QHash<QString, quint64> m_feedbackSaves;
    // Question id text -> the text of its latest save, while that is under way.
    QHash<QString, QString> m_feedbackInFlight;
    QList<std::function<void()>> m_afterFeedbackSaves;
    bool m_isAskingAboutUnsavedFeedback = false;
    std::function<void()> m_typedFeedbackSender;
    // The program ends on a signal: a failed save is logged, never shown.
    bool m_isEndingQuietly = false;
    qint64 m_feedbackTextCount = 0;
    QString m_feedbackCounterString;
    bool m_isFeedbackCounterTextfieldHidden = true;
};
