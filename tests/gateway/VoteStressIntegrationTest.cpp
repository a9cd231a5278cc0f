// 100,000 votes from the station's thread while questions start and stop and sessions
// stop and start again, posted to a receiver on loopback. Checked: no vote reaches the
// service twice, each goes out under the question that was open when it arrived, and
// with the session kept up until the queue drains every vote arrives.
//
// "Arrived" is observed, not guessed: the simulated station reports on its own thread
// just before and just after it hands each vote to the gateway, and the test publishes
// every change of the question it makes as a numbered step around the gateway call.

#include "GatewayTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>

using namespace gatewaytest;

namespace {

constexpr int kVotes = 100000;
constexpr size_t kMaxSteps = 1 << 20;

// What the gateway should stamp on a vote: the session and the question (-1: none).
struct Stamp {
    int session = -1;
    int question = -1;
};

struct VoteRecord {
    uint64_t before = 0; // the step counter just before the vote went to the gateway
    uint64_t after = 0; // and just after
    bool delivered = false;
};

// The shared record of one run. The step counter is odd while a change runs; steps[c] is
// the stamp after the c-th change, written before the counter announces the change.
struct VoteRun {
    std::atomic<uint64_t> counter { 0 };
    std::vector<Stamp> steps = std::vector<Stamp>(kMaxSteps);
    std::vector<VoteRecord> votes = std::vector<VoteRecord>(kVotes);
    std::atomic<int> delivered { 0 };

    template <typename Call> void change(Stamp next, Call &&call)
    {
        const uint64_t done = counter.load() / 2;
        ASSERT_LT(done + 1, kMaxSteps);
        steps[done + 1] = next;
        counter.fetch_add(1); // odd: under way
        call();
        counter.fetch_add(1);
    }

    static void observe(void *context, const MoviraEventData *event, int phase)
    {
        auto *run = static_cast<VoteRun *>(context);
        if (event->kind != MOVIRA_EVENT_STUDENT_VOTE_STRING)
            return;
        const long n = std::strtol(event->data.vote.vote_string, nullptr, 10);
        VoteRecord &record = run->votes.at(n);
        if (phase == 0) {
            record.before = run->counter.load();
        } else {
            record.after = run->counter.load();
            record.delivered = true;
            ++run->delivered;
        }
    }
};

std::string sessionName(int s)
{
    return "S" + std::to_string(s);
}

std::string questionName(int s, int q)
{
    return sessionName(s) + "-Q" + std::to_string(q);
}

constexpr int kChunk = 100;
constexpr int kChunks = kVotes / kChunk;

// Delivers every vote, in chunks, while the caller changes questions and sessions, as votes
// the station's radio took reach the gateway whatever its state by then. Votes offered while
// the station is closed are simply not taken by it. The chunks keep pace with the caller's
// changes (chunk c waits until *changes reaches c / chunksPerChange), so that however slow
// the machine, the changes happen while the votes come rather than after them.
void produce(std::atomic<bool> *done, const std::atomic<int> *changes, int chunksPerChange)
{
    const movira_remote_id remote = remoteId(0x0A, 0x0B, 0x0C);
    std::vector<MoviraEventData> chunk;
    for (int n = 0; n < kVotes;) {
        while (changes->load() < n / kChunk / chunksPerChange)
            std::this_thread::yield();
        chunk.clear();
        for (int i = 0; i < kChunk && n < kVotes; ++i, ++n)
            chunk.push_back(
                movira_control_make_vote(static_cast<uint32_t>(n), remote, std::to_string(n).c_str()));
        movira_control_deliver(chunk.data(), chunk.size());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    *done = true;
}

// Reads every body the receiver recorded; counts each vote and checks its stamp.
struct Outcome {
    std::map<long, int> arrivals;
    int misplaced = 0;
};

Outcome check(const VoteRun &run, const VoteReceiver &receiver)
{
    Outcome outcome;
    for (const std::string &body : receiver.bodies()) {
        const QJsonObject message = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
        EXPECT_FALSE(message.isEmpty()) << body.substr(0, 200);
        const std::string session = message.value("sessionId").toString().toStdString();
        const std::string question = message.contains("questionId")
            ? message.value("questionId").toString().toStdString()
            : "<none>";
        for (const QJsonValue &event : message.value("gatewayEvents").toArray()) {
            const QJsonArray pairs = event.toObject().value("eventDataMessages").toArray();
            const long n = std::stol(pairs.last().toObject().value("value").toString().toStdString());
            ++outcome.arrivals[n];
            const VoteRecord &record = run.votes.at(n);
            if (!record.delivered) {
                ADD_FAILURE() << "vote " << n << " reached the service but never left the station";
                continue;
            }
            // The stamps the gateway may rightly have used: those of every step from the
            // one before the vote to the one after it (one only when nothing changed).
            bool matches = false;
            for (uint64_t c = record.before / 2; c <= (record.after + 1) / 2 && !matches; ++c) {
                const Stamp &s = run.steps[c];
                matches = session == sessionName(s.session)
                    && question == (s.question < 0 ? "<none>" : questionName(s.session, s.question));
            }
            if (!matches && ++outcome.misplaced <= 10)
                ADD_FAILURE() << "vote " << n << " went out under " << session << "/" << question;
        }
    }
    for (const auto &[n, count] : outcome.arrivals) {
        if (count > 1)
            ADD_FAILURE() << "vote " << n << " reached the service " << count << " times";
    }
    return outcome;
}

class VoteStressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGateway();
        movira_control_plug();
        movira_control_set_delivery_observer(&VoteRun::observe, &m_run);
        ASSERT_NE(m_receiver.port(), 0);
        ASSERT_TRUE(API_isGatewayConnected());
    }
    void TearDown() override { resetGateway(); }

    void startSession(int s)
    {
        m_run.change({ s, -1 }, [&] {
            API_sessionStart(2, sessionName(s).c_str(), "C", "AB", m_receiver.server().c_str(), "0A0B0C0D");
        });
    }

    void startQuestion(int s, int q)
    {
        const unsigned short type = static_cast<unsigned short>(1 + q % 4);
        m_run.change({ s, q }, [&] { API_pollStart("", questionName(s, q).c_str(), type); });
    }

    VoteRun m_run;
    VoteReceiver m_receiver;
};

TEST_F(VoteStressTest, NoVoteTwiceNorUnderAnotherQuestionWhileSessionsComeAndGo)
{
    std::atomic<bool> produced { false };
    std::atomic<int> session { 0 };
    startSession(session);
    std::thread producer(produce, &produced, &session, kChunks / 5);
    for (int q = 0; !produced; ++q) {
        startQuestion(session, q);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        API_pollStop();
        if (q % 25 == 24) {
            API_sessionStop();
            startSession(++session);
        }
    }
    producer.join();
    API_sessionStop();
    ASSERT_TRUE(waitForVoteThreads(false)) << "every vote thread ends after its last pass";

    const Outcome outcome = check(m_run, m_receiver);
    EXPECT_EQ(outcome.misplaced, 0);
    EXPECT_GT(session.load(), 3) << "sessions changed while votes came";
    EXPECT_GT(outcome.arrivals.size(), 0u);
}

TEST_F(VoteStressTest, SessionThatStaysUpUntilTheQueueDrainsPostsEveryVoteOnce)
{
    std::atomic<bool> produced { false };
    startSession(0);
    std::atomic<int> q { 0 };
    std::thread producer(produce, &produced, &q, kChunks / 20);
    for (; !produced; ++q) {
        startQuestion(0, q);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        API_pollStop();
    }
    producer.join();
    ASSERT_TRUE(movira_control_wait_delivered(kWaitMs));
    const int delivered = m_run.delivered;
    EXPECT_EQ(delivered, kVotes) << "the station stayed open: it took every vote";

    // Wait until the receiver holds as many votes as the station delivered.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    size_t bodiesSeen = 0;
    long votesSeen = 0;
    while (votesSeen < delivered && std::chrono::steady_clock::now() < deadline) {
        const auto bodies = m_receiver.bodies();
        for (; bodiesSeen < bodies.size(); ++bodiesSeen) {
            for (size_t at = bodies[bodiesSeen].find("\"eventType\""); at != std::string::npos;
                 at = bodies[bodiesSeen].find("\"eventType\"", at + 1))
                ++votesSeen;
        }
        QThread::msleep(20);
    }
    API_sessionStop();
    ASSERT_TRUE(waitForVoteThreads(false));

    const Outcome outcome = check(m_run, m_receiver);
    EXPECT_EQ(outcome.misplaced, 0);
    EXPECT_EQ(outcome.arrivals.size(), size_t(delivered)) << "every vote arrived";
    EXPECT_GT(q.load(), 10) << "questions changed while votes came";
}

} // namespace
