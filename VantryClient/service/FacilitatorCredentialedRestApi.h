#pragma once
// Every signed REST call of the signed-in instructor: profile and password, user settings,
// courses and rosters, blocking of students, attendance, session history and settings, question
// grading, quizzes, scoring settings, export formats and the LMS link. Each operation builds a
// relative path and a JSON body, hands them to the credentialed RestRequestService, which signs
// and sends them, and passes the reply on raw or read into a record.
//
// Every operation ends in exactly one call of its completion, on the main thread, after the call
// returned (archiveCourse aside, which does nothing at all). A record completion receives
// (record, no error) or (nothing, error). The facade keeps no state but its request service, and
// may be dropped while its requests are in flight: their completions still run.

#include "core/JsonValue.h"
#include "core/VantryError.h"
#include "core/VantryID.h"
#include "records/KeloAllUserSettingsV1.h"
#include "records/KeloCourseBlockingStudentsResponseV1.h"
#include "records/KeloCreateQuizzingSessionResponseV1.h"
#include "records/KeloProfileV2.h"
#include "records/KeloProgressDownload.h"
#include "records/KeloQuestionV5.h"
#include "records/KeloQuizCountResponseV1.h"
#include "records/KeloQuizUpdateRequestV1.h"
#include "records/KeloQuizV1.h"
#include "records/KeloRoster.h"
#include "records/KeloScoreSettings.h"
#include "records/KeloSessionInfoV2.h"
#include "records/PastSessionListV3.h"
#include "records/QuestionGradeUpdateRequest.h"
#include "records/TWCourseAttendanceInfoV1.h"
#include "records/TWCourseAttendanceSessionStatusV1.h"
#include "records/TargetGradedRequestV1.h"
#include "records/TargetGradedResponseV1.h"
#include "service/FacilitatorApiErrors.h"
#include "service/QuestionHistory.h"
#include "service/RestRequestService.h"
#include "service/RestResult.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The error of an auto-login token reply that is not a JSON object: the platform's general
// domain, code 404, no message and no user information.
inline constexpr char kGeneralErrorDomain[] = "NSCocoaErrorDomain";
inline constexpr int64_t kAutoLoginTokenNotFoundErrorCode = 404;

// Bytes of a downloaded image that no image reader understands.
inline constexpr char kUnreadableImageMessage[] = "The downloaded image could not be read.";

// An identifier as it goes into a request's path or query: a VantryID, written as its canonical
// text, or the text a caller already holds (a course dictionary's "id", say), used as it is.
// Characters that would end the path segment or the query value ("/", "?", "&", "#", "%" and
// the like) are percent-encoded, so that no argument can reach another resource; identifier text
// has none of them and goes out unchanged.
class RestPathIdentifier {
public:
    RestPathIdentifier(const VantryID &identifier)
        : m_text(identifier.description())
    {
    }
    RestPathIdentifier(const QString &text)
        : m_text(text)
    {
    }
    RestPathIdentifier(const char *text)
        : m_text(QString::fromUtf8(text))
    {
    }

    const QString &text() const { return m_text; }
    // The text as it stands in a path segment or a query value.
    QString encoded() const;

private:
    QString m_text;
};

class FacilitatorCredentialedRestApi {
public:
    // (record, no error), or (nothing, error).
    template <typename Record> using RecordHandler = ::RecordHandler<Record>;
    // On failure `reply` is what the service answered (its JSON tree or bytes) beside the error;
    // on success it holds nothing.
    using ProfileHandler = std::function<void(
        const KeloProfileV2Ptr &profile, const RestResult &reply, const VantryError &error)>;
    // The token, or nothing when the reply has none or a malformed one (and no error then).
    using TokenHandler = std::function<void(const std::optional<VantryID> &token, const VantryError &error)>;
    // The link text; a null text when the reply has none or on error.
    using LinkHandler = std::function<void(const QString &url, const VantryError &error)>;
    // In reply order; empty on error.
    using ExportFormatsHandler
        = std::function<void(const std::vector<KeloProgressDownloadPtr> &formats, const VantryError &error)>;
    // Question id text to question; nothing on error.
    using QuestionHistoryHandler
        = std::function<void(const QuestionHistoryPtr &history, const VantryError &error)>;
    // A null image on error.
    using ImageHandler = std::function<void(const QImage &image, const VantryError &error)>;

    explicit FacilitatorCredentialedRestApi(const std::shared_ptr<RestRequestService> &restRequestService);

    std::shared_ptr<RestRequestService> restRequestService() const { return m_restRequestService; }

    // ---- Account, profile and settings ----

    void getProfileWithHandler(const ProfileHandler &handler);
    // Each text is sent only when it is not null.
    void profileUpdateWithEmail(const QString &email, const QString &firstName, const QString &lastName,
        const QString &instructorRemote, const QString &institutionId,
        const RestCompletionHandler &completion);
    // All three are always sent.
    void passwordUpdateWithOldPassword(const QString &oldPassword, const QString &newPassword,
        const QString &confirmPassword, const RestCompletionHandler &completion);
    // A reply that is not a JSON object ends in an error in kGeneralErrorDomain with code 404.
    void autoLoginTokenWithHandler(const TokenHandler &handler);
    // Read from the reply's "allUserSettings".
    void userSettingsWithHandler(const RecordHandler<KeloAllUserSettingsV1> &handler);
    void updateUserSettingsWithUserSettings(
        const KeloAllUserSettingsV1Ptr &userSettings, const RestCompletionHandler &completion);
    // The reply's "url"; 10 seconds instead of 60.
    void getLmsLinkWithCourseId(
        const RestPathIdentifier &courseId, const RestPathIdentifier &userId, const LinkHandler &completion);
    void pushGradesToLMSWithCourseID(
        const RestPathIdentifier &courseId, const RestCompletionHandler &handler);

    // ---- Courses, rosters and attendance ----

    // The user id is not part of the request: the service answers for the signed-in instructor.
    void allCoursesCreatedWithUserID(
        const RestPathIdentifier &userId, const RestCompletionHandler &completion);
    void courseWithCourseID(const RestPathIdentifier &courseId, const RestCompletionHandler &completion);
    // Creates or edits: the course dictionary is written whole.
    void createCourse(const JsonDictPtr &course, const RestCompletionHandler &completion);
    // Sends nothing and never calls its completion.
    void archiveCourse(const JsonDictPtr &course, const RestCompletionHandler &completion);
    // On success reads the course back and completes with that read (raw); on failure
    // (nothing, error). Exactly one completion either way.
    void unarchiveCourseWithCourseID(
        const RestPathIdentifier &courseId, const RestCompletionHandler &completion);
    void deleteCourseWithCourseID(
        const RestPathIdentifier &courseId, const RestCompletionHandler &completion);
    void rosterWithCourseID(const RestPathIdentifier &courseId, const RecordHandler<KeloRoster> &completion);
    // The ids go out as the list holds them (texts, or identifiers written as their text).
    void blockStudentsWithStudentIds(const JsonListPtr &studentIds, const RestPathIdentifier &courseId,
        const RecordHandler<KeloCourseBlockingStudentsResponseV1> &completion);
    void unblockStudentsWithStudentIds(const JsonListPtr &studentIds, const RestPathIdentifier &courseId,
        const RecordHandler<KeloCourseBlockingStudentsResponseV1> &completion);
    void attendanceStatusForCourseWithCourseId(const RestPathIdentifier &courseId,
        const RecordHandler<TWCourseAttendanceSessionStatusV1> &completion);
    void attendanceInfoWithAttendanceId(
        const RestPathIdentifier &attendanceId, const RecordHandler<TWCourseAttendanceInfoV1> &completion);
    void quizCountForCourseWithCourseId(
        const RestPathIdentifier &courseId, const RecordHandler<KeloQuizCountResponseV1> &handler);
    void updateCourseScoreSettingsWithCourseId(const RestPathIdentifier &courseId,
        const KeloScoreSettingsPtr &scoreSettings, const RestCompletionHandler &handler);
    void courseScoreSettingsWithCourseId(
        const RestPathIdentifier &courseId, const RecordHandler<KeloScoreSettings> &handler);
    // One format for each element of the reply's "formats".
    void supportedExportFormatsWithHandler(const ExportFormatsHandler &handler);

    // ---- Sessions and their settings ----

    void sessionHistoryWithCourseId(
        const RestPathIdentifier &courseId, const RecordHandler<PastSessionListV3> &handler);
    void sessionInfoWithSessionId(
        const RestPathIdentifier &sessionId, const RecordHandler<KeloSessionInfoV2> &completion);
    void endSessionWithSessionId(
        const RestPathIdentifier &sessionId, const RestCompletionHandler &completion);
    void deleteSessionWithSessionID(
        const RestPathIdentifier &sessionId, const RestCompletionHandler &completion);
    void updateSessionResultsViewableWithSessionId(
        const RestPathIdentifier &sessionId, bool viewable, const RestCompletionHandler &completion);
    void updateQuestionScreenshotsViewableWithSessionId(
        const RestPathIdentifier &sessionId, bool viewable, const RestCompletionHandler &completion);
    void updateSessionScoreSettingsWithSessionId(const RestPathIdentifier &sessionId,
        const KeloScoreSettingsPtr &scoreSettings, bool updateExistingScores,
        const RestCompletionHandler &handler);
    void sessionScoreSettingsWithSessionId(
        const RestPathIdentifier &sessionId, const RecordHandler<KeloScoreSettings> &handler);

    // ---- Questions ----

    void questionHistoryWithSessionID(
        const RestPathIdentifier &sessionId, const QuestionHistoryHandler &completion);
    void deleteQuestionWithQuestionID(
        const RestPathIdentifier &questionId, const RestCompletionHandler &completion);
    // The session is the question's: a save of its score settings re-scores the question, and the two reach
    // the service in the order made. An empty one orders the grade with no save of score settings.
    void gradeQuestion(const QuestionGradeUpdateRequestPtr &request, const RestPathIdentifier &questionId,
        const RestPathIdentifier &sessionId, const RestCompletionHandler &handler);
    // Only the first region goes out, as at most its first four points.
    void gradeTargetQuestionWithQuestion(const KeloQuestionV5Ptr &question,
        const TargetGradedRequestV1Ptr &targetGradeRequest,
        const RecordHandler<TargetGradedResponseV1> &completion);
    // A null feedback text sends an empty object.
    void addQuestionFeedback(
        const QString &feedback, const KeloQuestionV5Ptr &question, const RestCompletionHandler &completion);
    // An unsigned GET of an absolute address; the bytes are also kept in the user cache folder
    // under `identifier` (a plain file name).
    void downloadImage(const QString &url, const QString &identifier, const ImageHandler &completionHandler);

    // ---- Quizzes ----

    void createQuizzingSessionWithQuiz(
        const KeloQuizV1Ptr &quiz, const RecordHandler<KeloCreateQuizzingSessionResponseV1> &handler);
    void updateQuizSessionSettingsWithQuizUpdate(const KeloQuizUpdateRequestV1Ptr &quizUpdate,
        const RestPathIdentifier &sessionId, const RecordHandler<KeloSessionInfoV2> &handler);
    void addQuizQuestionWithReferenceQuestion(const KeloQuestionV5Ptr &question,
        const RestPathIdentifier &sessionId, const RecordHandler<KeloSessionInfoV2> &completionHandler);
    void deleteQuizQuestion(const KeloQuestionV5Ptr &question, const RestPathIdentifier &sessionId,
        const RecordHandler<KeloSessionInfoV2> &completionHandler);
    void updateQuizResultsOptionsWithResultsViewable(bool resultsViewable,
        const RestPathIdentifier &sessionId, const RestCompletionHandler &completionHandler);
    void startQuizWithSessionId(
        const RestPathIdentifier &sessionId, const RestCompletionHandler &completionHandler);
    void endQuizWithSessionId(
        const RestPathIdentifier &sessionId, const RestCompletionHandler &completionHandler);

    // The request bodies of the operations with their own rules, as the service receives them.
    // Target grading: {"correctLocations": []} without regions; otherwise the first region alone,
    // its first four points as {"x", "y"}, with the request's class name and
    // geometry type. A region with fewer points sends the points it has.
    static JsonDictPtr targetGradeBody(const TargetGradedRequestV1Ptr &targetGradeRequest);
    // {"quiz": {name (trimmed of blanks and tabs), courseId, numberOfQuestions, pointsPerQuestion,
    // defaultQuestionType, utcOffset (the zone's whole hours now)}, "createQuestions": true}
    static JsonDictPtr quizCreationBody(const KeloQuizV1Ptr &quiz);
    // {sessionName (trimmed of blanks and tabs), numberOfQuestions, pointsPerQuestion, defaultQuestionType}
    static JsonDictPtr quizUpdateBody(const KeloQuizUpdateRequestV1Ptr &quizUpdate);

private:
    static void requestCourse(const std::shared_ptr<RestRequestService> &service,
        const RestPathIdentifier &courseId, const RestCompletionHandler &completion);
    void studentBlocking(const char *action, const JsonListPtr &studentIds,
        const RestPathIdentifier &courseId,
        const RecordHandler<KeloCourseBlockingStudentsResponseV1> &completion);

    std::shared_ptr<RestRequestService> m_restRequestService;
};
