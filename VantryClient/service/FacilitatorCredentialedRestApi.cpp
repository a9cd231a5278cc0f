#include "service/FacilitatorCredentialedRestApi.h"

#include "core/OutcomeUnknown.h"
#include "core/RecordConventions.h"
#include "core/VantryJSON.h"
#include "dispatch/MainQueue.h"
#include "records/KeloQuizAddQuestionRequest.h"
#include "records/KeloQuizDeleteQuestionRequest.h"
#include "retry/RetryBackoff.h"
#include "service/OutcomeRules.h"
#include "service/ServiceLog.h"

#include <QSet>
#include <QTimer>
#include <QUrl>

#include <limits>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using OutcomeRules::send;
using RecordConventions::keyFromConstant;

namespace {

constexpr char kTextJson[] = "text/json";
constexpr char kApplicationJson[] = "application/json";
// Sent as it stands: the service has always received feedback with this header, and the
// signature covers it as sent.
constexpr char kFeedbackContentType[] = "UTF-8";

constexpr double kLmsLinkTimeout = 10.0; // seconds
// Only the first region of a target grading goes out, as this many points at most.
constexpr std::size_t kTargetGradePointCount = 4;

const QString kGet = u"GET"_s;
const QString kPut = u"PUT"_s;
const QString kPost = u"POST"_s;
const QString kDelete = u"DELETE"_s;

std::optional<QString> textJson()
{
    return QString::fromLatin1(kTextJson);
}
std::optional<QString> applicationJson()
{
    return QString::fromLatin1(kApplicationJson);
}

QByteArray jsonBody(const JsonDictPtr &object)
{
    return VantryJSON::toJSONData(JsonValue(object));
}

// Leading and trailing blanks and tabs; line ends stay, as they do for the service's other clients.
QString trimmedOfBlanksAndTabs(const QString &text)
{
    if (text.isNull())
        return text;
    const auto isBlank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

VantryError notSentError(const char *message)
{
    return VantryError::vantryErrorWithStatusCode(
        kFacilitatorRequestNotSentErrorCode, QString::fromLatin1(message));
}

// Failures found before anything was sent still complete later and on the main thread, like every
// reply of the pipeline.
template <typename Record>
void failRecord(const FacilitatorCredentialedRestApi::RecordHandler<Record> &handler, const char *message)
{
    MainQueue::complete(handler, std::shared_ptr<Record>(), notSentError(message));
}

void failRaw(const RestCompletionHandler &handler, const char *message)
{
    MainQueue::complete(handler, RestResult(), notSentError(message));
}

// The value of one key of a reply that is a dictionary; nothing otherwise.
JsonValue replyValue(const RestResult &result, const QString &key)
{
    const JsonDictPtr object = result.dictionary();
    return object ? object->value(key) : JsonValue();
}

JsonDictPtr scoreSettingsBody(const KeloScoreSettingsPtr &settings)
{
    return KeloScoreSettings::dictionaryFromScoreSettings(settings);
}

QString viewableText(bool viewable)
{
    return viewable ? u"true"_s : u"false"_s;
}

// A request that reached no service that could answer it: no reply, the connection closed, or a gateway in
// front of the service answering 502-504 for it. Asked again later, it may be answered.
bool unanswered(const VantryError &error)
{
    if (OutcomeUnknown::isOutcomeUnknown(error) || error.domain() == QLatin1String(kTransportErrorDomain))
        return true;
    return error.domain() == QLatin1String(kVantryErrorDomain)
        && (error.code() == 502 || error.code() == 503 || error.code() == 504);
}

// What the password's read back tells: the new password taken as the current one is done; refused as not the
// current one (422 naming the current password, "old") is not done; unanswered is asked again. Any other
// refusal (not signed in, too many tries, the service failing) says nothing of the password: open.
OutcomeRules::Found passwordFound(const VantryError &error, const RestResult &result)
{
    if (!error)
        return OutcomeRules::Found::Done;
    if (unanswered(error))
        return OutcomeRules::Found::Unknown;
    const JsonDictPtr reply = result.dictionary();
    const bool wrongPassword = error.domain() == QLatin1String(kVantryErrorDomain) && error.code() == 422
        && reply && reply->contains(u"old"_s);
    return wrongPassword ? OutcomeRules::Found::NotDone : OutcomeRules::Found::Refused;
}

// A read back's read that failed: unanswered is read again; refused (signed out, the session gone) would be
// refused again, so the outcome is handed on open.
OutcomeRules::Found readFailed(const VantryError &error)
{
    return unanswered(error) ? OutcomeRules::Found::Unknown : OutcomeRules::Found::Refused;
}

// The identifiers of a reply's list (of sessions, of questions), as one text each; nothing when the reply
// has no such list.
std::optional<QSet<QString>> listedIds(const RestResult &reply, const QString &list)
{
    const JsonListPtr entries = replyValue(reply, list).toList();
    if (!entries)
        return std::nullopt;
    QSet<QString> ids;
    for (const JsonValue &entry : *entries) {
        if (const JsonDictPtr object = entry.toDictionary())
            ids.insert(object->value(u"id"_s).toString().toUpper());
    }
    return ids;
}

// The state a change is told apart by, read before the change is sent (OutcomeRules::ReadBefore): read again,
// after a pause that backs off, while the service leaves it unanswered (a dropped connection, a time-out, a
// gateway's 502-504), since a change sent without it could not be read back; then handed on, answered or
// refused (a refusal is not asked again). Nothing of the change has gone out meanwhile, and it counts as in
// flight.
void readBefore(const std::shared_ptr<RestRequestService> &service, const QString &path,
    const std::optional<QString> &contentType,
    const std::function<void(const RestResult &, const VantryError &)> &then,
    const std::shared_ptr<RetryBackoff> &backoff = std::make_shared<RetryBackoff>())
{
    service->asyncRequest(path, kGet, std::nullopt, contentType,
        [service, path, contentType, then, backoff](const RestResult &result, const VantryError &error) {
            if (!OutcomeUnknown::isUnanswered(error)) {
                then(result, error);
                return;
            }
            qCInfo(lcVantryService, "%s: no answer; reading it again before the change goes",
                qUtf8Printable(path));
            OutcomeRules::pauseThen(backoff->next(), [service, path, contentType, then, backoff] {
                readBefore(service, path, contentType, then, backoff);
            });
        });
}

// The names the changes' things are made of (OutcomeRules::Names), for the patterns their operations declare
// (RestOperations::kOperations): named from the call's arguments and not from its address, so that changes of
// one thing are ordered whichever address each goes to.
namespace names {

    using OutcomeRules::Names;

    Names course(const QString &id)
    {
        return Names().with(u"course"_s, id);
    }
    Names course(const RestPathIdentifier &id)
    {
        return course(id.text());
    }
    Names session(const RestPathIdentifier &id)
    {
        return Names().with(u"session"_s, id.text());
    }
    Names question(const RestPathIdentifier &id)
    {
        return Names().with(u"question"_s, id.text());
    }
    // A question with its session, whose score settings re-score its points; a session not known names none.
    Names question(const RestPathIdentifier &id, const QString &sessionId)
    {
        return question(id).with(
            u"session"_s, sessionId.isEmpty() ? QStringList() : QStringList { sessionId });
    }

    // The students of the list, each as the service knows it.
    QStringList students(const JsonListPtr &studentIds)
    {
        QStringList ids;
        for (const JsonValue &student : studentIds ? *studentIds : JsonList()) {
            const std::optional<VantryID> identifier = student.toIdentifier();
            ids << (identifier           ? identifier->description()
                    : student.isString() ? student.toString()
                                         : QString::fromUtf8(VantryJSON::toJSONData(student)));
        }
        return ids;
    }

} // namespace names

} // namespace

QString RestPathIdentifier::encoded() const
{
    return QString::fromLatin1(QUrl::toPercentEncoding(m_text));
}

FacilitatorCredentialedRestApi::FacilitatorCredentialedRestApi(
    const std::shared_ptr<RestRequestService> &restRequestService)
    : m_restRequestService(restRequestService)
{
}

// ---- Account, profile and settings ----

void FacilitatorCredentialedRestApi::getProfileWithHandler(const ProfileHandler &handler)
{
    send(m_restRequestService, RestOperation::Profile, u"vantry/v3/profile"_s, kGet, std::nullopt, textJson(),
        [handler](const RestResult &result, const VantryError &error) {
            if (!handler)
                return;
            if (error)
                handler(nullptr, result, error);
            else
                handler(KeloProfileV2::profileFromDictionary(result.json()), RestResult(), VantryError());
        });
}

void FacilitatorCredentialedRestApi::profileUpdateWithEmail(const QString &email, const QString &firstName,
    const QString &lastName, const QString &instructorRemote, const QString &institutionId,
    const RestCompletionHandler &completion)
{
    using RecordConventions::writeText;
    const JsonDictPtr body = JsonDict::create({
        { u"firstName"_s, writeText(firstName) },
        { u"lastName"_s, writeText(lastName) },
        { u"email"_s, writeText(email) },
        { u"instructorRemote"_s, writeText(instructorRemote) },
        { u"institutionId"_s, writeText(institutionId) },
    });
    // Each field given is written whole; one left out (null) is not written at all.
    send(m_restRequestService, RestOperation::UpdateProfile, u"vantry/v2/profile"_s, kPut,
        OutcomeRules::Names().with(u"field"_s, body->keys()), jsonBody(body), textJson(), completion);
}

void FacilitatorCredentialedRestApi::passwordUpdateWithOldPassword(const QString &oldPassword,
    const QString &newPassword, const QString &confirmPassword, const RestCompletionHandler &completion)
{
    // A null text is sent as an empty one: the service names the field it refuses.
    const JsonDictPtr body = JsonDict::create({
        { u"old"_s, JsonValue(oldPassword.isNull() ? u""_s : oldPassword) },
        { u"new"_s, JsonValue(newPassword.isNull() ? u""_s : newPassword) },
        { u"confirm"_s, JsonValue(confirmPassword.isNull() ? u""_s : confirmPassword) },
    });
    // Read back by asking for the new password as the current one: the service takes it (changing nothing)
    // only when the first send changed it.
    const std::shared_ptr<RestRequestService> service = m_restRequestService;
    const JsonDictPtr probe = JsonDict::create({
        { u"old"_s, body->value(u"new"_s) },
        { u"new"_s, body->value(u"new"_s) },
        { u"confirm"_s, body->value(u"new"_s) },
    });
    send(service, RestOperation::UpdatePassword, u"vantry/v1/password"_s, kPut, OutcomeRules::Names(),
        jsonBody(body), textJson(), completion, 0, [service, probe](const OutcomeRules::Verdict &verdict) {
            service->asyncRequest(u"vantry/v1/password"_s, kPut, jsonBody(probe), textJson(),
                [verdict](const RestResult &result, const VantryError &error) {
                    verdict(passwordFound(error, result), result);
                });
        });
}

void FacilitatorCredentialedRestApi::autoLoginTokenWithHandler(const TokenHandler &handler)
{
    send(m_restRequestService, RestOperation::AutoLoginToken, u"vantry/v1/account/autologintoken"_s, kPost,
        std::nullopt, applicationJson(), [handler](const RestResult &result, const VantryError &error) {
            if (!handler)
                return;
            if (error) {
                handler(std::nullopt, error);
                return;
            }
            if (const JsonDictPtr object = result.dictionary()) {
                handler(RecordConventions::readIdentifier(object->value(u"token"_s)), VantryError());
                return;
            }
            handler(std::nullopt,
                VantryError(QString::fromLatin1(kGeneralErrorDomain), kAutoLoginTokenNotFoundErrorCode,
                    std::nullopt));
        });
}

void FacilitatorCredentialedRestApi::userSettingsWithHandler(
    const RecordHandler<KeloAllUserSettingsV1> &handler)
{
    send(m_restRequestService, RestOperation::UserSettings, u"vantry/v1/settings/user/allUserSettings"_s,
        kGet, [handler](const RestResult &result, const VantryError &error) {
            if (!handler)
                return;
            if (error)
                handler(nullptr, error);
            else
                handler(KeloAllUserSettingsV1::allUserSettingsFromDictionary(
                            replyValue(result, u"allUserSettings"_s)),
                    VantryError());
        });
}

void FacilitatorCredentialedRestApi::updateUserSettingsWithUserSettings(
    const KeloAllUserSettingsV1Ptr &userSettings, const RestCompletionHandler &completion)
{
    const JsonDictPtr body = JsonDict::create(
        { { u"allUserSettings"_s, KeloAllUserSettingsV1::dictionaryWithAllUserSettings(userSettings) } });
    send(m_restRequestService, RestOperation::UpdateUserSettings,
        u"vantry/v1/settings/user/allUserSettings"_s, kPost, OutcomeRules::Names(), jsonBody(body),
        textJson(), completion);
}

void FacilitatorCredentialedRestApi::getLmsLinkWithCourseId(
    const RestPathIdentifier &courseId, const RestPathIdentifier &userId, const LinkHandler &completion)
{
    const QString path = u"vantry/v1/qdrgatewaytoolurl/polling?instructorId=%1&courseId=%2"_s.arg(
        userId.encoded(), courseId.encoded());
    send(
        m_restRequestService, RestOperation::LmsLink, path, kGet, std::nullopt, std::nullopt,
        [completion](const RestResult &result, const VantryError &error) {
            if (!completion)
                return;
            if (error)
                completion(QString(), error);
            else
                completion(replyValue(result, u"url"_s).toString(), VantryError());
        },
        kLmsLinkTimeout);
}

void FacilitatorCredentialedRestApi::pushGradesToLMSWithCourseID(
    const RestPathIdentifier &courseId, const RestCompletionHandler &handler)
{
    const JsonDictPtr body = JsonDict::create({ { u"id"_s, courseId.text() } });
    // The course's grades as they stand: a later push writes all an earlier one did.
    send(m_restRequestService, RestOperation::PushGradesToLms, u"vantry/v1/gradebook/qdrgatewaysync/job"_s,
        kPost, names::course(courseId), jsonBody(body), applicationJson(), handler);
}

// ---- Courses, rosters and attendance ----

void FacilitatorCredentialedRestApi::allCoursesCreatedWithUserID(
    const RestPathIdentifier &, const RestCompletionHandler &completion)
{
    send(m_restRequestService, RestOperation::Courses, u"vantry/v7/account/course/"_s, kGet, completion);
}

void FacilitatorCredentialedRestApi::courseWithCourseID(
    const RestPathIdentifier &courseId, const RestCompletionHandler &completion)
{
    requestCourse(m_restRequestService, courseId, completion);
}

void FacilitatorCredentialedRestApi::requestCourse(const std::shared_ptr<RestRequestService> &service,
    const RestPathIdentifier &courseId, const RestCompletionHandler &completion)
{
    send(service, RestOperation::Course, u"vantry/v4/course/info?id=%1"_s.arg(courseId.encoded()), kGet,
        completion);
}

void FacilitatorCredentialedRestApi::createCourse(
    const JsonDictPtr &course, const RestCompletionHandler &completion)
{
    if (!course) {
        failRaw(completion, kMissingArgumentMessage);
        return;
    }
    // The course's record, written whole under the identifier it carries (a new course's the client's own); a
    // course without one names nothing another change writes.
    const JsonValue identifier = course->value(u"id"_s);
    const QString courseId
        = identifier.toIdentifier() ? identifier.toIdentifier()->description() : identifier.toString();
    send(m_restRequestService, RestOperation::CreateCourse,
        u"vantry/v6/account/course/create?applyScreenshotVisibilityChangeToSessions=false"_s, kPut,
        OutcomeRules::Names().with(
            u"course"_s, courseId.isEmpty() ? QStringList() : QStringList { courseId }),
        jsonBody(course), textJson(), completion);
}

void FacilitatorCredentialedRestApi::archiveCourse(const JsonDictPtr &, const RestCompletionHandler &)
{
    // Nothing in the application archives a course; the operation is kept for its callers and
    // deliberately neither sends nor completes.
}

void FacilitatorCredentialedRestApi::unarchiveCourseWithCourseID(
    const RestPathIdentifier &courseId, const RestCompletionHandler &completion)
{
    const QString path = u"%1%2"_s.arg(u"vantry/v7/account/course/unarchive/"_s, courseId.encoded());
    qCDebug(lcVantryService, "%s", qUtf8Printable(path));
    // The service pointer, not the facade, is kept: the facade may be gone (signed out) when the
    // first reply arrives.
    std::shared_ptr<RestRequestService> service = m_restRequestService;
    send(service, RestOperation::UnarchiveCourse, path, kPut, names::course(courseId), std::nullopt,
        textJson(), [service, courseId, completion](const RestResult &, const VantryError &error) {
            if (error) {
                if (completion)
                    completion(RestResult(), error);
                return;
            }
            // The caller receives the course as it now stands on the service.
            requestCourse(service, courseId, completion);
        });
}

void FacilitatorCredentialedRestApi::deleteCourseWithCourseID(
    const RestPathIdentifier &courseId, const RestCompletionHandler &completion)
{
    send(m_restRequestService, RestOperation::DeleteCourse,
        u"vantry/v1/account/course/delete/%1"_s.arg(courseId.encoded()), kDelete, names::course(courseId),
        completion);
}

void FacilitatorCredentialedRestApi::rosterWithCourseID(
    const RestPathIdentifier &courseId, const RecordHandler<KeloRoster> &completion)
{
    // A reply that is no roster at all (not an object) gives none, which its caller tells from an empty one.
    const auto reader = [](const JsonValue &reply) -> KeloRosterPtr {
        if (reply.toDictionary() == nullptr)
            return nullptr;
        auto roster = std::make_shared<KeloRoster>();
        roster->setupRosterFromDictionary(reply);
        return roster;
    };
    send(m_restRequestService, RestOperation::Roster, u"vantry/v4/roster/course/%1"_s.arg(courseId.encoded()),
        kGet, readRecord<KeloRoster>(reader, completion));
}

void FacilitatorCredentialedRestApi::studentBlocking(const char *action, const JsonListPtr &studentIds,
    const RestPathIdentifier &courseId, const RecordHandler<KeloCourseBlockingStudentsResponseV1> &completion)
{
    const JsonDictPtr body = JsonDict::create({ { u"ids"_s, studentIds ? studentIds : JsonList::create() } });
    send(m_restRequestService,
        qstrcmp(action, "block") == 0 ? RestOperation::BlockStudents : RestOperation::UnblockStudents,
        u"vantry/v1/course/participant/%1/%2"_s.arg(QLatin1String(action), courseId.encoded()), kPost,
        names::course(courseId).with(u"student"_s, names::students(studentIds)), jsonBody(body),
        applicationJson(),
        readRecord<KeloCourseBlockingStudentsResponseV1>(
            &KeloCourseBlockingStudentsResponseV1::courseBlockingResponseFromDictionary, completion));
}

void FacilitatorCredentialedRestApi::blockStudentsWithStudentIds(const JsonListPtr &studentIds,
    const RestPathIdentifier &courseId, const RecordHandler<KeloCourseBlockingStudentsResponseV1> &completion)
{
    studentBlocking("block", studentIds, courseId, completion);
}

void FacilitatorCredentialedRestApi::unblockStudentsWithStudentIds(const JsonListPtr &studentIds,
    const RestPathIdentifier &courseId, const RecordHandler<KeloCourseBlockingStudentsResponseV1> &completion)
{
    studentBlocking("unblock", studentIds, courseId, completion);
}

void FacilitatorCredentialedRestApi::attendanceStatusForCourseWithCourseId(
    const RestPathIdentifier &courseId, const RecordHandler<TWCourseAttendanceSessionStatusV1> &completion)
{
    send(m_restRequestService, RestOperation::AttendanceStatus,
        u"vantry/v1/course/attendance/status/%1"_s.arg(courseId.encoded()), kGet,
        readRecord<TWCourseAttendanceSessionStatusV1>(
            &TWCourseAttendanceSessionStatusV1::courseAttendanceSessionStatusFromDictionary, completion));
}

void FacilitatorCredentialedRestApi::attendanceInfoWithAttendanceId(
    const RestPathIdentifier &attendanceId, const RecordHandler<TWCourseAttendanceInfoV1> &completion)
{
    send(m_restRequestService, RestOperation::AttendanceInfo,
        u"vantry/v1/course/attendance/info/%1"_s.arg(attendanceId.encoded()), kGet,
        readRecord<TWCourseAttendanceInfoV1>(
            &TWCourseAttendanceInfoV1::attendanceInfoFromDictionary, completion));
}

void FacilitatorCredentialedRestApi::quizCountForCourseWithCourseId(
    const RestPathIdentifier &courseId, const RecordHandler<KeloQuizCountResponseV1> &handler)
{
    send(m_restRequestService, RestOperation::QuizCount,
        u"vantry/v1/course/quiz/count/%1"_s.arg(courseId.encoded()), kGet,
        readRecord<KeloQuizCountResponseV1>(
            &KeloQuizCountResponseV1::quizCountResponseFromDictionary, handler));
}

void FacilitatorCredentialedRestApi::updateCourseScoreSettingsWithCourseId(const RestPathIdentifier &courseId,
    const KeloScoreSettingsPtr &scoreSettings, const RestCompletionHandler &handler)
{
    if (!scoreSettings) {
        failRaw(handler, kMissingArgumentMessage);
        return;
    }
    send(m_restRequestService, RestOperation::UpdateCourseScoreSettings,
        u"vantry/v1/scoring/settings/course?id=%1"_s.arg(courseId.encoded()), kPost, names::course(courseId),
        jsonBody(scoreSettingsBody(scoreSettings)), textJson(), handler);
}

void FacilitatorCredentialedRestApi::courseScoreSettingsWithCourseId(
    const RestPathIdentifier &courseId, const RecordHandler<KeloScoreSettings> &handler)
{
    send(m_restRequestService, RestOperation::CourseScoreSettings,
        u"vantry/v1/scoring/settings/course?id=%1"_s.arg(courseId.encoded()), kGet,
        readRecord<KeloScoreSettings>(&KeloScoreSettings::setupScoreSettingsFromDictionary, handler));
}

void FacilitatorCredentialedRestApi::supportedExportFormatsWithHandler(const ExportFormatsHandler &handler)
{
    send(m_restRequestService, RestOperation::ExportFormats, u"vantry/v1/export/formats"_s, kGet,
        [handler](const RestResult &result, const VantryError &error) {
            if (!handler)
                return;
            std::vector<KeloProgressDownloadPtr> formats;
            if (error) {
                handler(formats, error);
                return;
            }
            if (const JsonListPtr list = replyValue(result, u"formats"_s).toList()) {
                for (const JsonValue &element : *list)
                    formats.push_back(std::make_shared<KeloProgressDownload>(element));
            }
            handler(formats, VantryError());
        });
}

// ---- Sessions and their settings ----

void FacilitatorCredentialedRestApi::sessionHistoryWithCourseId(
    const RestPathIdentifier &courseId, const RecordHandler<PastSessionListV3> &handler)
{
    send(m_restRequestService, RestOperation::SessionHistory,
        u"vantry/v3/course/session/history?id=%1"_s.arg(courseId.encoded()), kGet, std::nullopt, textJson(),
        readRecord<PastSessionListV3>(&PastSessionListV3::sessionHistoryListFromDictionary, handler));
}

void FacilitatorCredentialedRestApi::sessionInfoWithSessionId(
    const RestPathIdentifier &sessionId, const RecordHandler<KeloSessionInfoV2> &completion)
{
    send(m_restRequestService, RestOperation::SessionInfo,
        u"vantry/v2/session/info/%1"_s.arg(sessionId.encoded()), kGet,
        readRecord<KeloSessionInfoV2>(&KeloSessionInfoV2::sessionInfoFromDictionary, completion));
}

void FacilitatorCredentialedRestApi::endSessionWithSessionId(
    const RestPathIdentifier &sessionId, const RestCompletionHandler &completion)
{
    send(m_restRequestService, RestOperation::EndSession,
        u"vantry/v1/session/end/%1"_s.arg(sessionId.encoded()), kPut, names::session(sessionId), std::nullopt,
        applicationJson(), completion);
}

void FacilitatorCredentialedRestApi::deleteSessionWithSessionID(
    const RestPathIdentifier &sessionId, const RestCompletionHandler &completion)
{
    send(m_restRequestService, RestOperation::DeleteSession,
        u"vantry/v1/session/delete/%1"_s.arg(sessionId.encoded()), kDelete, names::session(sessionId),
        completion);
}

void FacilitatorCredentialedRestApi::updateSessionResultsViewableWithSessionId(
    const RestPathIdentifier &sessionId, bool viewable, const RestCompletionHandler &completion)
{
    send(m_restRequestService, RestOperation::SessionResultsViewable,
        u"vantry/v1/session/setCombinedResultsVisibility/%1?viewable=%2"_s.arg(
            sessionId.encoded(), viewableText(viewable)),
        kPost, names::session(sessionId), std::nullopt, textJson(), completion);
}

void FacilitatorCredentialedRestApi::updateQuestionScreenshotsViewableWithSessionId(
    const RestPathIdentifier &sessionId, bool viewable, const RestCompletionHandler &completion)
{
    send(m_restRequestService, RestOperation::QuestionScreenshotsViewable,
        u"vantry/v1/session/setQuestionScreenshotVisibility/%1?viewable=%2"_s.arg(
            sessionId.encoded(), viewableText(viewable)),
        kPost, names::session(sessionId), std::nullopt, textJson(), completion);
}

void FacilitatorCredentialedRestApi::updateSessionScoreSettingsWithSessionId(
    const RestPathIdentifier &sessionId, const KeloScoreSettingsPtr &scoreSettings, bool updateExistingScores,
    const RestCompletionHandler &handler)
{
    if (!scoreSettings) {
        failRaw(handler, kMissingArgumentMessage);
        return;
    }
    const JsonDictPtr body = scoreSettingsBody(scoreSettings);
    body->insert(u"updateExistingScores"_s, updateExistingScores);
    // Re-scoring the points set by hand is an action beyond the settings written: a later save without it
    // does not do what this one does, and waits for it rather than take it over.
    send(m_restRequestService, RestOperation::UpdateSessionScoreSettings,
        u"vantry/v2/scoring/settings/session?id=%1"_s.arg(sessionId.encoded()), kPost,
        names::session(sessionId).doing(updateExistingScores), jsonBody(body), textJson(), handler);
}

void FacilitatorCredentialedRestApi::sessionScoreSettingsWithSessionId(
    const RestPathIdentifier &sessionId, const RecordHandler<KeloScoreSettings> &handler)
{
    send(m_restRequestService, RestOperation::SessionScoreSettings,
        u"vantry/v1/scoring/settings/session?id=%1"_s.arg(sessionId.encoded()), kGet,
        readRecord<KeloScoreSettings>(&KeloScoreSettings::setupScoreSettingsFromDictionary, handler));
}

// ---- Questions ----

void FacilitatorCredentialedRestApi::questionHistoryWithSessionID(
    const RestPathIdentifier &sessionId, const QuestionHistoryHandler &completion)
{
    send(m_restRequestService, RestOperation::QuestionHistory,
        u"vantry/v4/question?sessionId=%1"_s.arg(sessionId.encoded()), kGet,
        [completion](const RestResult &result, const VantryError &error) {
            if (!completion)
                return;
            if (error)
                completion(nullptr, error);
            else
                completion(questionHistoryFromReply(result.json()), VantryError());
        });
}

void FacilitatorCredentialedRestApi::deleteQuestionWithQuestionID(
    const RestPathIdentifier &questionId, const RestCompletionHandler &completion)
{
    send(m_restRequestService, RestOperation::DeleteQuestion,
        u"vantry/v1/question/delete/%1"_s.arg(questionId.encoded()), kDelete, names::question(questionId),
        completion);
}

void FacilitatorCredentialedRestApi::gradeQuestion(const QuestionGradeUpdateRequestPtr &request,
    const RestPathIdentifier &questionId, const RestPathIdentifier &sessionId,
    const RestCompletionHandler &handler)
{
    if (!request) {
        failRaw(handler, kMissingArgumentMessage);
        return;
    }
    send(m_restRequestService, RestOperation::GradeQuestion,
        u"vantry/v1/question/grade/update/%1"_s.arg(questionId.encoded()), kPost,
        names::question(questionId, sessionId.text()), jsonBody(request->toDictionary()), textJson(),
        handler);
}

JsonDictPtr FacilitatorCredentialedRestApi::targetGradeBody(
    const TargetGradedRequestV1Ptr &targetGradeRequest)
{
    const JsonListPtr correctLocations = JsonList::create();
    const JsonDictPtr body = JsonDict::create({ { u"correctLocations"_s, correctLocations } });
    if (!targetGradeRequest || targetGradeRequest->correctLocations().empty())
        return body;

    const TargetGradeLocationV1Ptr &first = targetGradeRequest->correctLocations().front();
    const GeometryV1Ptr geometry = first ? first->geometry() : nullptr;
    const JsonListPtr coordinates = JsonList::create();
    if (geometry) {
        const std::vector<PointV1Ptr> &points = geometry->coordinates();
        for (std::size_t i = 0; i < points.size() && i < kTargetGradePointCount; ++i) {
            const PointV1Ptr &point = points[i];
            coordinates->append(JsonDict::create(
                { { u"x"_s, point ? point->x() : 0.0 }, { u"y"_s, point ? point->y() : 0.0 } }));
        }
    }
    JsonValue geometryType;
    if (targetGradeRequest->geometryType())
        geometryType = *targetGradeRequest->geometryType();
    const JsonDictPtr written = JsonDict::create({
        { u"coordinates"_s, coordinates },
        { u"className"_s, RecordConventions::writeText(targetGradeRequest->className()) },
        { u"geometryType"_s, geometryType },
    });
    correctLocations->append(JsonDict::create({ { u"geometry"_s, written } }));
    return body;
}

void FacilitatorCredentialedRestApi::gradeTargetQuestionWithQuestion(const KeloQuestionV5Ptr &question,
    const TargetGradedRequestV1Ptr &targetGradeRequest,
    const RecordHandler<TargetGradedResponseV1> &completion)
{
    if (!question || !question->identifier()) {
        failRecord(completion, kMissingQuestionIdentifierMessage);
        return;
    }
    send(m_restRequestService, RestOperation::GradeTargetQuestion,
        u"vantry/v1/question/target/grade/%1"_s.arg(question->identifier()->description()), kPost,
        names::question(*question->identifier(),
            question->sessionId() ? question->sessionId()->description() : QString()),
        jsonBody(targetGradeBody(targetGradeRequest)), applicationJson(),
        readRecord<TargetGradedResponseV1>(
            &TargetGradedResponseV1::targetGradedResponseFromDictionary, completion));
}

void FacilitatorCredentialedRestApi::addQuestionFeedback(
    const QString &feedback, const KeloQuestionV5Ptr &question, const RestCompletionHandler &completion)
{
    if (!question || !question->identifier()) {
        failRaw(completion, kMissingQuestionIdentifierMessage);
        return;
    }
    const JsonDictPtr body
        = JsonDict::create({ { u"instructorFeedback"_s, RecordConventions::writeText(feedback) } });
    send(m_restRequestService, RestOperation::AddQuestionFeedback,
        u"vantry/v1/question/feedback/%1"_s.arg(question->identifier()->description()), kPost,
        names::question(*question->identifier()), jsonBody(body), QString::fromLatin1(kFeedbackContentType),
        completion);
}

void FacilitatorCredentialedRestApi::downloadImage(
    const QString &url, const QString &identifier, const ImageHandler &completionHandler)
{
    OutcomeRules::sendImage(m_restRequestService, RestOperation::DownloadImage, url, identifier,
        [completionHandler](const RestResult &result, const VantryError &error) {
            if (!completionHandler)
                return;
            if (error) {
                completionHandler(QImage(), error);
                return;
            }
            // Bytes that are no picture would otherwise arrive as a success without an image.
            const QImage image = QImage::fromData(result.data());
            if (image.isNull()) {
                completionHandler(QImage(), notSentError(kUnreadableImageMessage));
                return;
            }
            completionHandler(image, VantryError());
        });
}

// ---- Quizzes ----

JsonDictPtr FacilitatorCredentialedRestApi::quizCreationBody(const KeloQuizV1Ptr &quiz)
{
    const JsonDictPtr written = JsonDict::create({
        { keyFromConstant(kQuizName), RecordConventions::writeText(trimmedOfBlanksAndTabs(quiz->name())) },
        { keyFromConstant(kQuizCourseId), RecordConventions::writeIdentifier(quiz->courseId()) },
        { keyFromConstant(kQuizNumberOfQuestions), quiz->numberOfQuestions() },
        { keyFromConstant(kQuizPointsPerQuestion), quiz->pointsPerQuestion() },
        { keyFromConstant(kQuizDefaultQuestionType), quiz->defaultQuestionType() },
        { keyFromConstant(kQuizUtcOffset), RestRequestService::generateUTCOffset() },
    });
    return JsonDict::create({ { u"quiz"_s, written }, { u"createQuestions"_s, true } });
}

void FacilitatorCredentialedRestApi::createQuizzingSessionWithQuiz(
    const KeloQuizV1Ptr &quiz, const RecordHandler<KeloCreateQuizzingSessionResponseV1> &handler)
{
    if (!quiz) {
        failRecord(handler, kMissingArgumentMessage);
        return;
    }
    // The service names the new quiz, and another quiz of the same name may be there already (made today, or
    // by another client): the course's sessions are read before the send, and only a session of this name
    // that was not among them is this create's. Without that list an unanswered create is handed on open.
    const std::shared_ptr<RestRequestService> service = m_restRequestService;
    const JsonDictPtr body = quizCreationBody(quiz);
    const QString name = trimmedOfBlanksAndTabs(quiz->name());
    const QString historyPath = u"vantry/v3/course/session/history?id=%1"_s.arg(
        RestPathIdentifier(quiz->courseId() ? quiz->courseId()->description() : QString()).encoded());
    const RestCompletionHandler done = readRecord<KeloCreateQuizzingSessionResponseV1>(
        &KeloCreateQuizzingSessionResponseV1::createQuizzingSessionResponseFromDictionary, handler);
    // Adds to the course's quizzes; the read back tells this one's from the others'. The sessions are read
    // once the older changes of the course's quizzes are settled, so that a quiz an older create made is
    // among them.
    const OutcomeRules::ReadBefore sessionsBefore = [service, historyPath, name](const auto &ready) {
        readBefore(service, historyPath, textJson(),
            [service, historyPath, name, ready](const RestResult &before, const VantryError &beforeError) {
                // A course without sessions may be answered without a list.
                const std::optional<QSet<QString>> had = beforeError
                    ? std::nullopt
                    : std::optional<QSet<QString>>(
                        listedIds(before, u"sessions"_s).value_or(QSet<QString>()));
                OutcomeRules::ReadBack readBack;
                if (had)
                    readBack = [service, historyPath, name, had](const OutcomeRules::Verdict &verdict) {
                        service->asyncRequest(historyPath, kGet, std::nullopt, textJson(),
                            [verdict, name, had](const RestResult &result, const VantryError &error) {
                                if (error) {
                                    verdict(readFailed(error), RestResult());
                                    return;
                                }
                                const JsonListPtr sessions = replyValue(result, u"sessions"_s).toList();
                                QString found;
                                qint64 newest = std::numeric_limits<qint64>::min();
                                for (const JsonValue &entry : sessions ? *sessions : JsonList()) {
                                    const JsonDictPtr session = entry.toDictionary();
                                    if (!session || session->value(u"sessionName"_s).toString() != name)
                                        continue;
                                    const QString sessionId = session->value(u"id"_s).toString();
                                    if (sessionId.isEmpty() || had->contains(sessionId.toUpper()))
                                        continue;
                                    // Two new ones of this name (another client made one meanwhile): the
                                    // later.
                                    const qint64 added = qint64(session->value(u"dateAdded"_s).toDouble());
                                    if (found.isEmpty() || added >= newest) {
                                        newest = added;
                                        found = sessionId;
                                    }
                                }
                                if (found.isEmpty())
                                    verdict(OutcomeRules::Found::NotDone, RestResult());
                                else
                                    verdict(OutcomeRules::Found::Done,
                                        RestResult::fromJSON(
                                            JsonValue(JsonDict::create({ { u"id"_s, found } }))));
                            });
                    };
                ready(readBack);
            });
    };
    send(service, RestOperation::CreateQuiz, u"vantry/v1/session/quiz/create"_s, kPut,
        names::course(quiz->courseId() ? quiz->courseId()->description() : QString()), jsonBody(body),
        textJson(), done, 0, {}, sessionsBefore);
}

JsonDictPtr FacilitatorCredentialedRestApi::quizUpdateBody(const KeloQuizUpdateRequestV1Ptr &quizUpdate)
{
    return JsonDict::create({
        { keyFromConstant(kQuizUpdateSessionName),
            RecordConventions::writeText(trimmedOfBlanksAndTabs(quizUpdate->sessionName())) },
        { keyFromConstant(kQuizUpdateNumberOfQuestions), quizUpdate->numberOfQuestions() },
        { keyFromConstant(kQuizUpdatePointsPerQuestion), quizUpdate->pointsPerQuestion() },
        { keyFromConstant(kQuizUpdateDefaultQuestionType), quizUpdate->defaultQuestionType() },
    });
}

void FacilitatorCredentialedRestApi::updateQuizSessionSettingsWithQuizUpdate(
    const KeloQuizUpdateRequestV1Ptr &quizUpdate, const RestPathIdentifier &sessionId,
    const RecordHandler<KeloSessionInfoV2> &handler)
{
    if (!quizUpdate) {
        failRecord(handler, kMissingArgumentMessage);
        return;
    }
    send(m_restRequestService, RestOperation::UpdateQuizSettings,
        u"vantry/v1/session/quiz/update/%1"_s.arg(sessionId.encoded()), kPost, names::session(sessionId),
        jsonBody(quizUpdateBody(quizUpdate)), textJson(),
        readRecord<KeloSessionInfoV2>(&KeloSessionInfoV2::sessionInfoFromDictionary, handler));
}

void FacilitatorCredentialedRestApi::addQuizQuestionWithReferenceQuestion(const KeloQuestionV5Ptr &question,
    const RestPathIdentifier &sessionId, const RecordHandler<KeloSessionInfoV2> &completionHandler)
{
    if (!question || !question->identifier()) {
        failRecord(completionHandler, kMissingQuestionIdentifierMessage);
        return;
    }
    const KeloQuizAddQuestionRequestPtr request = KeloQuizAddQuestionRequest::addQuestionRequest();
    request->setInsertReferenceQuestionId(question->identifier());
    request->setNumberQuestionsToAdd(1);
    const JsonDictPtr body = JsonDict::create({
        { keyFromConstant(kAddQuestionRequestInsertReferenceQuestionId),
            RecordConventions::writeIdentifier(request->insertReferenceQuestionId()) },
        { keyFromConstant(kAddQuestionRequestNumberQuestionsToAdd), request->numberQuestionsToAdd() },
    });
    // Each send adds a question, and the quiz may change meanwhile in other ways (a delete, another client):
    // the questions before the send are what a read back compares with, and a question that was not among
    // them is this add's. Without them an open outcome is handed on as it is.
    const std::shared_ptr<RestRequestService> service = m_restRequestService;
    const QString infoPath = u"vantry/v2/session/info/%1"_s.arg(sessionId.encoded());
    const QString addPath = u"vantry/v1/session/quiz/question/add/%1"_s.arg(sessionId.encoded());
    const RestCompletionHandler done
        = readRecord<KeloSessionInfoV2>(&KeloSessionInfoV2::sessionInfoFromDictionary, completionHandler);
    // Read once the older changes of the quiz's questions are settled, so that a question an older add made
    // is among them.
    const OutcomeRules::ReadBefore questionsBefore = [service, infoPath](const auto &ready) {
        readBefore(service, infoPath, std::nullopt,
            [service, infoPath, ready](const RestResult &before, const VantryError &beforeError) {
                const std::optional<QSet<QString>> had
                    = beforeError ? std::nullopt : listedIds(before, u"questions"_s);
                OutcomeRules::ReadBack readBack;
                if (had)
                    readBack = [service, infoPath, had](const OutcomeRules::Verdict &verdict) {
                        service->asyncRequest(infoPath, kGet,
                            [verdict, had](const RestResult &after, const VantryError &error) {
                                if (error) {
                                    verdict(readFailed(error), RestResult());
                                    return;
                                }
                                std::optional<QSet<QString>> has = listedIds(after, u"questions"_s);
                                if (!has)
                                    verdict(OutcomeRules::Found::Refused, RestResult());
                                else
                                    verdict(has->subtract(*had).isEmpty() ? OutcomeRules::Found::NotDone
                                                                          : OutcomeRules::Found::Done,
                                        after);
                            });
                    };
                ready(readBack);
            });
    };
    send(service, RestOperation::AddQuizQuestion, addPath, kPost, names::session(sessionId), jsonBody(body),
        textJson(), done, 0, {}, questionsBefore);
}

void FacilitatorCredentialedRestApi::deleteQuizQuestion(const KeloQuestionV5Ptr &question,
    const RestPathIdentifier &sessionId, const RecordHandler<KeloSessionInfoV2> &completionHandler)
{
    if (!question || !question->identifier()) {
        failRecord(completionHandler, kMissingQuestionIdentifierMessage);
        return;
    }
    const KeloQuizDeleteQuestionRequestPtr request = KeloQuizDeleteQuestionRequest::deleteQuestionRequest();
    request->setDeletedQuestionIds(JsonList::create({ question->identifier()->description() }));
    const JsonDictPtr body = JsonDict::create(
        { { keyFromConstant(kDeleteQuestionRequestDeletedQuestionIds), request->deletedQuestionIds() } });
    const std::shared_ptr<RestRequestService> service = m_restRequestService;
    const QString infoPath = u"vantry/v2/session/info/%1"_s.arg(sessionId.encoded());
    const RestCompletionHandler done
        = readRecord<KeloSessionInfoV2>(&KeloSessionInfoV2::sessionInfoFromDictionary, completionHandler);
    send(service, RestOperation::DeleteQuizQuestion,
        u"vantry/v1/session/quiz/question/delete/%1"_s.arg(sessionId.encoded()), kPost,
        names::session(sessionId).with(u"question"_s, question->identifier()->description()), jsonBody(body),
        textJson(), [service, infoPath, done](const RestResult &result, const VantryError &error) {
            if (error || result.dictionary()) {
                if (done)
                    done(result, error);
                return;
            }
            // Done without the quiz as it now is (a repeat found the question gone): the quiz is read. Should
            // that read fail, the caller hears an open outcome and learns the quiz itself, rather than "not
            // deleted".
            send(service, RestOperation::SessionInfo, infoPath, kGet,
                [done](const RestResult &info, const VantryError &readError) {
                    if (done)
                        done(info, OutcomeUnknown::marked(readError));
                });
        });
}

void FacilitatorCredentialedRestApi::updateQuizResultsOptionsWithResultsViewable(
    bool resultsViewable, const RestPathIdentifier &sessionId, const RestCompletionHandler &completionHandler)
{
    const JsonDictPtr body = JsonDict::create({ { u"resultsViewable"_s, resultsViewable } });
    send(m_restRequestService, RestOperation::QuizResultsOptions,
        u"vantry/v1/session/quiz/results/options/%1"_s.arg(sessionId.encoded()), kPost,
        names::session(sessionId), jsonBody(body), textJson(), completionHandler);
}

void FacilitatorCredentialedRestApi::startQuizWithSessionId(
    const RestPathIdentifier &sessionId, const RestCompletionHandler &completionHandler)
{
    send(m_restRequestService, RestOperation::StartQuiz,
        u"vantry/v1/session/quiz/start/%1"_s.arg(sessionId.encoded()), kPost, names::session(sessionId),
        std::nullopt, textJson(), completionHandler);
}

void FacilitatorCredentialedRestApi::endQuizWithSessionId(
    const RestPathIdentifier &sessionId, const RestCompletionHandler &completionHandler)
{
    send(m_restRequestService, RestOperation::EndQuiz,
        u"vantry/v1/session/quiz/end/%1"_s.arg(sessionId.encoded()), kPost, names::session(sessionId),
        std::nullopt, textJson(), completionHandler);
}
