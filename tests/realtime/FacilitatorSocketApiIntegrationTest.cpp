// A live session over the session socket against the fake service: the socket API's requests as
// the service sees them, their replies, and the pushed events as records for the delegate.
#include "RealtimeTestSupport.h"
#include "core/OutcomeUnknown.h"
#include "core/VantryJSON.h"
#include "realtime/FacilitatorSessionSocket.h"
#include "realtime/FacilitatorSocketApi.h"
#include "realtime/StringSocket.h"
#include "service/RestChangesInFlight.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <map>

using namespace std::chrono_literals;
using State = VantrySocketState;

namespace {

// A missing body, invalid JSON and a JSON array all come out as an empty object, so an empty
// result does not prove that a body was sent. A test that cares has to look at the optional itself
// as well.
QJsonObject jsonObject(const std::optional<QByteArray> &body)
{
    return body ? QJsonDocument::fromJson(*body).object() : QJsonObject();
}

// Every call of the session's delegate, in order, as a line of text.
class SessionDelegate : public FacilitatorSessionSocketDelegate {
public:
    // Holds one line per delegate call in arrival order, so a single list comparison checks order,
    // grouping and the absence of extra calls together. State changes and pushed events share the
    // list.
    QStringList calls;
    // Collects the updates of all answer calls in one list. How they were grouped into calls can
    // be read from the "answers N" lines in calls.
    QList<KeloAnswerUpdatePtr> answers;
    QList<ParticipantJoinEventPtr> joined;
    // Latched: one call off the main thread turns it false for the rest of the test, so a single
    // check at the end covers the calls before it.
    bool onMain = true;

    // The previous state is ignored; the line names the new one, and the order of the lines shows
    // where it came from.
    void socketDidChangeState(VantrySocketState newState, VantrySocketState) override
    {
        note(QStringLiteral("state %1").arg(VantrySocket::descriptionForState(newState)));
    }
    void sessionEvent(const VantryID &id) override { note(QStringLiteral("session ") + id.description()); }
    void answerEvent(const QList<KeloAnswerUpdatePtr> &list) override
    {
        answers += list;
        note(QStringLiteral("answers %1").arg(list.size()));
    }
    void sessionJoinedEvent(const QList<ParticipantJoinEventPtr> &list) override
    {
        joined += list;
        note(QStringLiteral("joined %1").arg(list.size()));
    }
    void sessionLeaveEvent(const QList<VantryID> &ids) override
    {
        note(QStringLiteral("left %1").arg(ids.size()));
    }
    void submitQuizEvent(const QList<VantryID> &ids) override
    {
        // Counts the ids of one call, so two submissions handed over together read "submitted 2",
        // while two separate calls would leave two lines reading "submitted 1".
        note(QStringLiteral("submitted %1").arg(ids.size()));
    }
    void attendanceSessionCreateEvent(const VantryID &id) override
    {
        note(QStringLiteral("attendance started ") + id.description());
    }
    void attendanceSessionEndEvent(const VantryID &id) override
    {
        note(QStringLiteral("attendance ended ") + id.description());
    }
    void attendanceSessionCheckInEvent(const QList<TWAttendanceSessionCheckinEventV1Ptr> &checkIns) override
    {
        // Names the first check-in and no others, and needs a list that is not empty, because
        // first() on an empty list is invalid.
        note(QStringLiteral("checked in %1").arg(checkIns.first()->firstName()));
    }

private:
    void note(const QString &call)
    {
        onMain = onMain && onMainThread();
        calls.append(call);
    }
};

// Needs its own called flag: a success without a body leaves the result and the error as empty as
// they were before the call, so neither can show that the handler has run.
struct Completion {
    bool called = false;
    RestResult result;
    VantryError error;
};

// The handler writes through a reference, so the Completion must outlive any reply that could
// still arrive. Tests keep it as a local and wait for called before they return, or, where no call
// is expected, wait out the time in which one could come.
RestCompletionHandler into(Completion &completion)
{
    return [&completion](const RestResult &result, const VantryError &error) {
        completion.called = true;
        completion.result = result;
        completion.error = error;
    };
}

// A call of the socket API for each of its operations, with the method and the first segment of the
// resource it sends; whatever the call hands its caller is reduced to its error.
using ErrorHandler = std::function<void(const VantryError &)>;
struct SocketCall {
    QString method;
    QString firstSegment;
    // Takes the API as an argument instead of capturing it, because the table is built once and
    // shared by tests that each have their own API object.
    std::function<void(FacilitatorSocketApi &, const ErrorHandler &)> call;
};

// Keyed by operation so that tests can walk the operations and look each one up. An operation
// without a row is found as end(), which those tests report as a failure, so a new operation needs
// a row here.
const std::map<SocketOperation, SocketCall> &socketCalls()
{
    // Wraps an error handler in the two-argument shape that takes a RestResult, dropping the
    // result. It copies done, since the reply comes after the call that passed it has returned.
    const auto rest = [](const ErrorHandler &done) {
        return [done](const RestResult &, const VantryError &error) { done(error); };
    };
    // The same adapter for the operations that hand over the socket's response instead of a
    // RestResult.
    const auto direct = [](const ErrorHandler &done) {
        return [done](const VantryResponsePtr &, const VantryError &error) { done(error); };
    };
    // A read asks for the same thing each time.
    static const VantryID attendanceId = VantryID::randomVantryID();
    // Built on the first call and kept for the whole run, so the lambdas copy the adapters with
    // [=]. A capture by reference would dangle as soon as this function had returned for the first
    // time.
    static const std::map<SocketOperation, SocketCall> calls {
        { SocketOperation::EndSession,
            { "PUT", "session",
                [=](FacilitatorSocketApi &api, const ErrorHandler &done) {
                    api.endSessionWithHandler(rest(done));
                } } },
        { SocketOperation::BeginQuestion,
            { "PUT", "question",
                [=](FacilitatorSocketApi &api, const ErrorHandler &done) {
                    api.beginQuestionWithType(1, 0, 0, rest(done));
                } } },
        { SocketOperation::GradeQuestion,
            { "POST", "questionGradeUpdate",
                [=](FacilitatorSocketApi &api, const ErrorHandler &done) {
                    // Takes a new question id at each call, so two sends of this operation differ
                    // in their resource. That is why repeated requests are compared for reads
                    // alone.
                    api.gradeQuestion(std::make_shared<QuestionGradeUpdateRequest>(
                                          JsonList::create({ "A" }), false, nullptr),
                        VantryID::randomVantryID(), rest(done));
                } } },
        { SocketOperation::EndQuestion,
            { "PUT", "endQuestion",
                [=](FacilitatorSocketApi &api, const ErrorHandler &done) {
                    // The identifier has to be set: a question without one is refused before
                    // anything is sent, as QuestionWithoutIdentifierIsNotSent shows, and the tests
                    // that count requests would then find none.
                    auto question = KeloQuestionV5::question();
                    question->setIdentifier(VantryID::randomVantryID());
                    api.endQuestion(question, direct(done));
                } } },
        { SocketOperation::QuestionHistory,
            { "GET", "questionHistory",
                [](FacilitatorSocketApi &api, const ErrorHandler &done) {
                    api.questionHistoryWithHandler(
                        [done](const QuestionHistoryPtr &, const VantryError &error) { done(error); });
                } } },
        { SocketOperation::UploadAttachment,
            { "PUT", "attachment",
                [=](FacilitatorSocketApi &api, const ErrorHandler &done) {
                    api.uploadAttachment(QByteArray("jpeg"), VantryID::randomVantryID(), rest(done),
                        VantryID::randomVantryID());
                } } },
        { SocketOperation::StartQuiz,
            { "POST", "startQuiz",
                [=](FacilitatorSocketApi &api, const ErrorHandler &done) {
                    api.startQuizWithHandler(direct(done));
                } } },
        { SocketOperation::EndQuiz,
            { "POST", "endQuiz",
                [=](FacilitatorSocketApi &api, const ErrorHandler &done) {
                    api.endQuizWithHandler(direct(done));
                } } },
        { SocketOperation::QuizResultsOptions,
            { "POST", "quizResultsOptions",
                [=](FacilitatorSocketApi &api, const ErrorHandler &done) {
                    api.updateQuizResultsOptionsWithResultsViewable(true, rest(done));
                } } },
        { SocketOperation::AttendanceInfo,
            { "GET", "attendanceInfo",
                [](FacilitatorSocketApi &api, const ErrorHandler &done) {
                    // The static id needs no capture, and it keeps the resource equal from call to
                    // call, which the comparison of repeated reads relies on.
                    api.attendanceInfoWithAttendanceId(
                        attendanceId, [done](const TWCourseAttendanceInfoV1Ptr &, const VantryError &error) {
                            done(error);
                        });
                } } },
    };
    return calls;
}

// Each test gets a fresh fixture with new ids, its own delegate and a REST service aimed at the
// fake. SetUp opens no socket: a test calls openPollingSession or openSession itself, because the
// intervals and the kind of session differ between tests. Until then m_socket and m_api are null.
class FacilitatorSocketApiTest : public SessionSocketTest {
protected:
    void SetUp() override
    {
        // Comes first because the lines below already use the fake service's address and the
        // credentials service.
        SessionSocketTest::SetUp();
        m_courseId = VantryID::randomVantryID();
        m_sessionId = VantryID::randomVantryID();
        // All three addresses are the fake service's, so REST requests made through this object go
        // there whichever address they use.
        m_restService = std::make_shared<RestRequestService>(
            service().baseUrl(), service().baseUrl(), service().baseUrl(), m_credentialsService);
    }
    void TearDown() override
    {
        // The delegate is declared last and therefore destroyed first, while the socket is still
        // alive. Detaching it here keeps the socket from calling a destroyed object. The pointer
        // is null when a test stopped before it opened a session.
        if (m_socket)
            m_socket->setDelegate(nullptr);
    }

    // The polling session's socket and its API, connected.
    void openPollingSession(const VantrySocketIntervals &intervals = quickIntervals())
    {
        openSession(StringSocket::openPollingUrlForBaseUrl(service().baseUrl(), m_courseId, m_sessionId),
            StringSocket::reconnectPollingUrlForBaseUrl(service().baseUrl(), m_sessionId), intervals);
    }

    // Builds the socket, then the API on top of it, connects and waits until the socket is open,
    // so a test can send at once. A failed wait ends this helper but not the test that called it,
    // since ASSERT_TRUE merely returns from the function it stands in.
    void openSession(const QString &openUrl, const QString &reconnectUrl,
        const VantrySocketIntervals &intervals = quickIntervals())
    {
        m_socket = std::make_shared<FacilitatorSessionSocket>(
            openUrl, reconnectUrl, m_credentialsService, m_sessionId, intervals);
        // Set before connect(), so that the delegate also hears "state Connecting"; the tests that
        // compare the whole list or skip its first two lines count on that line.
        m_socket->setDelegate(&m_delegate);
        m_api = std::make_unique<FacilitatorSocketApi>(m_credentialsService, m_socket, m_restService);
        m_socket->connect();
        ASSERT_TRUE(waitUntil([&] { return m_socket->state() == State::Open; }));
    }

    // The last message the service received for the resource's first segment.
    RecordedSocketMessage lastMessage(const QString &firstSegment)
    {
        // Iterates over a local copy, so both iterators belong to the same list; two separate
        // calls of socketMessages() could give iterators into different ones.
        const QList<RecordedSocketMessage> messages = service().socketMessages();
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            // The emptiness check must come before first(), which is invalid on an empty list.
            if (!it->resource().isEmpty() && it->resource().first() == firstSegment)
                return *it;
        }
        // ASSERT macros need a function that returns void, so this records a failure and returns
        // an empty message. The caller goes on, which is why a test that indexes into the resource
        // checks its size first.
        ADD_FAILURE() << "the service received no " << firstSegment.toStdString() << " request";
        return {};
    }

    VantryID m_courseId;
    VantryID m_sessionId;
    std::shared_ptr<RestRequestService> m_restService;
    // Shared with the API, so the socket outlives m_api.reset() and can still deliver replies
    // after the API is gone.
    std::shared_ptr<FacilitatorSessionSocket> m_socket;
    std::unique_ptr<FacilitatorSocketApi> m_api;
    // Handed to the socket as a raw pointer. As the last member it is destroyed before the socket,
    // hence the detaching in TearDown.
    SessionDelegate m_delegate;
};

} // namespace

// The steps build on one another: the question id read from the first request is used in the
// pushed answers, the end of the question, the history and the attachment. Each reply is scripted
// before the call that needs it, and each step is waited for before the next, which makes the
// delegate's full list of calls predictable.
TEST_F(FacilitatorSocketApiTest, ScriptedPollingSessionEndToEnd)
{
    const QString sid = m_sessionId.description();
    openPollingSession();
    const RecordedSocketOpen open = service().socketRecords().opens.first();
    EXPECT_EQ(open.path, "/vantry/v2/session/course/create/" + sid);
    const QUrlQuery query(open.query);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("courseId")), m_courseId.description());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("utcOffset")), RestRequestService::generateUTCOffset());
    EXPECT_TRUE(open.accepted) << open.reason.toStdString();

    service().pushSocketEvents(
        { FakeSocketEvent::push({ "session" }, QStringLiteral(R"({"id":"%1"})").arg(sid).toUtf8()) });
    // Waiting here puts the session line ahead of the later events, as the comparison at the end
    // expects.
    ASSERT_TRUE(waitUntil([&] { return m_delegate.calls.contains("session " + sid); }));

    // Start a question: the new id in the resource and in the body.
    service().scriptSocket(QStringLiteral("PUT"), QStringLiteral("question/*"),
        FakeSocketReply::withStatus(201, QByteArray(R"({"questionNumber":1})")));
    Completion started;
    m_api->beginQuestionWithType(1, 0, 2, into(started));
    ASSERT_TRUE(waitUntil([&] { return started.called; }));
    EXPECT_FALSE(started.error);
    EXPECT_EQ(started.result.dictionary()->value("questionNumber").toInt64(), 1);
    const RecordedSocketMessage begin = lastMessage("question");
    EXPECT_EQ(begin.method(), "PUT");
    ASSERT_EQ(begin.resource().size(), 2);
    // The API makes up the id itself and beginQuestionWithType does not return it, so the test
    // learns it from the request that the service recorded.
    const QString questionId = begin.resource().at(1);
    EXPECT_TRUE(VantryID::identifierFromString(questionId));
    EXPECT_EQ(begin.header.value("Content-Type").toString(), "text/json");
    const QJsonObject body = jsonObject(begin.body);
    // Ties the arguments to their fields: the call passed 1, 0, 2, which must arrive as
    // questionType 1, answerLengthLimit 0 and answerSignificant 2. Comparing the whole object also
    // catches a field that should not be there.
    EXPECT_EQ(body,
        QJsonObject({ { "id", questionId }, { "sessionId", sid }, { "questionType", 1 },
            { "answerLengthLimit", 0 }, { "answerSignificant", 2 } }));

    // Answers, joins and a leave, pushed together.
    const QString answer
        = QStringLiteral(R"({"questionId":"%1","count":%2,)"
                         R"("questionAnswerBuckets":{"a":{"bucketLabel":"A","countValue":%2}}})");
    // The two answers must reach the delegate in one call of two updates, not merged into one and
    // not as two calls. In the template %1 is the question id and %2 fills both the count and the
    // bucket's value, so the second update carries 2 in both places.
    service().pushSocketEvents({
        FakeSocketEvent::push({ "answer" }, answer.arg(questionId).arg(1).toUtf8()),
        FakeSocketEvent::push({ "answer" }, answer.arg(questionId).arg(2).toUtf8()),
        FakeSocketEvent::push({ "sessionJoin" },
            QByteArray(R"([{"name":"Ada","userId":"7C9E6679-7425-40DE-944B-E07FC1F90AE7"}])")),
        FakeSocketEvent::push(
            { "sessionLeave" }, QByteArray(R"({"userId":"7C9E6679-7425-40DE-944B-E07FC1F90AE7"})")),
    });
    // The leave was pushed last, so once it is noted the answers and the join have been noted too
    // and can be checked without further waiting.
    ASSERT_TRUE(waitUntil([&] { return m_delegate.calls.contains("left 1"); }));
    ASSERT_EQ(m_delegate.answers.size(), 2);
    // The later count sits at index 1, which shows that the updates keep the order in which they
    // were pushed.
    EXPECT_EQ(m_delegate.answers.at(1)->count(), 2);
    EXPECT_EQ(m_delegate.answers.at(1)->questionId()->description(), questionId);
    EXPECT_EQ(m_delegate.joined.at(0)->name(), "Ada");

    // End the question.
    service().scriptSocket(
        QStringLiteral("PUT"), QStringLiteral("endQuestion/*"), FakeSocketReply::withStatus(200));
    auto question = KeloQuestionV5::question();
    question->setIdentifier(VantryID::identifierFromString(questionId));
    bool ended = false;
    // The flag turns true on a response without an error and on nothing else, so a failed call
    // shows up as the wait below running out.
    m_api->endQuestion(question,
        [&](const VantryResponsePtr &response, const VantryError &error) { ended = response && !error; });
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(lastMessage("endQuestion").resource(), QStringList({ "endQuestion", questionId }));
    EXPECT_FALSE(lastMessage("endQuestion").body);

    // The history, keyed by question id.
    service().scriptSocket(QStringLiteral("GET"), QStringLiteral("questionHistory/") + sid,
        FakeSocketReply::withStatus(200,
            QStringLiteral(R"({"questions":[{"id":"%1","questionNumber":1,"questionType":1}]})")
                .arg(questionId)
                .toUtf8()));
    QuestionHistoryPtr history;
    bool historyCalled = false;
    m_api->questionHistoryWithHandler([&](const QuestionHistoryPtr &h, const VantryError &error) {
        historyCalled = true;
        EXPECT_FALSE(error);
        history = h;
    });
    ASSERT_TRUE(waitUntil([&] { return historyCalled; }));
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 1);
    // The key is the id in the same text form in which the request carried it.
    EXPECT_EQ(history->value(questionId)->questionNumber(), 1);

    // The screenshot goes up as it is.
    static const char jpegBytes[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\n\n\xFF\xD9";
    // The length is given explicitly because the data contains zero bytes: the literal is 16 bytes
    // with its terminator, so 15 are kept, whereas a constructor that looks for the terminator
    // would stop after 4.
    const QByteArray jpeg(jpegBytes, sizeof jpegBytes - 1);
    service().scriptSocket(QStringLiteral("PUT"), QStringLiteral("attachment/*"),
        FakeSocketReply::withStatus(201, QByteArray("stored")));
    Completion uploaded;
    m_api->uploadAttachment(jpeg, *question->identifier(), into(uploaded), VantryID::randomVantryID());
    ASSERT_TRUE(waitUntil([&] { return uploaded.called; }));
    EXPECT_FALSE(uploaded.error);
    // The reply is not JSON, yet the upload succeeds and hands the bytes over as they came.
    EXPECT_EQ(uploaded.result.data(), QByteArray("stored"));
    const RecordedSocketMessage attachment = lastMessage("attachment");
    // Four segments: "attachment", an id, "forQuestion" and the question's id. The size is
    // asserted first because at() and mid() below depend on it.
    ASSERT_EQ(attachment.resource().size(), 4);
    EXPECT_TRUE(VantryID::identifierFromString(attachment.resource().at(1)));
    EXPECT_EQ(attachment.resource().mid(2), QStringList({ "forQuestion", questionId }));
    EXPECT_EQ(attachment.body, jpeg);
    EXPECT_EQ(attachment.header.value("Content-Type").toString(), "image/jpeg");
    // The header carries the digest of the raw image bytes in Base64, not in hexadecimal.
    EXPECT_EQ(attachment.header.value("Content-MD5").toString(),
        QString::fromLatin1(QCryptographicHash::hash(jpeg, QCryptographicHash::Md5).toBase64()));

    // End the session.
    service().scriptSocket(QStringLiteral("PUT"), QStringLiteral("session/end/") + sid,
        FakeSocketReply::withStatus(200, QByteArray(R"({"ended":true})")));
    Completion sessionEnded;
    m_api->endSessionWithHandler(into(sessionEnded));
    ASSERT_TRUE(waitUntil([&] { return sessionEnded.called; }));
    EXPECT_FALSE(sessionEnded.error);
    EXPECT_TRUE(sessionEnded.result.dictionary()->value("ended").toBool());
    EXPECT_EQ(lastMessage("session").resource(), QStringList({ "session", "end", sid }));
    m_socket->disconnect();
    // Waits for the socket's state and for the delegate's line as well, since the list is compared
    // next and must already contain "state Closed".
    ASSERT_TRUE(waitUntil(
        [&] { return m_socket->state() == State::Closed && m_delegate.calls.last() == "state Closed"; }));

    // The complete list, so an event delivered twice, split differently or out of order fails
    // here. Replies to requests leave no line, because they go to their own handlers.
    EXPECT_EQ(m_delegate.calls,
        QStringList({ "state Connecting", "state Open", "session " + sid, "answers 2", "joined 1", "left 1",
            "state Closed" }));
    EXPECT_TRUE(m_delegate.onMain);
}

// Opens the quizzing session, which is addressed by course id, and checks how pushed events are
// grouped: neighbours of the same kind share one delegate call, and the order of the kinds is
// kept.
TEST_F(FacilitatorSocketApiTest, QuizzingSessionHearsQuizAndAttendanceEvents)
{
    VantrySocketIntervals intervals = quickIntervals();
    intervals.pushConsumer = 0.3; // the whole write is in before the first tick
    openSession(StringSocket::openQuizzingUrlForBaseUrl(service().baseUrl(), m_courseId),
        StringSocket::reconnectQuizzingUrlForBaseUrl(service().baseUrl(), m_courseId), intervals);
    EXPECT_EQ(service().socketRecords().opens.first().path,
        "/vantry/v1/session/quizadmin/join/" + m_courseId.description());
    const QString attendance = VantryID::randomVantryID().description();
    const QString user = VantryID::randomVantryID().description();
    // States the optional type outright, so that the text is passed as a body that is present.
    const auto body = [](const QString &text) { return std::optional<QByteArray>(text.toUtf8()); };
    // Five events become four delegate calls, because the two quiz submissions stand next to each
    // other and are handed over together.
    service().pushSocketEvents({
        FakeSocketEvent::push(
            { "attendanceSessionCreate" }, body(QStringLiteral(R"({"attendanceId":"%1"})").arg(attendance))),
        FakeSocketEvent::push({ "attendanceSessionCheckIn" },
            body(QStringLiteral(R"({"userId":"%1","firstName":"Ada"})").arg(user))),
        FakeSocketEvent::push({ "submitQuiz" }, body(QStringLiteral(R"({"userId":"%1"})").arg(user))),
        FakeSocketEvent::push({ "submitQuiz" }, body(QStringLiteral(R"({"userId":"%1"})").arg(user))),
        FakeSocketEvent::push(
            { "attendanceSessionEnd" }, body(QStringLiteral(R"({"attendanceId":"%1"})").arg(attendance))),
    });
    // Six lines are the two state changes of connecting plus four event calls. Submissions
    // delivered one by one would make seven.
    ASSERT_TRUE(waitUntil([&] { return m_delegate.calls.size() == 6; }));
    // Skips "state Connecting" and "state Open", which come from openSession.
    EXPECT_EQ(m_delegate.calls.mid(2),
        QStringList({ "attendance started " + attendance, "checked in Ada", "submitted 2",
            "attendance ended " + attendance }));
}

// Each operation's request as the service sees it.
TEST_F(FacilitatorSocketApiTest, RequestsOfTheQuizAndGradingOperations)
{
    openPollingSession();
    const QString sid = m_sessionId.description();
    const VantryID questionId = VantryID::randomVantryID();
    const VantryID attendanceId = VantryID::randomVantryID();
    // One reply for everything: this test is about the requests, and the calls merely need an
    // answer to complete.
    service().scriptSocket(
        QStringLiteral("*"), QStringLiteral("*"), FakeSocketReply::withStatus(200, QByteArray("{}")));

    int done = 0;
    // Accepts whatever arguments a handler gets, so one lambda serves all the handler types. It
    // counts completions whether or not they carry an error.
    const auto count = [&](const auto &...) { ++done; };
    m_api->startQuizWithHandler(count);
    m_api->endQuizWithHandler(count);
    m_api->updateQuizResultsOptionsWithResultsViewable(true, count);
    m_api->gradeQuestion(
        std::make_shared<QuestionGradeUpdateRequest>(JsonList::create({ "A" }), true, nullptr), questionId,
        count);
    m_api->attendanceInfoWithAttendanceId(attendanceId, count);
    m_api->beginQuestionWithType(2, 0, 0, count);
    ASSERT_TRUE(waitUntil([&] { return done == 6; }));

    const QList<RecordedSocketMessage> messages = service().socketMessages();
    // The checks below go by index, so they need exactly six messages, recorded in the order in
    // which the calls were made.
    ASSERT_EQ(messages.size(), 6);
    struct Expected {
        QString method;
        QStringList resource;
        QString contentType;
        QJsonObject body;
    };
    // Lists the first five requests. The sixth starts a question under an id made up during the
    // call, so it has no fixed resource to list and is used further down. Note the grading row:
    // the answer "A" is sent as "a", and the null scoring is sent as an empty array.
    const Expected expected[] = {
        { "POST", { "startQuiz", sid }, {}, {} },
        { "POST", { "endQuiz", sid }, {}, {} },
        { "POST", { "quizResultsOptions", sid }, {}, { { "resultsViewable", true } } },
        { "POST", { "questionGradeUpdate", questionId.description() }, "text/json",
            { { "correctAnswerData", QJsonArray({ "a" }) }, { "correctAnswerOther", true },
                { "answerScoring", QJsonArray() } } },
        { "GET", { "attendanceInfo", attendanceId.description() }, {}, {} },
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].resource.first().toStdString());
        EXPECT_EQ(messages.at(i).method(), expected[i].method);
        EXPECT_EQ(messages.at(i).resource(), expected[i].resource);
        // A missing header reads as an empty string, which equals the empty contentType of the
        // rows that expect none.
        EXPECT_EQ(messages.at(i).header.value("Content-Type").toString(), expected[i].contentType);
        EXPECT_EQ(jsonObject(messages.at(i).body), expected[i].body);
        // Needed beside the comparison above, where a missing body and an empty object look alike:
        // a row with an empty body expects that no body was sent at all.
        EXPECT_EQ(bool(messages.at(i).body), !expected[i].body.isEmpty());
    }
    // Two question starts never share an id.
    m_api->beginQuestionWithType(2, 0, 0, count);
    ASSERT_TRUE(waitUntil([&] { return done == 7; }));
    // Message 5 is the sixth request, the first question start; lastMessage finds the second one,
    // because it searches from the end.
    EXPECT_NE(lastMessage("question").resource().at(1), messages.at(5).resource().at(1));
}

// Sends four operations at once, each with its own kind of bad reply, and then two more attendance
// requests. The operations differ in what they hand over beside the error, so each is checked on
// its own.
TEST_F(FacilitatorSocketApiTest, RepliesFailLikeRestReplies)
{
    openPollingSession();
    const QString sid = m_sessionId.description();
    service().scriptSocket(QStringLiteral("POST"), QStringLiteral("quizResultsOptions/*"),
        FakeSocketReply::withStatus(500, QByteArray(R"({"error":{"desc":"broken"}})")));
    service().scriptSocket(QStringLiteral("PUT"), QStringLiteral("question/*"),
        FakeSocketReply::withStatus(403, QByteArray("not JSON")));
    service().scriptSocket(
        QStringLiteral("PUT"), QStringLiteral("session/end/*"), FakeSocketReply::withStatus(404));
    // The three replies are used up in order by the three attendance calls of this test: valid
    // JSON that is no object, then text that is not JSON, then a refusal. Reordering the calls or
    // the replies would pair them wrongly.
    service().scriptSocket(QStringLiteral("GET"), QStringLiteral("attendanceInfo/*"),
        { FakeSocketReply::withStatus(200, QByteArray(R"("a JSON fragment")")),
            FakeSocketReply::withStatus(200, QByteArray("not JSON")),
            FakeSocketReply::withStatus(503, QByteArray(R"({"error":{"desc":"busy"}})")) });

    Completion options, begin, end;
    TWCourseAttendanceInfoV1Ptr info;
    VantryError infoError;
    bool infoCalled = false;
    m_api->updateQuizResultsOptionsWithResultsViewable(false, into(options));
    m_api->beginQuestionWithType(1, 0, 0, into(begin));
    m_api->endSessionWithHandler(into(end));
    m_api->attendanceInfoWithAttendanceId(
        VantryID::randomVantryID(), [&](const TWCourseAttendanceInfoV1Ptr &i, const VantryError &e) {
            infoCalled = true;
            info = i;
            infoError = e;
        });
    // The replies belong to different operations, so the test waits for all four handlers instead
    // of relying on the order of their arrival.
    ASSERT_TRUE(waitUntil([&] { return options.called && begin.called && end.called && infoCalled; }));

    // The quiz results option drops the reply beside its error.
    EXPECT_TRUE(options.result.isNothing());
    // The error's code is the status of the reply.
    EXPECT_EQ(options.error.code(), 500);
    EXPECT_EQ(options.error.domain(), "com.talwerk.vantry");
    EXPECT_EQ(options.error.userInfoValue("fennicMethod").toString(), "POST");
    const JsonListPtr resource = options.error.userInfoValue("fennicResource").toList();
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->at(0).toString(), "quizResultsOptions");
    EXPECT_EQ(resource->at(1).toString(), sid);
    // A parsed operation keeps the raw reply beside the error.
    EXPECT_EQ(begin.error.code(), 403);
    // The body is not JSON either, but the failed status decides: the code is 403, not the 0 that
    // an unreadable body gives under status 200.
    EXPECT_EQ(begin.result.data(), QByteArray("not JSON"));
    EXPECT_EQ(begin.error.userInfoValue("fennicMethod").toString(), "PUT");
    // Ending the session passes the socket's error on.
    EXPECT_EQ(end.error.code(), 404);
    EXPECT_TRUE(end.result.isNothing());
    // Attendance info that is no JSON object reaches the record reader, which finds nothing in it;
    // a body that is not JSON at all fails as a REST reply would.
    EXPECT_FALSE(infoError);
    // A record is handed over even though nothing was read into it; its missing identifier is what
    // tells it from a filled one.
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->identifier());
    // The flag must be cleared before it is used again, otherwise the wait below would end at once
    // with the values of the previous call.
    infoCalled = false;
    m_api->attendanceInfoWithAttendanceId(
        VantryID::randomVantryID(), [&](const TWCourseAttendanceInfoV1Ptr &i, const VantryError &e) {
            infoCalled = true;
            info = i;
            infoError = e;
        });
    ASSERT_TRUE(waitUntil([&] { return infoCalled; }));
    EXPECT_FALSE(info);
    // The status was 200, so there is no failed status to report; the unreadable body gives code 0
    // and no record.
    EXPECT_EQ(infoError.code(), 0);
    // A refused attendance info reaches its caller as the socket's error itself, with the telemetry
    // keys beside its code, like every other operation's error: nothing is nested under "error".
    infoCalled = false;
    // Kept in a variable so that the resource named in the error can be compared with the id that
    // was sent.
    const VantryID attendanceId = VantryID::randomVantryID();
    m_api->attendanceInfoWithAttendanceId(
        attendanceId, [&](const TWCourseAttendanceInfoV1Ptr &i, const VantryError &e) {
            infoCalled = true;
            info = i;
            infoError = e;
        });
    ASSERT_TRUE(waitUntil([&] { return infoCalled; }));
    EXPECT_FALSE(info);
    EXPECT_EQ(infoError.domain(), "com.talwerk.vantry");
    EXPECT_EQ(infoError.code(), 503);
    EXPECT_EQ(infoError.userInfoValue("fennicMethod").toString(), "GET");
    const JsonListPtr infoResource = infoError.userInfoValue("fennicResource").toList();
    ASSERT_TRUE(infoResource);
    ASSERT_EQ(infoResource->size(), 2);
    EXPECT_EQ(infoResource->at(1).toString(), attendanceId.description());
    EXPECT_TRUE(infoError.userInfoValue("error").isNothing());
}

// A reply without a body is an acknowledgement: no result and no error, whatever the operation.
TEST_F(FacilitatorSocketApiTest, RepliesWithoutABodySucceedWithNothing)
{
    openPollingSession();
    service().scriptSocket(QStringLiteral("*"), QStringLiteral("*"), FakeSocketReply::withStatus(200));

    // Keyed by operation name, and each handler inserts an entry even when its error is empty. The
    // size therefore counts the operations that have answered, which the wait below uses.
    QMap<QString, VantryError> errors;
    QMap<QString, RestResult> results;
    // Makes a handler that files its outcome under the given name. The name is copied, since the
    // argument is gone by the time the reply arrives; the maps are captured by reference and live
    // until the test ends.
    const auto rest = [&](const QString &name) {
        return [&, name](const RestResult &result, const VantryError &error) {
            results.insert(name, result);
            errors.insert(name, error);
        };
    };
    const auto direct = [&](const QString &name) {
        return [&, name](const VantryResponsePtr &response, const VantryError &error) {
            EXPECT_TRUE(response) << name.toStdString();
            // The response object must exist and its body must not. The check for null comes first
            // so that a missing response is reported as a failure above instead of being
            // dereferenced.
            EXPECT_FALSE(response && response->body()) << name.toStdString();
            errors.insert(name, error);
        };
    };
    m_api->endSessionWithHandler(rest(QStringLiteral("endSession")));
    m_api->beginQuestionWithType(1, 0, 0, rest(QStringLiteral("beginQuestion")));
    m_api->gradeQuestion(
        std::make_shared<QuestionGradeUpdateRequest>(JsonList::create({ "A" }), false, nullptr),
        VantryID::randomVantryID(), rest(QStringLiteral("gradeQuestion")));
    m_api->uploadAttachment(QByteArray("jpeg"), VantryID::randomVantryID(), rest(QStringLiteral("upload")),
        VantryID::randomVantryID());
    m_api->updateQuizResultsOptionsWithResultsViewable(true, rest(QStringLiteral("quizResultsOptions")));
    auto question = KeloQuestionV5::question();
    question->setIdentifier(VantryID::randomVantryID());
    m_api->endQuestion(question, direct(QStringLiteral("endQuestion")));
    m_api->startQuizWithHandler(direct(QStringLiteral("startQuiz")));
    m_api->endQuizWithHandler(direct(QStringLiteral("endQuiz")));
    QuestionHistoryPtr history;
    m_api->questionHistoryWithHandler([&](const QuestionHistoryPtr &h, const VantryError &error) {
        history = h;
        errors.insert(QStringLiteral("questionHistory"), error);
    });
    TWCourseAttendanceInfoV1Ptr info;
    m_api->attendanceInfoWithAttendanceId(
        VantryID::randomVantryID(), [&](const TWCourseAttendanceInfoV1Ptr &i, const VantryError &error) {
            info = i;
            errors.insert(QStringLiteral("attendanceInfo"), error);
        });
    // Ten operations answer: five through rest, three through direct, and the history and the
    // attendance info through handlers of their own. On a time-out the message lists those that
    // did answer.
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 10; })) << errors.keys().join(' ').toStdString();

    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        EXPECT_FALSE(it.value()) << it.key().toStdString() << ": "
                                 << it.value().localizedDescription().toStdString();
    // Covers the five operations that hand over a RestResult; the others were checked in their
    // handlers or are checked below.
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        EXPECT_TRUE(it.value().isNothing()) << it.key().toStdString();
    // No body means an empty history, not a null one, so a caller can use it without a check. The
    // attendance info below likewise is a record without an identifier.
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->isEmpty());
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->identifier());
}

TEST_F(FacilitatorSocketApiTest, QuestionHistoryHearsOfTimeOutsAndLostConnections)
{
    VantrySocketIntervals intervals = quickIntervals();
    intervals.requestTimeout = 0.5;
    openPollingSession(intervals);
    // Used in order: the first request is never answered and runs into the time-out, the second
    // loses its connection.
    service().scriptSocket(QStringLiteral("GET"), QStringLiteral("questionHistory/*"),
        { FakeSocketReply::none(), FakeSocketReply::dropped() });

    // The order must match the scripted replies: 130 belongs to the withheld reply and 100 to the
    // dropped connection.
    for (int expectedCode : { 130, 100 }) {
        SCOPED_TRACE(expectedCode);
        bool called = false;
        QuestionHistoryPtr history;
        VantryError error;
        m_api->questionHistoryWithHandler([&](const QuestionHistoryPtr &h, const VantryError &e) {
            called = true;
            history = h;
            error = e;
        });
        ASSERT_TRUE(waitUntil([&] { return called; }));
        // On a failure the history is null, unlike the empty one that a reply without a body
        // gives.
        EXPECT_FALSE(history);
        EXPECT_EQ(error.code(), expectedCode);
        // Sent and not answered: the service may have carried it out, which no refusal says.
        EXPECT_TRUE(OutcomeUnknown::isOutcomeUnknown(error));
        EXPECT_EQ(error.userInfoValue("fennicMethod").toString(), "GET");
        EXPECT_TRUE(error.userInfoValue("fennicResource").isList());
    }
}

// Releases the API while two replies are still on their way. The completion that the API parses
// for must stay silent, while the quiz handler is still called, which also tells the test that the
// replies have come in.
TEST_F(FacilitatorSocketApiTest, ReleasedFacadeCallsNoParsedCompletion)
{
    openPollingSession();
    // The delay leaves time to release the API after the requests have arrived and before their
    // replies do.
    service().scriptSocket(QStringLiteral("*"), QStringLiteral("*"),
        FakeSocketReply::withStatus(200, QByteArray("{}")).after(300ms));
    Completion parsed;
    bool direct = false;
    m_api->beginQuestionWithType(1, 0, 0, into(parsed));
    m_api->startQuizWithHandler(
        [&](const VantryResponsePtr &response, const VantryError &) { direct = bool(response); });
    // Both requests must have reached the service before the API goes, otherwise a silent
    // completion could simply mean that nothing had been sent.
    ASSERT_TRUE(waitUntil([&] { return service().socketMessages().size() == 2; }));
    m_api.reset();
    ASSERT_TRUE(waitUntil([&] { return direct; })); // the replies have come
    // The question's reply could be handled a little after the quiz's, so the test waits on before
    // it concludes that the completion was not called.
    settle(200ms);
    EXPECT_FALSE(parsed.called);
}

// An error raised by the API itself still reaches the handler later and not during the call, so a
// caller sees the same order of events as with a real reply.
TEST_F(FacilitatorSocketApiTest, QuestionWithoutIdentifierIsNotSent)
{
    openPollingSession();
    bool called = false;
    VantryError error;
    m_api->endQuestion(KeloQuestionV5::question(), [&](const VantryResponsePtr &, const VantryError &e) {
        called = true;
        error = e;
    });
    EXPECT_FALSE(called); // never inside the call
    ASSERT_TRUE(waitUntil([&] { return called; }));
    EXPECT_EQ(error.code(), 0);
    // Allows time for a request to turn up; checking at once would pass even if one were on its
    // way.
    settle(200ms);
    EXPECT_TRUE(service().socketMessages().isEmpty());
}

// Every operation the socket API defines, its request sent and then unanswered: the caller hears that the
// outcome is unknown and which operation it was, and the request went out once, for the caller to act on
// the operation's declared rule; a read, sent again, is answered as the first would have been.
TEST_F(FacilitatorSocketApiTest, EveryOperationLeavesAnUnknownOutcomeToItsDeclaredRule)
{
    VantrySocketIntervals intervals = quickIntervals();
    intervals.requestTimeout = 0.5;
    openPollingSession(intervals);
    // The service's record grows through the whole loop, so the requests of one operation are
    // picked out by method and first segment. value(0) gives an empty string for an empty
    // resource, where first() would be invalid.
    const auto sent = [&](const SocketCall &call) {
        QList<RecordedSocketMessage> found;
        for (const RecordedSocketMessage &message : service().socketMessages()) {
            if (message.method() == call.method && message.resource().value(0) == call.firstSegment)
                found.append(message);
        }
        return found;
    };

    // Walks the enumeration and not the table of calls, so an operation that lacks a row fails the
    // test instead of being skipped.
    for (int index = 0; index < int(SocketOperation::Count); ++index) {
        const auto operation = SocketOperation(index);
        const OutcomeUnknown::Declaration &declared = SocketOperations::declaration(operation);
        SCOPED_TRACE(declared.name);
        const auto row = socketCalls().find(operation);
        ASSERT_NE(row, socketCalls().end()) << "no call of the API sends this operation";
        const SocketCall &call = row->second;
        // Withheld (a time-out), then dropped with the connection, then answered.
        service().scriptSocket(call.method, call.firstSegment + QStringLiteral("/*"),
            { FakeSocketReply::none(), FakeSocketReply::dropped(),
                FakeSocketReply::withStatus(200, QByteArray("{}")) });

        // In the order of the scripted replies: the withheld one times out, the dropped one loses
        // the connection. The third reply is left for the repeat below.
        for (int64_t expectedCode : { kSocketRequestTimedOutCode, kSocketConnectionLostCode }) {
            SCOPED_TRACE(expectedCode);
            // The dropped reply closes the connection, so after it the next call has to wait until
            // the socket has reconnected.
            ASSERT_TRUE(waitUntil([&] { return m_socket->state() == State::Open; }));
            // An optional tells "not called yet" from "called without an error", which an empty
            // VantryError alone could not.
            std::optional<VantryError> error;
            call.call(*m_api, [&](const VantryError &e) { error = e; });
            ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
            EXPECT_EQ(error->code(), expectedCode);
            EXPECT_TRUE(OutcomeUnknown::isOutcomeUnknown(*error));
            EXPECT_EQ(error->userInfoValue(QLatin1String(kSocketOperationKey)).toString(),
                QLatin1String(declared.name));
        }

        // The caller sends again; had the socket re-sent on its own, that copy would have gone out before
        // this one, and taken its answer.
        ASSERT_TRUE(waitUntil([&] { return m_socket->state() == State::Open; }));
        std::optional<VantryError> again;
        call.call(*m_api, [&](const VantryError &e) { again = e; });
        ASSERT_TRUE(waitUntil([&] { return again.has_value(); }));
        EXPECT_FALSE(*again) << again->localizedDescription().toStdString();
        const QList<RecordedSocketMessage> requests = sent(call);
        // One request for the time-out, one for the lost connection and one for the repeat. A copy
        // sent by the socket itself would make it four.
        ASSERT_EQ(requests.size(), 3) << "each call went out once";

        if (declared.rule == OutcomeUnknown::Rule::Read) {
            // It changes nothing, so sending it again is safe: the same request each time.
            EXPECT_EQ(call.method, QLatin1String("GET"));
            // Compares the first request with the repeat. Changes are left out because several of
            // them carry an id that is new at each call.
            EXPECT_EQ(requests.at(0).resource(), requests.at(2).resource());
            EXPECT_EQ(requests.at(0).body, requests.at(2).body);
        }
    }
}

// Every operation that changes something is in flight from its send until its caller has heard the outcome,
// as a REST change is: quitting waits for it, and its window can say it is still sending, under the
// operation's name. Walked from the declarations, so that an operation added later is counted unlisted; a
// read is not counted.
TEST_F(FacilitatorSocketApiTest, EveryChangeIsInFlightUntilItsCallerHears)
{
    openPollingSession();
    for (const OutcomeUnknown::Declaration &declared : SocketOperations::kDeclarations) {
        const auto operation = SocketOperation(declared.operation);
        const bool change = declared.rule != OutcomeUnknown::Rule::Read;
        SCOPED_TRACE(declared.name);
        const auto row = socketCalls().find(operation);
        ASSERT_NE(row, socketCalls().end()) << "no call of the API sends this operation";
        const SocketCall &call = row->second;
        service().scriptSocket(call.method, call.firstSegment + QStringLiteral("/*"),
            FakeSocketReply::withStatus(200, QByteArray("{}")));
        // Counts the changes in flight that bear this operation's name, so that the test checks
        // the name shown for a change as well as their number.
        const auto named = [&] {
            int found = 0;
            for (const RestChangesInFlight::Change &started : RestChangesInFlight::changes())
                found += started.what == QLatin1String(declared.name) ? 1 : 0;
            return found;
        };
        // The count is not tied to one API object, so it must be back at zero before the next
        // operation, or a leftover would be taken for this one's.
        ASSERT_EQ(RestChangesInFlight::count(), 0);
        std::optional<VantryError> error;
        // Read inside the handler, because that moment cannot be observed afterwards: the change
        // is settled as soon as the handler has returned.
        std::optional<int> countWhenHeard;
        call.call(*m_api, [&](const VantryError &e) {
            error = e;
            countWhenHeard = RestChangesInFlight::count();
        });
        // Checked before any waiting, so the change must have been counted within the call itself
        // and not at some later step of sending.
        EXPECT_EQ(RestChangesInFlight::count(), change ? 1 : 0);
        EXPECT_EQ(named(), change ? 1 : 0);
        ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
        EXPECT_FALSE(*error) << error->localizedDescription().toStdString();
        // Still counted while its caller acts on the answer (a repeat it sends then is counted before this
        // one goes), and settled right after.
        EXPECT_EQ(countWhenHeard, change ? 1 : 0);
        // Settling follows the handler, so it is waited for rather than expected at once.
        ASSERT_TRUE(waitUntil([&] { return RestChangesInFlight::count() == 0; }));
        EXPECT_EQ(named(), 0);
    }
}

// A gateway's 502-504 in a socket reply is not the service's answer: a change it answered may have reached
// the service, so every operation that is not a read leaves its outcome open for its declared rule (as over
// REST), named and with its resource (a start is matched by the id it sent). Any other failed status is the
// service's refusal, and a read changed nothing whatever came back.
TEST_F(FacilitatorSocketApiTest, AGatewayFailureLeavesEveryChangeOpenAndRefusesNoRead)
{
    openPollingSession();
    for (int index = 0; index < int(SocketOperation::Count); ++index) {
        const auto operation = SocketOperation(index);
        const OutcomeUnknown::Declaration &declared = SocketOperations::declaration(operation);
        const bool change = declared.rule != OutcomeUnknown::Rule::Read;
        SCOPED_TRACE(declared.name);
        const auto row = socketCalls().find(operation);
        ASSERT_NE(row, socketCalls().end()) << "no call of the API sends this operation";
        const SocketCall &call = row->second;
        // Pairs each status with whether it leaves a change's outcome open. 500 is the
        // counterexample: it is a server error too, but the service's own answer.
        for (const auto &[status, open] :
            { std::pair { 500, false }, { 502, true }, { 503, true }, { 504, true } }) {
            SCOPED_TRACE(status);
            service().scriptSocket(call.method, call.firstSegment + QStringLiteral("/*"),
                FakeSocketReply::withStatus(status, QByteArray(R"({"error":{"desc":"bad gateway"}})")));
            // Remembered so that the check further down can show that the call sent exactly one
            // message, which makes last() the request in question.
            const qsizetype before = service().socketMessages().size();
            std::optional<VantryError> error;
            call.call(*m_api, [&](const VantryError &e) { error = e; });
            ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
            EXPECT_EQ(error->code(), status);
            // Both conditions have to hold: a 502 for a question start is unknown, a 502 for the
            // question history is not, and a 500 is not for either.
            EXPECT_EQ(OutcomeUnknown::isOutcomeUnknown(*error), change && open);
            // The name and the resource matter where the outcome is open, so refusals end here.
            if (!OutcomeUnknown::isOutcomeUnknown(*error))
                continue;
            EXPECT_EQ(error->userInfoValue(QLatin1String(kSocketOperationKey)).toString(),
                QLatin1String(declared.name));
            // The id of a new question is made up during the call, so the resource in the error is
            // where the caller can learn it and later look for that question.
            if (operation == SocketOperation::BeginQuestion) {
                ASSERT_EQ(service().socketMessages().size(), before + 1);
                const JsonListPtr resource = error->userInfoValue(QLatin1String(kFennicResourceKey)).toList();
                ASSERT_TRUE(resource);
                // Turns the error's JSON list into strings, so that it can be compared with the
                // recorded resource in one step, segment by segment and in order.
                QStringList named;
                for (const JsonValue &segment : *resource)
                    named.append(segment.toString());
                EXPECT_EQ(named, service().socketMessages().last().resource());
            }
        }
    }
}
