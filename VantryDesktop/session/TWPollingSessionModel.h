#pragma once
// The data of one polling session, live or past: its questions in order with their answer counts,
// a results adapter per question, the score settings, who joined and who is present, and which
// students have answered. A live session is fed the service's pushed events by its toolbar; a past
// session loads its score settings and question history over REST and fetches the question
// pictures into the image cache. News goes out as notifications with the model as sender.
//
// Main thread only. The owner calls cleanup() before letting the model go.

#include "results/ResultsAdapter.h"
#include "results/ResultsGradingNotifications.h"
#include "results/ResultsRefreshNotifications.h"
#include "session/QuestionPictureCache.h"
#include "session/attendees/TWPollingSessionAttendeeAdapter.h"

#include "core/VantryError.h"
#include "core/VantryID.h"
#include "records/KeloAnswerUpdate.h"
#include "records/KeloCourse.h"
#include "records/KeloQuestionV5.h"
#include "records/KeloScoreSettings.h"
#include "records/PastSessionV3.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct Alert;
class FacilitatorCredentialedRestApi;
class QuestionGradeUpdateRequest;
class FacilitatorSocketApi;
class ResponsesAdapter;
class TWDependencyResolver;
class TWExportModel;
struct Notification;

// Posted by the model (object: the model), besides the refresh notifications of
// results/ResultsRefreshNotifications.h ("onPollingStarted" is also observed, from the session's poll
// window). The session's windows take these from their own session model only.
inline constexpr char kUpdateVotesNotification[] = "updateVotes";
inline constexpr char kPollingSessionAttendeesCountDidUpdateNotification[]
    = "pollingSessionAttendeesCountDidUpdate";
inline constexpr char kPollingSessionAttendeesResponsesDidUpdateNotification[]
    = "pollingSessionAttendeesResponsesDidUpdate";
inline constexpr char kPollingPastSessionInfoDidLoadNotification[] = "pollingPastSessionInfoDidLoad";
inline constexpr char kPollingPastSessionInfoDidFailToLoadNotification[]
    = "pollingPastSessionInfoDidFailToLoad";
inline constexpr char kSessionScoreSettingsDidLoadNotification[] = "sessionScoreSettingsDidLoad";
inline constexpr char kSessionScoreSettingsDidFailToLoadNotification[] = "sessionScoreSettingsDidFailToLoad";
// Grading and editing, observed from anyone: see results/ResultsGradingNotifications.h.
// Posted around grading and editing (object: the model), besides the results windows' controls and
// deletion notifications of results/ResultsRefreshNotifications.h.
inline constexpr char kDeleteQuestionModalAlertWillShowNotification[] = "deleteQuestionModalAlertWillShow";
inline constexpr char kDeleteQuestionModalAlertDidShowNotification[] = "deleteQuestionModalAlertDidShow";
// Their user information keys.
inline constexpr char kStopPollKey[] = "stopPoll"; // bool
// Texts of grading and editing.
inline constexpr char kDeleteQuestionMessage[] = "Are you sure you want to delete this question?";
inline constexpr char kDeleteQuestionInformative[]
    = "The question will be permanently removed from your course, and you and your students will no "
      "longer be able to access this data.";
inline constexpr char kDeleteButtonTitle[] = "Delete";
inline constexpr char kCancelButtonTitle[] = "Cancel";
inline constexpr char kFailedToDeleteQuestionMessage[]
    = "Failed to delete question. Please check internet connection and try again.";
inline constexpr char kFailedToUpdateResultsSettingMessage[] = "Failed to update results setting.";
inline constexpr char kFailedToUpdateGradeMessage[] = "Failed to update grade.";
// User information keys.
inline constexpr char kQuestionKey[] = "question"; // KeloQuestionV5Ptr
inline constexpr char kVotesKey[] = "votes"; // JsonDictPtr, answer text to count
inline constexpr char kAttendeesCountKey[] = "attendeesCount"; // qlonglong

using QuestionList = std::vector<KeloQuestionV5Ptr>;
using ResultsAdapterList = std::vector<ResultsAdapterPtr>;
using AttendeeList = QList<TWPollingSessionAttendeeAdapterPtr>;

class TWPollingSessionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPastSession READ isPastSession CONSTANT)
    Q_PROPERTY(bool isSessionScoreSettingsLoading READ isSessionScoreSettingsLoading NOTIFY
            isSessionScoreSettingsLoadingChanged)
    Q_PROPERTY(bool isEndSessionRequestInProgress READ isEndSessionRequestInProgress WRITE
            setIsEndSessionRequestInProgress NOTIFY isEndSessionRequestInProgressChanged)
    Q_PROPERTY(qint64 networkActivityCount READ networkActivityCount NOTIFY networkActivityCountChanged)
    Q_PROPERTY(bool isSessionScoreSettingsLoaded READ isSessionScoreSettingsLoaded NOTIFY
            isSessionScoreSettingsLoadedChanged)
    Q_PROPERTY(
        bool isQuestionHistoryLoaded READ isQuestionHistoryLoaded NOTIFY isQuestionHistoryLoadedChanged)
    Q_PROPERTY(QString instructorRemote READ instructorRemote WRITE setInstructorRemote NOTIFY
            instructorRemoteChanged)

public:
    // Live: no past session and the session's socket API (held weakly). Past: the past session and
    // no socket API. Loads of both kinds go through restApi.
    TWPollingSessionModel(const PastSessionV3Ptr &pastSession,
        const std::shared_ptr<FacilitatorSocketApi> &socketApi, const KeloCoursePtr &course,
        const QString &instructorRemote, const std::shared_ptr<FacilitatorCredentialedRestApi> &restApi,
        QObject *parent = nullptr);
    ~TWPollingSessionModel() override;

    // Observes the grading notifications from any sender; the constructor calls it.
    void createObservers();
    // Takes the questions started in this session's poll window ("onPollingStarted" from its model)
    // and no other: none before, none for a past session.
    void observeQuestionStarts(QObject *pollModel);
    // Ends every observation; safe to call twice.
    void cleanup();

    KeloCoursePtr course() const { return m_course; }
    void setCourse(const KeloCoursePtr &course) { m_course = course; }
    KeloScoreSettingsPtr scoreSettings() const { return m_scoreSettings; }
    void setScoreSettings(const KeloScoreSettingsPtr &scoreSettings);
    const QuestionList &sortedQuestions() const { return m_sortedQuestions; }
    // Replaces the question list; the adapters are rebuilt.
    void setSortedQuestions(const QuestionList &questions);
    const ResultsAdapterList &sortedResultsAdapters() const { return m_sortedResultsAdapters; }
    PastSessionV3Ptr pastSession() const { return m_pastSession; }
    bool isPastSession() const { return m_pastSession != nullptr; }
    // What the results windows export a past session with; the owner of a past session makes it (the
    // services come from its resolver). Null before, and again after cleanup().
    TWExportModel *exportModel() const { return m_exportModel; }
    void makeExportModel(TWDependencyResolver &resolver);
    std::shared_ptr<FacilitatorSocketApi> socketApi() const { return m_socketApi.lock(); }
    QString instructorRemote() const { return m_instructorRemote; }
    void setInstructorRemote(const QString &instructorRemote);
    // Everyone who joined, one row per user, never shrinking; carries the responded marks.
    const AttendeeList &attendees() const { return m_attendees; }
    // Who is present now.
    const AttendeeList &activeAttendees() const { return m_activeAttendees; }

    bool isSessionScoreSettingsLoading() const { return m_isSessionScoreSettingsLoading; }
    bool isEndSessionRequestInProgress() const { return m_isEndSessionRequestInProgress; }
    void setIsEndSessionRequestInProgress(bool inProgress);
    qint64 networkActivityCount() const { return m_networkActivityCount; }
    bool isSessionScoreSettingsLoaded() const { return m_isSessionScoreSettingsLoaded; }
    bool isQuestionHistoryLoaded() const { return m_isQuestionHistoryLoaded; }

    // ---- Loading ----
    void loadPastSessionInfo();
    // Over the socket in a live session, else over REST for the past session.
    void loadQuestionHistory();
    void loadSessionScoreSettings();
    // Fetches the picture of every question that has an address and no cached thumbnail.
    void downloadImages();
    // A live session after its socket opened again: what was pushed while it was closed never arrives, so
    // the participants and the answer counts are taken again from what the service holds of the session.
    // joined gets the rows of the participants this brought in; a failure is logged and changes nothing.
    void reloadLiveSession(
        const VantryID &sessionId, const std::function<void(const AttendeeList &)> &joined);

    // ---- Pushed events ----
    // New answer counts: each update goes to the first question whose id matches, in any case. An
    // update for a stopped question is skipped: its results are final.
    void updateResponseData(const QList<KeloAnswerUpdatePtr> &updates);
    // The poll window stopped the question: answers still pushed for it are late and change nothing,
    // before and after the history brings its end date.
    void questionDidStop(const KeloQuestionV5Ptr &question);
    // The updates that are not for a stopped question, in order (those for unknown questions too).
    QList<KeloAnswerUpdatePtr> updatesOfOpenQuestions(const QList<KeloAnswerUpdatePtr> &updates) const;
    // Marks the attendees with one of the ids (compared in lower case) as responded, for the
    // rest of the session.
    void didReceiveResponsesFromUsersWithIds(const QStringList &userIds);
    // The rows of attendees marked responded, in the order they were marked: a view that copies the
    // marks can take just those after the ones it has.
    const AttendeeList &respondedAttendees() const { return m_respondedAttendees; }
    // The row now present for the user; the count is posted only for a user not seen before.
    TWPollingSessionAttendeeAdapterPtr addAttendeeWithFirstName(
        const QString &firstName, const QString &lastName, const QString &userId);
    // The rows no longer present (empty when none was).
    AttendeeList removeAttendeeWithUserId(const QList<VantryID> &userIds);

    // Makes one results adapter per question, with the cached pictures (each decoded once and kept
    // while its file stays the same).
    void updateResultsAdapters();

    // ---- Grading and editing ----
    // What a grade change may have altered in its question before the service answered, so that
    // a refused change can be taken back.
    struct GradeRollback {
        JsonListPtr correctAnswerData;
        bool correctAnswerOther = false;
    };
    // Sends one grade change of the question; a refused one puts back what rollback holds (by
    // default the question as it stands now) and says so.
    // One the service never answered (the request layer let it go) stays shown, told as not confirmed.
    void gradeQuestion(const std::shared_ptr<QuestionGradeUpdateRequest> &request,
        const KeloQuestionV5Ptr &question, const std::optional<GradeRollback> &rollback = std::nullopt);
    // Applies an accepted grade change to the model's question with the same identifier.
    void updateResponseData(
        const std::shared_ptr<QuestionGradeUpdateRequest> &request, const KeloQuestionV5Ptr &updatedQuestion);
    bool isAnyQuestionGraded() const;
    // Asks, then deletes the question at the index.
    void deleteQuestion(qsizetype index);
    // The question deleteQuestion asks.
    static Alert deleteQuestionAlert();
    // Past session only.
    void toggleSessionQuestionScreenshotsViewable();
    // What the window shows of each visibility: the instructor's last choice while a change of it is
    // out, else what the service confirmed.
    bool isSessionVisibilityShown(bool isScreenshots) const;
    // A change of the visibility is out: its switch says "Still sending".
    bool isSessionVisibilitySending(bool isScreenshots) const
    {
        return (isScreenshots ? m_screenshotsVisibility : m_resultsVisibility).out > 0;
    }
    void toggleSessionResultsViewable();

signals:
    void isSessionScoreSettingsLoadingChanged();
    void isEndSessionRequestInProgressChanged();
    void networkActivityCountChanged();
    void isSessionScoreSettingsLoadedChanged();
    void isQuestionHistoryLoadedChanged();
    void instructorRemoteChanged();
    void scoreSettingsChanged();
    void sortedQuestionsChanged();
    void attendeesChanged();

private:
    void onPollingStarted(const Notification &notification);
    // The first question whose identifier is the id.
    KeloQuestionV5Ptr questionWithId(const VantryID &questionId) const;
    // Ended by the service's record or stopped in this session.
    bool isQuestionStopped(const KeloQuestionV5Ptr &question) const;
    void onToggleCorrectResponse(const Notification &notification);
    void onToggleResponseOther(const Notification &notification);
    void onScoreResponse(const Notification &notification);
    void onScoreTargetResponse(const Notification &notification);
    // The question the notification's "questionIndex" names, when it carries every key listed.
    KeloQuestionV5Ptr questionFromUserInfo(const Notification &notification, const QStringList &keys) const;
    // Without a rollback, a refusal puts back the question as it stands when the change is sent.
    void sendAdapterGrade(const KeloQuestionV5Ptr &question, const std::optional<GradeRollback> &rollback,
        const std::function<void(ResponsesAdapter &)> &change);
    static void setAnswerScore(ResponsesAdapter &adapter, const QString &answer, const JsonValue &points);
    // Puts back what a grade change that did not go through had changed, refreshes and says so.
    void rollBackGrade(const KeloQuestionV5Ptr &question, const GradeRollback &previous);
    void toggleSessionVisibility(bool isScreenshots);
    // What the service holds of the session's visibilities, after a refusal that may follow a change it did
    // carry out.
    void readBackSessionVisibility(const PastSessionV3Ptr &session);
    void postControlsEnabled(bool enabled);
    void changeNetworkActivityCount(int delta);
    void setIsSessionScoreSettingsLoading(bool loading);
    void setIsSessionScoreSettingsLoaded(bool loaded);
    void setIsQuestionHistoryLoaded(bool loaded);
    void checkPastSessionInfoLoaded();
    // The past session's id text, "missing" without one.
    QString sessionIdText() const;
    void logQuestionHistoryError(const VantryError &error, int line) const;
    void post(const char *name, const QVariantMap &userInfo = {});
    ResultsAdapterPtr makeResultsAdapter(const KeloQuestionV5Ptr &question);
    // Makes the adapters of the questions again, the others kept.
    void updateResultsAdapters(const QList<KeloQuestionV5Ptr> &questions);
    // The answer counts of the questions the session knows, from the service's records of them; the
    // questions whose counts were taken.
    // The reloaded counts of the questions; a question pushed after askedAt (a push serial) keeps the pushed
    // count when it holds as many answers or more, as the reload may be older than that push.
    QList<KeloQuestionV5Ptr> takeAnswerCounts(const std::vector<KeloQuestionV5Ptr> &records, quint64 askedAt);

    KeloCoursePtr m_course;
    KeloScoreSettingsPtr m_scoreSettings = KeloScoreSettings::scoreSettings();
    QuestionList m_sortedQuestions;
    ResultsAdapterList m_sortedResultsAdapters;
    PastSessionV3Ptr m_pastSession;
    std::weak_ptr<FacilitatorSocketApi> m_socketApi;
    std::shared_ptr<FacilitatorCredentialedRestApi> m_restApi;
    TWExportModel *m_exportModel = nullptr;
    QString m_instructorRemote;
    AttendeeList m_attendees;
    // The rows of m_attendees by lower-cased user id.
    QHash<QString, TWPollingSessionAttendeeAdapterPtr> m_attendeesByUserId;
    AttendeeList m_respondedAttendees;
    AttendeeList m_activeAttendees;
    QSet<VantryID> m_stoppedQuestionIds;
    QuestionPictureCache m_pictures;
    bool m_isSessionScoreSettingsLoading = false;
    bool m_isEndSessionRequestInProgress = false;
    qint64 m_networkActivityCount = 0;
    // Each answer push's serial, and the last one of each question (by identifier text).
    quint64 m_answerPushSerial = 0;
    QHash<QString, quint64> m_lastAnswerPush;
    bool m_isSessionScoreSettingsLoaded = false;
    bool m_isQuestionHistoryLoaded = false;
    // The instructor's last choice of a visibility while changes of it are out: a click toggles from it,
    // so a second click before the service answered the first chooses the opposite of the first, not
    // the first again.
    struct VisibilityChoice {
        std::optional<bool> chosen;
        int out = 0;
    };
    // Counts the visibility changes made: a read back older than the last one is not taken.
    quint64 m_visibilityChanges = 0;
    VisibilityChoice m_resultsVisibility;
    VisibilityChoice m_screenshotsVisibility;
    // The grades of a question still unsettled, and what the question showed before the oldest of them.
    struct UnsettledGrades {
        int out = 0;
        GradeRollback before;
    };
    QHash<const KeloQuestionV5 *, UnsettledGrades> m_unsettledGrades;
};
