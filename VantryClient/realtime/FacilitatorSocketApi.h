#pragma once
// The operations a running live session sends over its session socket instead of as REST
// requests: ending the session, starting, grading and ending a polling question, the question
// history, a question's screenshot, starting and ending a quiz, the quiz results option and the
// attendance info.
//
// Call it on the main thread. Each operation queues one request on the socket; completions run on
// the main thread. Parsed operations read the reply with the REST pipeline's reply parser, so that
// a socket reply fails and succeeds exactly like a REST reply; their errors carry
// "fennicMethod" and "fennicResource" (the resource's segments, a list). A facade released before
// the reply arrives calls no parsed completion; the operations that hand on the socket's reply
// unchanged do not depend on the facade once sent.

#include "core/OutcomeUnknown.h"
#include "core/VantryError.h"
#include "core/VantryID.h"
#include "realtime/VantryRequest.h"
#include "realtime/VantrySocket.h"
#include "records/KeloQuestionV5.h"
#include "records/QuestionGradeUpdateRequest.h"
#include "records/TWCourseAttendanceInfoV1.h"
#include "service/CredentialsService.h"
#include "service/QuestionHistory.h"
#include "service/RestRequestService.h"
#include "service/RestResult.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// The operations of the session socket, each with what an unknown outcome means for it (see
// service/RestOperations.h for the REST ones). The socket marks a request that went out unanswered (or
// that a gateway answered for the service, when it is not a read) and never sends it again; the facade names
// the operation in that error (kSocketOperationKey), and the live session's callers act on the rule declared
// here.
enum class SocketOperation : int {
    EndSession,
    BeginQuestion,
    GradeQuestion,
    EndQuestion,
    QuestionHistory,
    UploadAttachment,
    StartQuiz,
    EndQuiz,
    QuizResultsOptions,
    AttendanceInfo,
    Count
};

namespace SocketOperations {
using enum OutcomeUnknown::Rule;
inline constexpr std::array<OutcomeUnknown::Declaration, std::size_t(SocketOperation::Count)> kDeclarations {
    {
        { int(SocketOperation::EndSession), "end session", IdempotentChange },
        // The service refuses a second question of the same id: the running question is read back.
        { int(SocketOperation::BeginQuestion), "begin question", ReadBack },
        { int(SocketOperation::GradeQuestion), "grade question", IdempotentChange },
        { int(SocketOperation::EndQuestion), "end question", IdempotentChange },
        { int(SocketOperation::QuestionHistory), "question history", Read },
        // The attachment's id is the client's.
        { int(SocketOperation::UploadAttachment), "upload attachment", KeyedChange },
        { int(SocketOperation::StartQuiz), "start quiz", IdempotentChange },
        { int(SocketOperation::EndQuiz), "end quiz", IdempotentChange },
        { int(SocketOperation::QuizResultsOptions), "quiz results options", IdempotentChange },
        { int(SocketOperation::AttendanceInfo), "attendance info", Read },
    }
};
static_assert(
    OutcomeUnknown::declaresEach(kDeclarations), "every socket operation declares its rule, in order");

constexpr const OutcomeUnknown::Declaration &declaration(SocketOperation operation)
{
    return kDeclarations[std::size_t(operation)];
}
} // namespace SocketOperations

// The user-information key, in an error marked outcome-unknown, of the declared name of the operation
// whose request went unanswered.
inline constexpr char kSocketOperationKey[] = "socketOperation";

class FacilitatorSocketApi {
public:
    using QuestionHistoryHandler = RecordHandler<QuestionHistory>;
    using AttendanceInfoHandler = RecordHandler<TWCourseAttendanceInfoV1>;

    FacilitatorSocketApi(const std::shared_ptr<CredentialsService> &credentialService,
        const std::shared_ptr<VantrySocket> &vantrySocket,
        const std::shared_ptr<RestRequestService> &requestService);
    ~FacilitatorSocketApi();
    FacilitatorSocketApi(const FacilitatorSocketApi &) = delete;
    FacilitatorSocketApi &operator=(const FacilitatorSocketApi &) = delete;

    // Kept beside the socket; no operation reads it (the socket signs with its own).
    std::shared_ptr<CredentialsService> credentialService() const { return m_credentialService; }
    std::shared_ptr<VantrySocket> vantrySocket() const { return m_vantrySocket; }
    std::shared_ptr<RestRequestService> restRequestService() const { return m_restRequestService; }
    // The socket's session id.
    VantryID sessionId() const;

    // PUT ["session", "end", session id]: (nothing, the socket's error), or (the reply's body read
    // as JSON, the JSON reader's error when it is not JSON); a reply without a body gives
    // (nothing, no error).
    void endSessionWithHandler(const RestCompletionHandler &handler);
    // PUT ["question", new id], "text/json" {"id", "sessionId", "questionType", "answerLengthLimit",
    // "answerSignificant"}; parsed (the new question's dictionary).
    void beginQuestionWithType(uint16_t questionType, uint16_t answerLengthLimit,
        uint16_t significantDigitsToDisplay, const RestCompletionHandler &completionHandler);
    // POST ["questionGradeUpdate", question id], "text/json", the request's dictionary; parsed.
    void gradeQuestion(const QuestionGradeUpdateRequestPtr &request, const VantryID &questionId,
        const RestCompletionHandler &handler);
    // PUT ["endQuestion", the question's identifier]: the socket's reply and error unchanged. A
    // question without an identifier is not sent: (nothing, error code 0).
    void endQuestion(const KeloQuestionV5Ptr &question, const VantryRequestHandler &completionHandler);
    // GET ["questionHistory", session id]: (questions by identifier text, nothing) or
    // (nothing, error), a time-out or a lost connection included.
    void questionHistoryWithHandler(const QuestionHistoryHandler &handler);
    // PUT ["attachment", attachment id, "forQuestion", question id], "image/jpeg", the bytes as they are:
    // (the reply's body bytes, the socket's error), not parsed. The attachment's id is the caller's, made
    // once per picture: a picture whose upload got no answer is sent again under the same id, by which the
    // service knows the repeat.
    void uploadAttachment(const QByteArray &jpegData, const VantryID &questionId,
        const RestCompletionHandler &completionHandler, const VantryID &attachmentId);
    // POST ["startQuiz", session id] and ["endQuiz", session id]: the socket's reply and error.
    void startQuizWithHandler(const VantryRequestHandler &handler);
    void endQuizWithHandler(const VantryRequestHandler &handler);
    // POST ["quizResultsOptions", session id], {"resultsViewable": flag} without a content type;
    // parsed, and on error (nothing, error).
    void updateQuizResultsOptionsWithResultsViewable(
        bool resultsViewable, const RestCompletionHandler &completionHandler);
    // GET ["attendanceInfo", attendance id]: parsed and read as a TWCourseAttendanceInfoV1, or
    // (nothing, error). The error is the socket's error itself, with the telemetry keys, as for
    // every other operation; it is not wrapped under an "error" key of another one.
    void attendanceInfoWithAttendanceId(
        const VantryID &attendanceId, const AttendanceInfoHandler &completion);

private:
    // The only way a request reaches the socket: each names its declared operation, which an
    // unanswered request's error then carries.
    // Each change is counted in flight from here until its caller heard the answer (handlerHearsLater: the
    // handler only passes it on, and whoever made the handler holds the marks).
    void send(SocketOperation operation, const QStringList &resource, const QString &method,
        const std::optional<QByteArray> &body, const std::optional<QString> &contentType,
        const VantryRequestHandler &handler, bool handlerHearsLater = false);
    // The marks of a change in flight (none for a read), let go when emptied or dropped.
    static std::shared_ptr<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>> inFlight(
        SocketOperation operation);
    // Sends as above; the reply goes through the reply parser while the facade lives.
    void sendParsed(SocketOperation operation, const QStringList &resource, const QString &method,
        const std::optional<QByteArray> &body, const std::optional<QString> &contentType,
        const RestCompletionHandler &completion);

    const std::shared_ptr<CredentialsService> m_credentialService;
    const std::shared_ptr<VantrySocket> m_vantrySocket;
    const std::shared_ptr<RestRequestService> m_restRequestService;
    // Parsed replies are bound to it, so they are not parsed once the facade is gone.
    QObject m_context;
};
