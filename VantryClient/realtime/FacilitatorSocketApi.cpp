#include "realtime/FacilitatorSocketApi.h"

#include "core/VantryJSON.h"
#include "dispatch/MainQueue.h"
#include "service/FacilitatorApiErrors.h"
#include "service/RestChangesInFlight.h"

namespace {

const QString kPut = QString::fromLatin1(kSocketMethodPut);
const QString kGet = QString::fromLatin1(kSocketMethodGet);
const QString kPost = QString::fromLatin1(kSocketMethodPost);
const QString kJsonContentType = QStringLiteral("text/json");
const QString kJpegContentType = QStringLiteral("image/jpeg");

QByteArray jsonData(const JsonDictPtr &object)
{
    return VantryJSON::toJSONData(object);
}

// The socket's error with the resource's segments for the telemetry log. The reply parser takes
// the resource as one text; the telemetry payload reads it as a list, so it travels in the error.
VantryError withResource(const VantryError &error, const QStringList &resource)
{
    if (!error)
        return error;
    const JsonListPtr segments = JsonList::create();
    for (const QString &segment : resource)
        segments->append(segment);
    const JsonDictPtr userInfo = error.userInfo();
    userInfo->insert(QLatin1String(kFennicResourceKey), segments);
    return VantryError(error.domain(), error.code(), error.message(), userInfo);
}

// An error the service may have acted on names its operation, so that whoever handles it can find what
// the operation declared; any other error is handed on as it came.
VantryError withOperation(const VantryError &error, SocketOperation operation)
{
    if (!OutcomeUnknown::isOutcomeUnknown(error))
        return error;
    const JsonDictPtr userInfo = error.userInfo();
    userInfo->insert(QLatin1String(kSocketOperationKey),
        QString::fromLatin1(SocketOperations::declaration(operation).name));
    return VantryError(error.domain(), error.code(), error.message(), userInfo);
}

} // namespace

FacilitatorSocketApi::FacilitatorSocketApi(const std::shared_ptr<CredentialsService> &credentialService,
    const std::shared_ptr<VantrySocket> &vantrySocket,
    const std::shared_ptr<RestRequestService> &requestService)
    : m_credentialService(credentialService)
    , m_vantrySocket(vantrySocket)
    , m_restRequestService(requestService)
{
}

FacilitatorSocketApi::~FacilitatorSocketApi() = default;

VantryID FacilitatorSocketApi::sessionId() const
{
    return m_vantrySocket ? m_vantrySocket->sessionId() : VantryID();
}

// A change over the socket is in flight as one over REST is: quitting waits for it, and its window says it is
// still sending, until its caller has heard the answer (or the socket's failure). Reads change nothing.
// Shared by every copy of the handler that holds them: let go once the caller heard, or with the last copy
// when the request is dropped unanswered.
std::shared_ptr<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>> FacilitatorSocketApi::inFlight(
    SocketOperation operation)
{
    const OutcomeUnknown::Declaration &declared = SocketOperations::declaration(operation);
    auto marks = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>();
    if (declared.rule != OutcomeUnknown::Rule::Read) {
        const QString what = QString::fromLatin1(declared.name);
        *marks = { RestChangesInFlight::hold(what + QStringLiteral(" (over the session socket)")),
            RestChangesInFlight::change(what) };
    }
    return marks;
}

void FacilitatorSocketApi::send(SocketOperation operation, const QStringList &resource, const QString &method,
    const std::optional<QByteArray> &body, const std::optional<QString> &contentType,
    const VantryRequestHandler &handler, bool handlerHearsLater)
{
    if (!m_vantrySocket)
        return;
    // A handler that hands the answer on later (parsed on the main queue) holds the marks itself.
    const auto marks = handlerHearsLater ? nullptr : inFlight(operation);
    VantryRequestHandler completed
        = [operation, handler, marks](const VantryResponsePtr &response, const VantryError &error) {
              if (handler)
                  handler(response, withOperation(error, operation));
              // After the handler: whatever it sends next (a repeat, a read back) is counted before this
              // goes.
              if (marks)
                  *marks = {};
          };
    m_vantrySocket->sendAsyncRequest(
        std::make_shared<VantryRequest>(resource, method, body, contentType), completed);
}

void FacilitatorSocketApi::sendParsed(SocketOperation operation, const QStringList &resource,
    const QString &method, const std::optional<QByteArray> &body, const std::optional<QString> &contentType,
    const RestCompletionHandler &completion)
{
    const auto marks = inFlight(operation);
    send(operation, resource, method, body, contentType,
        MainQueue::bound(&m_context,
            [resource, method, completion, marks](
                const VantryResponsePtr &response, const VantryError &error) {
                // A time-out or a lost connection comes without a reply: it still goes through the
                // parser, so that every caller hears of it. Every failed reply comes with the socket's
                // error (a gateway's 502-504 to a change already marked), which names the resource.
                RestRequestService::parseRequestResults(
                    response ? response->contentType().value_or(QString()) : QString(),
                    response ? int64_t(response->status()) : 0, response ? response->body() : std::nullopt,
                    std::nullopt, method, withResource(error, resource),
                    // The parser hands the answer on later: the change is in flight until its caller heard
                    // it.
                    [completion, marks](const RestResult &result, const VantryError &parsedError) {
                        if (completion)
                            completion(result, parsedError);
                        *marks = {};
                    });
            }),
        true);
}

void FacilitatorSocketApi::endSessionWithHandler(const RestCompletionHandler &handler)
{
    send(SocketOperation::EndSession,
        { QStringLiteral("session"), QStringLiteral("end"), sessionId().description() }, kPut, std::nullopt,
        std::nullopt, [handler](const VantryResponsePtr &response, const VantryError &error) {
            if (!handler)
                return;
            if (error) {
                handler(RestResult(), error);
                return;
            }
            // A reply without a body acknowledges the end: nothing to read, and no error.
            VantryError parseError;
            const JsonValue tree
                = VantryJSON::loadFromJSON(response ? response->body() : std::nullopt, &parseError);
            handler(RestResult::fromJSON(tree), parseError);
        });
}

void FacilitatorSocketApi::beginQuestionWithType(uint16_t questionType, uint16_t answerLengthLimit,
    uint16_t significantDigitsToDisplay, const RestCompletionHandler &completionHandler)
{
    const QString questionId = VantryID::randomVantryID().description();
    const JsonDictPtr body = JsonDict::create({
        { QStringLiteral("id"), questionId },
        { QStringLiteral("sessionId"), sessionId().description() },
        { QStringLiteral("questionType"), questionType },
        { QStringLiteral("answerLengthLimit"), answerLengthLimit },
        { QStringLiteral("answerSignificant"), significantDigitsToDisplay },
    });
    sendParsed(SocketOperation::BeginQuestion, { QStringLiteral("question"), questionId }, kPut,
        jsonData(body), kJsonContentType, completionHandler);
}

void FacilitatorSocketApi::gradeQuestion(const QuestionGradeUpdateRequestPtr &request,
    const VantryID &questionId, const RestCompletionHandler &handler)
{
    const std::optional<QByteArray> body
        = request ? std::optional<QByteArray>(jsonData(request->toDictionary())) : std::nullopt;
    sendParsed(SocketOperation::GradeQuestion,
        { QStringLiteral("questionGradeUpdate"), questionId.description() }, kPost, body, kJsonContentType,
        handler);
}

void FacilitatorSocketApi::endQuestion(
    const KeloQuestionV5Ptr &question, const VantryRequestHandler &completionHandler)
{
    if (!question || !question->identifier()) {
        // Nothing to name the question by: no request, and the caller hears so, later.
        MainQueue::complete(completionHandler, VantryResponsePtr(),
            VantryError::vantryErrorWithStatusCode(
                kFacilitatorRequestNotSentErrorCode, QString::fromLatin1(kMissingQuestionIdentifierMessage)));
        return;
    }
    send(SocketOperation::EndQuestion,
        { QStringLiteral("endQuestion"), question->identifier()->description() }, kPut, std::nullopt,
        std::nullopt, completionHandler);
}

void FacilitatorSocketApi::questionHistoryWithHandler(const QuestionHistoryHandler &handler)
{
    sendParsed(SocketOperation::QuestionHistory,
        { QStringLiteral("questionHistory"), sessionId().description() }, kGet, std::nullopt, std::nullopt,
        readRecord<QuestionHistory>(&questionHistoryFromReply, handler));
}

void FacilitatorSocketApi::uploadAttachment(const QByteArray &jpegData, const VantryID &questionId,
    const RestCompletionHandler &completionHandler, const VantryID &attachmentId)
{
    send(SocketOperation::UploadAttachment,
        { QStringLiteral("attachment"), attachmentId.description(), QStringLiteral("forQuestion"),
            questionId.description() },
        kPut, jpegData, kJpegContentType,
        [completionHandler](const VantryResponsePtr &response, const VantryError &error) {
            if (!completionHandler)
                return;
            const bool hasBody = response && response->body();
            completionHandler(hasBody ? RestResult::fromData(*response->body()) : RestResult(), error);
        });
}

void FacilitatorSocketApi::startQuizWithHandler(const VantryRequestHandler &handler)
{
    send(SocketOperation::StartQuiz, { QStringLiteral("startQuiz"), sessionId().description() }, kPost,
        std::nullopt, std::nullopt, handler);
}

void FacilitatorSocketApi::endQuizWithHandler(const VantryRequestHandler &handler)
{
    send(SocketOperation::EndQuiz, { QStringLiteral("endQuiz"), sessionId().description() }, kPost,
        std::nullopt, std::nullopt, handler);
}

void FacilitatorSocketApi::updateQuizResultsOptionsWithResultsViewable(
    bool resultsViewable, const RestCompletionHandler &completionHandler)
{
    const JsonDictPtr body = JsonDict::create({ { QStringLiteral("resultsViewable"), resultsViewable } });
    sendParsed(SocketOperation::QuizResultsOptions,
        { QStringLiteral("quizResultsOptions"), sessionId().description() }, kPost, jsonData(body),
        std::nullopt, [completionHandler](const RestResult &result, const VantryError &error) {
            if (completionHandler)
                completionHandler(error ? RestResult() : result, error);
        });
}

void FacilitatorSocketApi::attendanceInfoWithAttendanceId(
    const VantryID &attendanceId, const AttendanceInfoHandler &completion)
{
    sendParsed(SocketOperation::AttendanceInfo,
        { QStringLiteral("attendanceInfo"), attendanceId.description() }, kGet, std::nullopt, std::nullopt,
        readRecord<TWCourseAttendanceInfoV1>(
            &TWCourseAttendanceInfoV1::attendanceInfoFromDictionary, completion));
}
