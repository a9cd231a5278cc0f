// The station's votes at the end of a question, a quiz or the session: the instructor is asked when the wait
// runs out with votes held, and told how many the service did not store (held, refused or set aside), each
// once; the program's quitting asks no one.
#include "live/station/StationVotes.h"
#include "live/station/StationVotesWatch.h"

#include "FakeService.h"
#include "doubles/FakeGatewayPort.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kWait { 100 };

// Answers from a script, and lets the gateway move on while an alert is up.
class Alerts : public ScriptedAlertPresenter {
public:
    std::function<void()> whileShown;
    int runModal(const Alert &alert) override
    {
        if (whileShown)
            whileShown();
        return ScriptedAlertPresenter::runModal(alert);
    }
};

class StationVotesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_gateway.setIsMoviraGatewayConnected(true);
        GatewayPort::setCurrent(&m_gateway);
        // Whatever an earlier test left untold is told now, to no one that checks.
        StationVotes::tellNotCounted();
        m_alerts.whileShown = nullptr;
        m_baseline = m_alerts.alerts().size();
    }
    void TearDown() override
    {
        // No follower of this test's votes goes on to ask the real gateway.
        EXPECT_TRUE(waitUntil([] { return !StationVotes::isFollowingHeldVotes(); }));
        GatewayPort::setCurrent(nullptr);
    }

    QList<Alert> newAlerts() const { return m_alerts.alerts().mid(m_baseline); }

    FakeGatewayPort m_gateway;
    Alerts m_alerts;
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    qsizetype m_baseline = 0;
    QObject m_context;
};

} // namespace

TEST_F(StationVotesTest, VotesHeldPastTheWaitAskTheInstructorUntilTheyAreThroughOrTheEndGoesOn)
{
    struct Case {
        const char *name;
        QList<int> answers; // 0 Wait Longer, 1 End Now
        bool deliveredWhileAsked; // the votes reach the service while the last question is up
        int asked;
    };
    const Case cases[] = {
        { "end now", { 1 }, false, 1 },
        { "wait longer, then end now", { 0, 0, 1 }, false, 3 },
        { "wait longer, and they arrive", { 0 }, true, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = m_alerts.alerts().size();
        m_gateway.setPendingVotes(3);
        for (int answer : c.answers)
            m_alerts.answerWith(answer);
        int asked = 0;
        m_alerts.whileShown = [&] {
            if (++asked == c.asked && c.deliveredWhileAsked)
                m_gateway.setPendingVotes(0);
        };
        int ended = 0;
        StationVotes::afterDeliveredOrAsked(&m_context, QString(), kWait, [&] { ++ended; });
        EXPECT_EQ(ended, 0) << "the end waits for the votes";
        ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
        waitUntil([] { return false; }, 3 * kWait);
        EXPECT_EQ(ended, 1);
        const QList<Alert> alerts = m_alerts.alerts().mid(before);
        ASSERT_EQ(alerts.size(), c.asked);
        for (const Alert &alert : alerts) {
            EXPECT_EQ(alert.messageText, QStringLiteral("3 clicker votes have not reached the service yet."));
            EXPECT_EQ(
                alert.buttons, (QStringList { QStringLiteral("Wait Longer"), QStringLiteral("End Now") }));
        }
        m_alerts.whileShown = nullptr;
    }
}

TEST_F(StationVotesTest, VotesThroughWithinTheWaitEndWithoutAQuestion)
{
    int ended = 0;
    StationVotes::afterDeliveredOrAsked(&m_context, QString(), kWait, [&] { ++ended; });
    EXPECT_EQ(ended, 1) << "nothing held: the end goes on at once";

    m_gateway.setPendingVotes(2);
    StationVotes::afterDeliveredOrAsked(&m_context, QString(), 10s, [&] { ++ended; });
    QTimer::singleShot(50ms, [this] { m_gateway.setPendingVotes(0); });
    ASSERT_TRUE(waitUntil([&] { return ended == 2; }));
    EXPECT_TRUE(newAlerts().isEmpty());
}

TEST_F(StationVotesTest, QuittingWaitsItsBoundedTimeAndAsksNoOne)
{
    m_gateway.setPendingVotes(4);
    int ended = 0;
    StationVotes::afterDelivered(&m_context, kWait, [&] { ++ended; });
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
    EXPECT_TRUE(newAlerts().isEmpty());
}

// What is held comes from the gateway's vote handler alone, whatever the station's plug state: a station
// pulled out during an outage leaves its votes with the gateway, and an end waits and asks, a leave asks, and
// the toolbar warns as with the station plugged in.
TEST_F(StationVotesTest, HeldVotesAreTheGatewaysWhateverTheStationsPlugState)
{
    m_gateway.setIsMoviraGatewayConnected(false);
    m_gateway.setPendingVotes(2);
    EXPECT_EQ(StationVotes::heldVotes(), 2);

    m_alerts.answerWith(1);
    int ended = 0;
    StationVotes::afterDeliveredOrAsked(&m_context, QString(), kWait, [&] { ++ended; });
    EXPECT_EQ(ended, 0) << "the end waits for the votes";
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
    ASSERT_EQ(newAlerts().size(), 1);
    EXPECT_EQ(
        newAlerts().last().messageText, QStringLiteral("2 clicker votes have not reached the service yet."));

    m_alerts.answerWith(0);
    EXPECT_FALSE(StationVotes::leaveWithHeldVotes([this](const Alert &alert) {
        return m_alerts.runModal(alert);
    })) << "Keep Waiting";
    ASSERT_EQ(newAlerts().size(), 2);
    EXPECT_EQ(
        newAlerts().last().messageText, QStringLiteral("2 clicker votes are still waiting for the service."));

    m_gateway.setVotesDelayed(true);
    StationVotesWatch watch;
    watch.check();
    EXPECT_TRUE(watch.waiting());
    m_gateway.setVotesDelayed(false);
    m_gateway.setPendingVotes(0);
}

// Each vote the service did not store is told once: votes held at an End Now are not guessed at, but told
// once the gateway gave them up (and counts them), and as many refused later are told again.
TEST_F(StationVotesTest, VotesGivenUpAtAnEndAreToldOnceAndLaterRefusalsToo)
{
    const int earlier = m_gateway.votesNotCounted();
    m_gateway.setPendingVotes(3);
    EXPECT_EQ(StationVotes::tellNotCounted(), 0) << "held: they may still be stored";
    EXPECT_TRUE(newAlerts().isEmpty());
    EXPECT_TRUE(StationVotes::isFollowingHeldVotes());
    // The session's stop gives them up: the gateway counts them as not stored.
    m_gateway.setPendingVotes(0);
    m_gateway.setVotesNotCounted(earlier + 3);
    ASSERT_TRUE(waitUntil([] { return !StationVotes::isFollowingHeldVotes(); }));
    ASSERT_EQ(newAlerts().size(), 1);
    EXPECT_EQ(newAlerts().last().messageText, QStringLiteral("3 clicker votes were not counted."));

    // Three more refused later (a left session's kept batches, say): told too.
    m_gateway.setVotesNotCounted(earlier + 6);
    EXPECT_EQ(StationVotes::tellNotCounted(), 3);
    ASSERT_EQ(newAlerts().size(), 2);
    EXPECT_EQ(newAlerts().last().messageText, QStringLiteral("3 clicker votes were not counted."));
    EXPECT_EQ(StationVotes::tellNotCounted(), 0);
    EXPECT_EQ(newAlerts().size(), 2);
}

// Votes whose posts are still in progress at the end are followed to the service's answer: stored late, they
// are told as nothing; given up without an answer, they may not have been counted, and are told so.
TEST_F(StationVotesTest, VotesInAPostAtTheEndAreFollowedToTheirAnswer)
{
    struct Case {
        const char *name;
        int notCounted; // what the gateway counts once the posts are answered
        int maybeNotCounted;
        QString told; // empty: no alert
    };
    const Case cases[] = {
        { "stored, answered late", 0, 0, QString() },
        { "no answer before the gateway gave up", 0, 4,
            QStringLiteral("4 clicker votes may not have been counted.") },
        { "refused", 4, 0, QStringLiteral("4 clicker votes were not counted.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = m_alerts.alerts().size();
        const int notCounted = m_gateway.votesNotCounted();
        const int maybe = m_gateway.votesMaybeNotCounted();
        m_gateway.setPendingVotes(4);
        EXPECT_EQ(StationVotes::tellNotCounted(), 0);
        // The session stops: its last posts finish.
        m_gateway.setPendingVotes(0);
        m_gateway.setVotesFinishing(4);
        waitUntil([] { return false; }, 3 * kWait);
        EXPECT_TRUE(StationVotes::isFollowingHeldVotes());
        m_gateway.setVotesNotCounted(notCounted + c.notCounted);
        m_gateway.setVotesMaybeNotCounted(maybe + c.maybeNotCounted);
        m_gateway.setVotesFinishing(0);
        ASSERT_TRUE(waitUntil([] { return !StationVotes::isFollowingHeldVotes(); }));
        const QList<Alert> alerts = m_alerts.alerts().mid(before);
        if (c.told.isEmpty()) {
            EXPECT_TRUE(alerts.isEmpty());
        } else {
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.first().messageText, c.told);
        }
    }
}

// Another end comes while the tell of an earlier one is shown (a question stopped from the remote, say): the
// votes it holds are followed too, and told once the service refused them.
TEST_F(StationVotesTest, VotesHeldAtAnEndWhileAnEarlierTellIsShownAreFollowedToo)
{
    const int notCounted = m_gateway.votesNotCounted();
    m_gateway.setPendingVotes(2);
    EXPECT_EQ(StationVotes::tellNotCounted(), 0);
    bool endedWhileShown = false;
    m_alerts.whileShown = [&] {
        if (std::exchange(endedWhileShown, true))
            return;
        m_gateway.setPendingVotes(3);
        EXPECT_EQ(StationVotes::tellNotCounted(), 0);
    };
    m_gateway.setPendingVotes(0);
    m_gateway.setVotesNotCounted(notCounted + 2);
    ASSERT_TRUE(waitUntil([&] { return endedWhileShown; }));
    ASSERT_EQ(newAlerts().size(), 1);
    EXPECT_EQ(newAlerts().first().messageText, QStringLiteral("2 clicker votes were not counted."));

    m_gateway.setPendingVotes(0);
    m_gateway.setVotesNotCounted(notCounted + 5);
    ASSERT_TRUE(waitUntil([&] { return newAlerts().size() == 2; }));
    EXPECT_EQ(newAlerts().last().messageText, QStringLiteral("3 clicker votes were not counted."));
}
