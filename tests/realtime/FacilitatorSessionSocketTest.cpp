// Decoding pushed events into records for the session's delegate, and the socket addresses.
#include "realtime/FacilitatorSessionSocket.h"
#include "realtime/StringSocket.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <ctime>
#include <variant>
#include <vector>

namespace {

// Dereferenced without a check while the program's static objects are set up, so both texts must
// be valid identifiers.
const VantryID kFirst
    = *VantryID::identifierFromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const VantryID kSecond
    = *VantryID::identifierFromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));

// The push hook, called as the socket's push tick calls it.
class PushedSocket : public FacilitatorSessionSocket {
public:
    // Empty arguments are enough: the tests hand their batches straight to the hook, so no server
    // is needed.
    PushedSocket()
        : FacilitatorSessionSocket(QString(), QString(), nullptr, VantryID())
    {
    }
    using FacilitatorSessionSocket::notifiyDelegateForResource;
};

// Builds one pushed event. A body of nullopt means that the event had none, which the tests keep
// apart from a body that is there but cannot be decoded.
VantryResponsePtr event(const char *resource, const std::optional<QByteArray> &body)
{
    auto response = std::make_shared<VantryResponse>();
    response->setMethod(QStringLiteral("PUSH"));
    response->setResource({ QString::fromLatin1(resource) });
    response->setBody(body);
    return response;
}

// Makes an object with a single key, such as {"id":"..."}. The key is a parameter because the
// resources read different ones: id, attendanceId or userId.
QByteArray idBody(const char *key, const VantryID &id)
{
    return QStringLiteral(R"({"%1":"%2"})").arg(QLatin1String(key), id.description()).toUtf8();
}

// Every call it receives, in order.
class RecordingDelegate : public FacilitatorSessionSocketDelegate {
public:
    using Call = std::variant<VantryID, QList<KeloAnswerUpdatePtr>, QList<ParticipantJoinEventPtr>,
        QList<VantryID>, QList<TWAttendanceSessionCheckinEventV1Ptr>>;
    // The label is needed next to the value, because several calls carry the same type: session,
    // create and end each hold one identifier, leave and submit each hold a list of them.
    std::vector<std::pair<std::string, Call>> calls;

    void sessionEvent(const VantryID &id) override { calls.emplace_back("session", id); }
    void answerEvent(const QList<KeloAnswerUpdatePtr> &answers) override
    {
        calls.emplace_back("answer", answers);
    }
    void sessionJoinedEvent(const QList<ParticipantJoinEventPtr> &joined) override
    {
        calls.emplace_back("join", joined);
    }
    void sessionLeaveEvent(const QList<VantryID> &ids) override { calls.emplace_back("leave", ids); }
    void submitQuizEvent(const QList<VantryID> &ids) override { calls.emplace_back("submit", ids); }
    void attendanceSessionCreateEvent(const VantryID &id) override { calls.emplace_back("create", id); }
    void attendanceSessionEndEvent(const VantryID &id) override { calls.emplace_back("end", id); }
    void attendanceSessionCheckInEvent(const QList<TWAttendanceSessionCheckinEventV1Ptr> &checkIns) override
    {
        calls.emplace_back("checkIn", checkIns);
    }

    // Returns the value of the one call expected. EXPECT is used because ASSERT cannot return from
    // a function with a result; with no call or another type, at() or std::get throws instead. The
    // reference points into calls, so it must not be used after calls is cleared.
    template <typename T> const T &only(const std::string &name) const
    {
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls.at(0).first, name);
        return std::get<T>(calls.at(0).second);
    }
};

class FacilitatorSessionSocketTest : public ::testing::Test {
protected:
    void SetUp() override { socket.setDelegate(&delegate); }
    // Members are destroyed in reverse order, the delegate before the socket, so the socket is
    // made to let go of it first.
    void TearDown() override { socket.setDelegate(nullptr); }
    void push(const char *resource, const QList<VantryResponsePtr> &batch)
    {
        socket.notifiyDelegateForResource(QString::fromLatin1(resource), batch);
    }

    PushedSocket socket;
    RecordingDelegate delegate;
};

} // namespace

TEST_F(FacilitatorSessionSocketTest, OneIdentifierEventsTakeTheLastOfTheBatch)
{
    // Three events make one call, and it carries the identifier of the last, kFirst.
    push("session",
        { event("session", idBody("id", kSecond)), event("session", idBody("id", kSecond)),
            event("session", idBody("id", kFirst)) });
    EXPECT_EQ(delegate.only<VantryID>("session"), kFirst);

    for (const char *resource : { "attendanceSessionCreate", "attendanceSessionEnd" }) {
        delegate.calls.clear();
        push(resource,
            { event(resource, idBody("attendanceId", kFirst)),
                event(resource, idBody("attendanceId", kSecond)) });
        // The resource is compared as a std::string, so by its text and not by its address.
        EXPECT_EQ(
            delegate.only<VantryID>(resource == std::string("attendanceSessionCreate") ? "create" : "end"),
            kSecond);
    }

    // The last event decides, even when an earlier one was valid.
    delegate.calls.clear();
    // The valid kFirst comes first and the broken identifier last: the socket must not fall back
    // to the earlier one. The three pushes after it fail on a wrong key, an array instead of an
    // object, and a missing body. calls is not cleared between them, so the one check covers all
    // four.
    push("session",
        { event("session", idBody("id", kFirst)), event("session", QByteArray(R"({"id":"nope"})")) });
    push("session", { event("session", idBody("sessionId", kFirst)) });
    push("session", { event("session", QByteArray(R"(["id"])")) });
    push("attendanceSessionEnd", { event("attendanceSessionEnd", std::nullopt) });
    EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(FacilitatorSessionSocketTest, JoinsOfABatchMakeOneCallInOrder)
{
    const auto participant = [](const char *name, const VantryID &id) {
        return QStringLiteral(R"({"name":"%1","userId":"%2"})").arg(QLatin1String(name), id.description());
    };
    // Five events, of which only two hold lists. The first gives a and b; the last gives c, d and
    // e, with the 7 between them skipped without losing its neighbours. The single object, the
    // text that is not JSON and the missing body add nothing.
    push("sessionJoin",
        { event("sessionJoin",
              QStringLiteral("[%1,%2]").arg(participant("a", kFirst), participant("b", kSecond)).toUtf8()),
            event("sessionJoin", QByteArray(R"({"name":"not a list"})")),
            event("sessionJoin", QByteArray("not JSON")), event("sessionJoin", std::nullopt),
            event("sessionJoin",
                QStringLiteral("[%1,7,%2,%3]")
                    .arg(participant("c", kFirst), participant("d", kSecond), participant("e", kFirst))
                    .toUtf8()) });
    const auto &joined = delegate.only<QList<ParticipantJoinEventPtr>>("join");
    ASSERT_EQ(joined.size(), 5);
    QStringList names;
    for (const ParticipantJoinEventPtr &p : joined)
        names.append(p->name());
    // a, c and e share one userId, so this also shows that repeated users are not merged.
    EXPECT_EQ(names, QStringList({ "a", "b", "c", "d", "e" }));
    EXPECT_EQ(joined.at(1)->userId(), kSecond);
}

TEST_F(FacilitatorSessionSocketTest, ListEventsSkipWhatIsNotOfTheirShape)
{
    const QByteArray answer
        = QStringLiteral(R"({"questionId":"%1","count":3})").arg(kFirst.description()).toUtf8();
    // Broken JSON, an array and a missing body are dropped. The same answer sent twice is kept
    // twice, hence the size of 2.
    push("answer",
        { event("answer", QByteArray("{oops")), event("answer", answer), event("answer", QByteArray("[]")),
            event("answer", std::nullopt), event("answer", answer) });
    const auto &answers = delegate.only<QList<KeloAnswerUpdatePtr>>("answer");
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers.at(0)->questionId(), kFirst);
    EXPECT_EQ(answers.at(0)->count(), 3);

    for (const char *resource : { "sessionLeave", "submitQuiz" }) {
        delegate.calls.clear();
        // A userId that is a number and an object without userId are skipped, and so is the event
        // without a body. The two left keep their order of arrival: kSecond, then kFirst.
        push(resource,
            { event(resource, idBody("userId", kSecond)), event(resource, QByteArray(R"({"userId":1})")),
                event(resource, QByteArray(R"({"id":"x"})")), event(resource, std::nullopt),
                event(resource, idBody("userId", kFirst)) });
        EXPECT_EQ(
            delegate.only<QList<VantryID>>(resource == std::string("sessionLeave") ? "leave" : "submit"),
            QList<VantryID>({ kSecond, kFirst }));
    }

    delegate.calls.clear();
    // The check-in is an object of its own, not a list, so the event holding [1] is skipped and
    // one record remains.
    push("attendanceSessionCheckIn",
        { event("attendanceSessionCheckIn",
              QStringLiteral(R"({"userId":"%1","firstName":"Ada","checkInDate":2999})")
                  .arg(kFirst.description())
                  .toUtf8()),
            event("attendanceSessionCheckIn", QByteArray("[1]")) });
    const auto &checkIns = delegate.only<QList<TWAttendanceSessionCheckinEventV1Ptr>>("checkIn");
    ASSERT_EQ(checkIns.size(), 1);
    EXPECT_EQ(checkIns.at(0)->userId(), kFirst);
    EXPECT_EQ(checkIns.at(0)->firstName(), "Ada");

    // When nothing of a batch is valid, no call at all.
    delegate.calls.clear();
    // Each batch is decoded to an empty list for its own reason: unreadable or missing bodies, an
    // object without a userId, and a valid but empty list of joins. The delegate must not be
    // called with an empty list.
    push("answer", { event("answer", QByteArray("nope")), event("answer", std::nullopt) });
    push("sessionLeave", { event("sessionLeave", QByteArray("{}")) });
    push("sessionJoin", { event("sessionJoin", QByteArray("[]")) });
    EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(FacilitatorSessionSocketTest, UnknownResourcesAndEmptyBatchesCallNothing)
{
    // Resource names must match exactly: an unknown name, a different case ("Session") and an
    // empty name reach no method, although the bodies are valid.
    push("sessionStart", { event("sessionStart", idBody("id", kFirst)) });
    push("Session", { event("Session", idBody("id", kFirst)) });
    push("", { event("", idBody("id", kFirst)) });
    // An empty batch has no last event to take an identifier from.
    push("session", {});
    EXPECT_TRUE(delegate.calls.empty());
}

TEST(FacilitatorSessionSocketDelegateTest, DelegateHearsOnlyWhatItImplements)
{
    // Overrides a single method, so the join pushed below falls to the base class's own version
    // and leaves the count alone. The count is of records, not of calls.
    struct AnswersOnly : FacilitatorSessionSocketDelegate {
        int answers = 0;
        void answerEvent(const QList<KeloAnswerUpdatePtr> &list) override { answers += int(list.size()); }
    } answersOnly;
    // Derives from the more general delegate only, so it can be set on the socket but has no
    // methods for pushed events.
    struct StatesOnly : SessionSocketDelegate {
    } statesOnly;

    PushedSocket socket;
    socket.setDelegate(&answersOnly);
    socket.notifiyDelegateForResource(
        QStringLiteral("sessionJoin"), { event("sessionJoin", QByteArray(R"([{"name":"a"}])")) });
    // An empty object still counts as one answer record, unlike sessionLeave, where an object
    // without a userId is dropped.
    socket.notifiyDelegateForResource(QStringLiteral("answer"), { event("answer", QByteArray("{}")) });
    EXPECT_EQ(answersOnly.answers, 1);

    // A delegate that takes no pushed events at all.
    socket.setDelegate(&statesOnly);
    // A delegate is set, yet it is not one for pushed events, so the push that follows has nobody
    // to go to.
    EXPECT_EQ(socket.facilitatorDelegate(), nullptr);
    socket.notifiyDelegateForResource(QStringLiteral("answer"), { event("answer", QByteArray("{}")) });
    socket.setDelegate(nullptr);
    socket.notifiyDelegateForResource(QStringLiteral("session"), { event("session", idBody("id", kFirst)) });
}

// A window controller may go away while a state change or a batch is still on its way to it:
// the socket lets go of a released delegate by itself, and nothing reaches it.
TEST(FacilitatorSessionSocketDelegateTest, ReleasedDelegateIsNotCalled)
{
    // The counter is shared with the test and not owned by the delegate alone, so it can still be
    // read after the delegate is gone.
    struct Counting : FacilitatorSessionSocketDelegate {
        explicit Counting(std::shared_ptr<int> calls)
            : calls(std::move(calls))
        {
        }
        void socketDidChangeState(VantrySocketState, VantrySocketState) override { ++*calls; }
        void sessionEvent(const VantryID &) override { ++*calls; }
        std::shared_ptr<int> calls;
    };
    const auto calls = std::make_shared<int>(0);
    PushedSocket socket;

    // Two changes queued (Connecting, then Not Started: the open is cancelled before it starts).
    auto delegate = std::make_unique<Counting>(calls);
    socket.setDelegate(delegate.get());
    // Both state changes are queued and not delivered inside these calls. The delegate can
    // therefore be destroyed while they are pending, which is the case under test.
    socket.connect();
    socket.disconnect();
    delegate.reset();
    // Delivers whatever is still queued; a change sent to the released delegate would show in the
    // count.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(*calls, 0);
    // Nobody called setDelegate(nullptr): the socket cleared its pointer by itself.
    EXPECT_EQ(socket.delegate(), nullptr);
    socket.notifiyDelegateForResource(QStringLiteral("session"), { event("session", idBody("id", kFirst)) });
    EXPECT_EQ(*calls, 0);

    // A delegate that lives on is still called, and one replaced meanwhile is not.
    Counting kept(calls);
    {
        // Destroyed at the end of the block, before the queue is delivered. The first change is
        // queued while this one is the delegate and the second after kept took its place, yet kept
        // receives both.
        Counting replaced(calls);
        socket.setDelegate(&replaced);
        socket.connect();
        socket.setDelegate(&kept);
        socket.disconnect();
    }
    // The delegate is looked up at this point, not when the changes were queued.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(*calls, 2) << "both changes reach the delegate set when they are delivered";
    EXPECT_EQ(socket.delegate(), &kept);
}

TEST(StringSocketTest, Addresses)
{
    const QString base = QStringLiteral("https://api.example.test/");
    const QString course = kFirst.description();
    const QString session = kSecond.description();
    // Reopening polling takes the session's identifier; the other addresses in this test take the
    // course's.
    EXPECT_EQ(StringSocket::reconnectPollingUrlForBaseUrl(base, kSecond),
        base + "vantry/v1/session/reopen/" + session);
    EXPECT_EQ(StringSocket::openQuizzingUrlForBaseUrl(base, kFirst),
        base + "vantry/v1/session/quizadmin/join/" + course);
    // Quizzing has no separate address for reconnecting: it is the one used to open it.
    EXPECT_EQ(StringSocket::reconnectQuizzingUrlForBaseUrl(base, kFirst),
        StringSocket::openQuizzingUrlForBaseUrl(base, kFirst));
    EXPECT_EQ(StringSocket::joinPollingUrlForBaseUrl(base, kFirst),
        base + "vantry/v1/session/course/join/" + course);
    EXPECT_EQ(StringSocket::joinQuizzingUrlForBaseUrl(base, kFirst),
        base + "vantry/v1/session/quiz/join/" + course);
}

TEST(StringSocketTest, PollingOpenAddressCarriesTheUtcOffset)
{
    const QByteArray savedZone = qgetenv("TZ");
    // Tells a TZ that was not set from one set to an empty text, so that the right state can be
    // restored.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "EST5"); // five hours west of Greenwich, no daylight saving
    // Makes the C library read TZ again; changing the variable alone need not alter the zone in
    // use.
    tzset();
    const QString base = QStringLiteral("https://api.example.test/");
    // POSIX zones count westward, so the 5 in EST5 comes out as -05:00. The session's identifier
    // goes into the path and the course's into the query, the reverse of the argument order.
    EXPECT_EQ(StringSocket::openPollingUrlForBaseUrl(base, kFirst, kSecond),
        base + "vantry/v2/session/course/create/" + kSecond.description()
            + "?courseId=" + kFirst.description() + "&utcOffset=-05:00");
    if (hadZone)
        qputenv("TZ", savedZone);
    else
        qunsetenv("TZ");
    // Must come after TZ is restored, or later tests would keep the zone set here.
    tzset();
}
