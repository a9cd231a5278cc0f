// The station's votes at the end of a question, a quiz or the session: the instructor is asked when the wait
// runs out with votes held, and told how many the service did not store (held, refused or set aside), each
// once; the program's quitting asks no one.
#include "live/station/StationVotes.h"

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
    void TearDown() override { GatewayPort::setCurrent(nullptr); }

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
        StationVotes::afterDeliveredOrAsked(&m_context, kWait, [&] { ++ended; });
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
    StationVotes::afterDeliveredOrAsked(&m_context, kWait, [&] { ++ended; });
    EXPECT_EQ(ended, 1) << "nothing held: the end goes on at once";

    m_gateway.setPendingVotes(2);
    StationVotes::afterDeliveredOrAsked(&m_context, 10s, [&] { ++ended; });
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

// The instructor is told once of every vote the service did not store: those still held when the end went
// through (refused later as late), those refused, and the batches set aside.
TEST_F(StationVotesTest, VotesNotStoredAreToldOnceEach)
{
    const int earlier = m_gateway.votesNotCounted();
    // Ended now with 3 held, after 2 were set aside during the question.
    m_gateway.setPendingVotes(3);
    m_gateway.setVotesNotCounted(earlier + 2);
    EXPECT_EQ(StationVotes::tellNotCounted(), 5);
    ASSERT_EQ(newAlerts().size(), 1);
    EXPECT_EQ(newAlerts().first().messageText, QStringLiteral("5 clicker votes were not counted."));

    // The held ones are refused later: told already.
    m_gateway.setPendingVotes(0);
    m_gateway.setVotesNotCounted(earlier + 5);
    EXPECT_EQ(StationVotes::tellNotCounted(), 0);
    // A later refusal is new.
    m_gateway.setVotesNotCounted(earlier + 6);
    EXPECT_EQ(StationVotes::tellNotCounted(), 1);
    EXPECT_EQ(newAlerts().size(), 2);
    EXPECT_EQ(newAlerts().last().messageText, QStringLiteral("1 clicker votes were not counted."));
    // All stored: nothing to tell, no alert.
    EXPECT_EQ(StationVotes::tellNotCounted(), 0);
    EXPECT_EQ(newAlerts().size(), 2);

    // Without a base station nothing is asked of the gateway.
    m_gateway.setIsMoviraGatewayConnected(false);
    m_gateway.setVotesNotCounted(earlier + 9);
    EXPECT_EQ(StationVotes::tellNotCounted(), 0);
}
