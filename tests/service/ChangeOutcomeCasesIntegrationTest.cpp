// What the facades tell of a change whose send went unanswered, against a raw server on loopback that answers
// each request as the case says: how often a change is tried before it is let go as unknown, what waits on it
// meanwhile, and what a read back's answer decides. Each case checks the outcome its caller is told and the
// server's count of each request.

#include "CompletionRecorder.h"
#include "RawHttpServer.h"

#include "core/OutcomeUnknown.h"
#include "records/KeloScoreSettings.h"
#include "records/QuestionGradeUpdateRequest.h"
#include "retry/RetryBackoff.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "service/FacilitatorUncredentialedRestApi.h"
#include "service/OutcomeRules.h"
#include "service/RestChangesInFlight.h"
#include "service/RestRequestService.h"
#include "signing/VantryCredentials.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kSession = QStringLiteral("A3D5E7F9-1B2C-4D6E-8F0A-1C3E5A7B9D0F");
const QString kOtherSession = QStringLiteral("8D3F0B21-1C4E-4A6F-9B7C-2D3E4F5A6B7C");
const QString kQuestion = QStringLiteral("1E2D3C4B-5A69-4788-96A5-B4C3D2E1F000");
const QString kOtherQuestion = QStringLiteral("9E4A1C32-2D5F-4B7A-8C8D-3E4F5A6B7C8D");

// The pauses between tries, held until the test lets them pass.
class HeldPauses {
public:
    HeldPauses()
    {
        OutcomeRules::setPause([this](std::chrono::milliseconds pause, const std::function<void()> &step) {
            m_steps << step;
            lengths << pause;
        });
    }
    ~HeldPauses() { OutcomeRules::setPause({}); }
    HeldPauses(const HeldPauses &) = delete;
    HeldPauses &operator=(const HeldPauses &) = delete;

    // Each pause as long as it was asked to last, in order.
    QList<std::chrono::milliseconds> lengths;

    int waiting() const { return int(m_steps.size()); }
    void elapse()
    {
        for (const std::function<void()> &step : std::exchange(m_steps, {}))
            step();
    }
    // Lets each pause pass as it comes until done holds.
    bool passUntil(const std::function<bool()> &done)
    {
        for (int pause = 0; !done(); ++pause) {
            if (pause > 30 || !waitUntil([&] { return waiting() > 0 || done(); }))
                return false;
            elapse();
        }
        return true;
    }

private:
    QList<std::function<void()>> m_steps;
};

using Recorder = CompletionRecorder<RestResult>;

class ChangeOutcomeCasesTest : public ::testing::Test {
protected:
    RawHttpServer m_server;
    std::shared_ptr<RestRequestService> m_rest
        = std::make_shared<RestRequestService>(m_server.base(), m_server.base(), m_server.base());
    FacilitatorCredentialedRestApi m_api { m_rest };

    void SetUp() override { ASSERT_GT(m_server.port(), 0); }
    void TearDown() override
    {
        // Nothing a case left unsettled holds up the next one.
        EXPECT_TRUE(waitUntil([] { return RestChangesInFlight::count() == 0; })) << "a change is still out";
    }

    // Grades the question; the server answers its first send with a gateway's 504, every other request at
    // once. Whether the grade met the 504 and waits in its pause to be sent again.
    [[nodiscard]] bool gradeMeetingA504First(const HeldPauses &pauses, Recorder &graded)
    {
        const QByteArray gradePath = "/vantry/v1/question/grade/update/" + kQuestion.toLatin1();
        m_server.answer = [gradePath, gradeSends = 0](const RawHttpServer::Received &request) mutable {
            if (request.target().startsWith(gradePath) && gradeSends++ == 0)
                return RawHttpServer::reply(504, "<html>Gateway Time-out</html>");
            return RawHttpServer::reply(200);
        };
        m_api.gradeQuestion(grade(), kQuestion, kSession, graded.handler());
        graded.started();
        return waitUntil([&] { return pauses.waiting() == 1; });
    }

    static QuestionGradeUpdateRequestPtr grade()
    {
        return std::make_shared<QuestionGradeUpdateRequest>(JsonList::create({ QStringLiteral("B") }), true,
            JsonDict::create({ { QStringLiteral("b"), 1 } }));
    }
};

} // namespace

// A session's score settings that a gateway answers 504 each time (a slow re-score) are tried a bounded
// number of times, then told as unknown and let go. Meanwhile a grade of a question of another session (of
// another course) goes and is answered at once; a grade of a question of the same session, made while the
// settings are out, waits for them and goes once they are let go.
TEST_F(ChangeOutcomeCasesTest, ScoreSettingsAGatewayKeepsFailingHoldOnlyTheirSessionsGradesAndAreLetGo)
{
    const QByteArray settings = "/vantry/v2/scoring/settings/session";
    const QByteArray sameGrade = "/vantry/v1/question/grade/update/" + kQuestion.toLatin1();
    const QByteArray otherGrade = "/vantry/v1/question/grade/update/" + kOtherQuestion.toLatin1();
    m_server.answer = [&](const RawHttpServer::Received &request) {
        return request.target().startsWith(settings)
            ? RawHttpServer::reply(504, "<html>Gateway Time-out</html>")
            : RawHttpServer::reply(200);
    };
    HeldPauses pauses;
    Recorder saved, ofOtherSession, ofSameSession;
    m_api.updateSessionScoreSettingsWithSessionId(
        kSession, KeloScoreSettings::scoreSettings(), true, saved.handler());
    saved.started();
    ASSERT_TRUE(waitUntil([&] { return pauses.waiting() == 1; })) << "the first 504 was not met";
    m_api.gradeQuestion(grade(), kOtherQuestion, kOtherSession, ofOtherSession.handler());
    ofOtherSession.started();
    m_api.gradeQuestion(grade(), kQuestion, kSession, ofSameSession.handler());
    ofSameSession.started();
    // Answered while the settings wait for their next try.
    ofOtherSession.wait();
    EXPECT_EQ(nameOf(told(ofOtherSession.error)), std::string("done"));
    EXPECT_EQ(m_server.count("POST", otherGrade), 1);
    EXPECT_EQ(m_server.count("POST", sameGrade), 0) << "a grade of the session went before its settings";
    EXPECT_EQ(saved.calls(), 0);

    ASSERT_TRUE(pauses.passUntil([&] { return saved.calls() > 0; })) << "the settings were tried without end";
    saved.wait();
    EXPECT_EQ(nameOf(told(saved.error)), std::string("unknown"));
    EXPECT_EQ(m_server.count("POST", settings), OutcomeRules::kChangeTries);
    ofSameSession.wait();
    EXPECT_EQ(nameOf(told(ofSameSession.error)), std::string("done"));
    ASSERT_EQ(m_server.count("POST", sameGrade), 1);
    EXPECT_TRUE(m_server.received.last().target().startsWith(sameGrade))
        << "the session's grade went before its settings were let go";
}

// The pause before a change is sent again is as long as the failed answer's Retry-After asks, seconds or an
// HTTP date, where that is longer than the back-off's own, and at most the back-off's cap; a value that is
// neither asks nothing.
TEST_F(ChangeOutcomeCasesTest, AChangeIsSentAgainNoSoonerThanTheAnswerAskedUpToTheCap)
{
    const QByteArray gradePath = "/vantry/v1/question/grade/update/" + kQuestion.toLatin1();
    struct Case {
        const char *name;
        QByteArray retryAfter; // empty: none
        std::chrono::milliseconds atLeast;
        std::chrono::milliseconds atMost;
    };
    using std::chrono::milliseconds;
    const milliseconds first = RetryBackoff::kFirst;
    const milliseconds cap = RetryBackoff::kCap;
    const Case cases[] = {
        { "none", {}, milliseconds(0), first },
        { "20 seconds", "20", milliseconds(20000), milliseconds(20000) },
        { "600 seconds", "600", cap, cap },
        { "a date far on", "Fri, 01 Jan 2100 00:00:00 GMT", cap, cap },
        { "a date past", "Thu, 01 Jan 2015 00:00:00 GMT", milliseconds(0), first },
        { "a date whose weekday is not its own", "Fri, 01 Jan 2015 00:00:00 GMT", milliseconds(0), first },
        { "unreadable", "soon", milliseconds(0), first },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.received.clear();
        m_server.answer = [&c, gradePath, sends = 0](const RawHttpServer::Received &request) mutable {
            if (!request.target().startsWith(gradePath) || sends++ > 0)
                return RawHttpServer::reply(200);
            QByteArray busy
                = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n";
            if (!c.retryAfter.isEmpty())
                busy += "Retry-After: " + c.retryAfter + "\r\n";
            return busy + "\r\n";
        };
        HeldPauses pauses;
        Recorder graded;
        m_api.gradeQuestion(grade(), kQuestion, kSession, graded.handler());
        graded.started();
        ASSERT_TRUE(waitUntil([&] { return pauses.waiting() == 1; })) << "the 503 was not met";
        const milliseconds pause = pauses.lengths.at(0);
        EXPECT_GE(pause, c.atLeast);
        EXPECT_LE(pause, c.atMost);
        pauses.elapse();
        graded.wait();
        EXPECT_EQ(nameOf(told(graded.error)), std::string("done"));
        EXPECT_EQ(m_server.count("POST", gradePath), 2);
    }
}

// A read back decides only by an answer that shows the state: the password taken as the current one (done),
// or refused as not the current one (422 naming "old": not changed); an account signed in (done), or the
// service's "no such account" (400: not created). Any other refusal of the read leaves the outcome open, and
// an unanswered read (a gateway's 503) is read again. The change itself met a gateway's 504.
TEST_F(ChangeOutcomeCasesTest, AReadBackDecidesOnlyByAnAnswerThatShowsTheState)
{
    const auto immediately
        = [](std::chrono::milliseconds, const std::function<void()> &step) { QTimer::singleShot(0, step); };
    OutcomeRules::setPause(immediately);
    const std::shared_ptr<void> restore(nullptr, [](void *) { OutcomeRules::setPause({}); });
    const QByteArray account = R"({"userid":"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D",)"
                               R"("seckey":"1E2D3C4B-5A69-4788-96A5-B4C3D2E1F000"})";
    struct Case {
        const char *name;
        bool password; // else the account
        QList<QByteArray> readBacks; // the read's answers, in turn
        Told told;
        int reads;
    };
    const QByteArray wrongOld = R"({"old":"The current password is wrong."})";
    const Case cases[] = {
        { "password taken", true, { RawHttpServer::reply(200) }, Told::Done, 1 },
        { "password refused as not the current one", true, { RawHttpServer::reply(422, wrongOld) },
            Told::Refused, 1 },
        { "password 422 about the new one", true,
            { RawHttpServer::reply(422, R"({"new":"Password must be at least 8 characters."})") },
            Told::Unknown, 1 },
        { "password 401", true, { RawHttpServer::reply(401) }, Told::Unknown, 1 },
        { "password 403", true, { RawHttpServer::reply(403) }, Told::Unknown, 1 },
        { "password 429", true, { RawHttpServer::reply(429) }, Told::Unknown, 1 },
        { "password 500", true, { RawHttpServer::reply(500) }, Told::Unknown, 1 },
        { "password 503, then refused as not the current one", true,
            { RawHttpServer::reply(503), RawHttpServer::reply(422, wrongOld) }, Told::Refused, 2 },
        { "account signed in", false, { RawHttpServer::reply(200, account) }, Told::Done, 1 },
        { "account not found", false,
            { RawHttpServer::reply(400, R"({"error":{"desc":"Account not found"}})") }, Told::Refused, 1 },
        { "account 401", false, { RawHttpServer::reply(401) }, Told::Unknown, 1 },
        { "account 403", false, { RawHttpServer::reply(403) }, Told::Unknown, 1 },
        { "account 429", false, { RawHttpServer::reply(429) }, Told::Unknown, 1 },
        { "account 500", false, { RawHttpServer::reply(500) }, Told::Unknown, 1 },
        { "account 503, then signed in", false,
            { RawHttpServer::reply(503), RawHttpServer::reply(200, account) }, Told::Done, 2 },
    };
    FacilitatorUncredentialedRestApi unsignedApi(m_server.base(), m_server.base(), m_server.base());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.received.clear();
        const QByteArray change
            = c.password ? "/vantry/v1/password" : "/vantry/v2/account/create/facilitator";
        const QByteArray read = c.password ? "/vantry/v1/password" : "/vantry/v2/account/login";
        int readsAnswered = 0;
        m_server.answer = [&](const RawHttpServer::Received &request) {
            // The password's read back asks for the new password as the current one.
            const bool isRead = request.target().startsWith(read)
                && (!c.password || request.body.contains(R"("old":"new password")"));
            if (!isRead)
                return RawHttpServer::reply(504, "<html>Gateway Time-out</html>");
            return c.readBacks.value(std::min<qsizetype>(readsAnswered++, c.readBacks.size() - 1));
        };
        Told result = Told::Done;
        if (c.password) {
            Recorder changed;
            m_api.passwordUpdateWithOldPassword(QStringLiteral("old password"),
                QStringLiteral("new password"), QStringLiteral("new password"), changed.handler());
            changed.started();
            changed.wait();
            result = told(changed.error);
        } else {
            CompletionRecorder<VantryCredentialsPtr> created;
            unsignedApi.accountCreateWithEmail(QStringLiteral("ada@example.com"),
                QStringLiteral("a long password"), QStringLiteral("Ada"), QStringLiteral("L"), std::nullopt,
                std::nullopt, created.handler());
            created.started();
            created.wait();
            result = told(created.error);
            EXPECT_EQ(bool(created.result), c.told == Told::Done);
        }
        EXPECT_EQ(nameOf(result), std::string(nameOf(c.told)));
        EXPECT_EQ(readsAnswered, c.reads) << "reads back";
        EXPECT_EQ(m_server.count("PUT", change) - (c.password ? readsAnswered : 0), 1)
            << "sends of the change";
        EXPECT_EQ(m_server.received.size(), 1 + c.reads) << "requests in all";
    }
}

// A push of the course's grades to the LMS sends the grades as the service holds them when it takes the push.
// A grade made before the push whose first send met a gateway's 504 (it waits to be sent again) must reach
// the service before the push does: else the LMS gets the grade as it was before the instructor's change, and
// the push is told done.
TEST_F(ChangeOutcomeCasesTest, APushToTheLmsGoesAfterAnOlderGradeStillBeingSent)
{
    const QByteArray pushPath = "/vantry/v1/gradebook/qdrgatewaysync/job";
    HeldPauses pauses;
    Recorder graded, pushed;
    ASSERT_TRUE(gradeMeetingA504First(pauses, graded));
    // A change no older one holds up is sent within the call that makes it.
    bool pushSentAtOnce = false;
    OutcomeRules::observeSends([&](const OutcomeRules::Sent &sent) {
        pushSentAtOnce = pushSentAtOnce || sent.operation == RestOperation::PushGradesToLms;
    });
    m_api.pushGradesToLMSWithCourseID(
        QStringLiteral("5C1D2E3F-4A5B-4C6D-8E7F-9A0B1C2D3E4F"), pushed.handler());
    OutcomeRules::observeSends({});
    pushed.started();
    EXPECT_FALSE(pushSentAtOnce) << "the push went while the older grade was still waiting to be sent again";
    ASSERT_TRUE(pauses.passUntil([&] { return graded.calls() > 0 && pushed.calls() > 0; }));
    EXPECT_EQ(nameOf(told(graded.error)), std::string("done"));
    EXPECT_EQ(nameOf(told(pushed.error)), std::string("done"));
    ASSERT_FALSE(m_server.received.isEmpty());
    EXPECT_TRUE(m_server.received.last().target().startsWith(pushPath))
        << "the LMS was sent the grades before the grade made first reached the service";
}

// The push waits one way only: a grade made after it (of another session, or of the question whose older
// grade it waits for) does not wait for it. A newer grade of that question must not take over the older one
// the push waits for either: the push would then go at once, before the newer grade that carries the older's
// change.
TEST_F(ChangeOutcomeCasesTest, AGradeMadeAfterAPushNeitherWaitsForItNorCarriesTheOlderGradePastIt)
{
    HeldPauses pauses;
    Recorder graded, pushed, ofOtherSession, regraded;
    ASSERT_TRUE(gradeMeetingA504First(pauses, graded));
    bool pushSent = false;
    int otherSends = 0;
    OutcomeRules::observeSends([&](const OutcomeRules::Sent &sent) {
        pushSent = pushSent || sent.operation == RestOperation::PushGradesToLms;
        otherSends += sent.address.contains(kOtherQuestion) ? 1 : 0;
    });
    m_api.pushGradesToLMSWithCourseID(
        QStringLiteral("5C1D2E3F-4A5B-4C6D-8E7F-9A0B1C2D3E4F"), pushed.handler());
    pushed.started();
    m_api.gradeQuestion(grade(), kOtherQuestion, kOtherSession, ofOtherSession.handler());
    ofOtherSession.started();
    EXPECT_EQ(otherSends, 1) << "a grade made after the push waited for it";
    m_api.gradeQuestion(grade(), kQuestion, kSession, regraded.handler());
    regraded.started();
    EXPECT_FALSE(pushSent) << "the push went before the older grade it waits for was sent again";
    ASSERT_TRUE(pauses.passUntil([&] {
        return graded.calls() > 0 && pushed.calls() > 0 && ofOtherSession.calls() > 0 && regraded.calls() > 0;
    }));
    OutcomeRules::observeSends({});
    for (const Recorder *each : { &graded, &pushed, &ofOtherSession, &regraded })
        EXPECT_EQ(nameOf(told(each->error)), std::string("done"));
}
