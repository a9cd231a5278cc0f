// The poll window's model driving the real gateway over the simulated base station: the station's
// lines change every second while a question runs.
#include "session/TWPollingSessionModel.h"
#include "session/poll/TWPollViewModel.h"

#include "../../gateway/GatewayTestSupport.h"

#include "gateway/KeloGatewayPort.h"
#include "notifications/NotificationCenter.h"

#include <QTest>

using namespace gatewaytest;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a poll view model on its real timer through a real gateway port and reads back what the
// simulated station shows. SetUp starts a session on the port and makes it the current gateway.
// The test then sets the question and votes on the model, whose ticks write to the station by
// themselves.
class PollDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGateway();
        API_init();
        movira_control_plug();
        ASSERT_TRUE(m_port.isGatewayConnected());
        ASSERT_EQ(m_port.sessionStart(2, u"S"_s, u"C"_s, u"AB"_s, u"127.0.0.1:9"_s, QString()), 1);
        GatewayPort::setCurrent(&m_port);
    }
    void TearDown() override
    {
        m_model.cleanup();
        GatewayPort::setCurrent(nullptr);
        resetGateway();
    }

    KeloGatewayPort m_port;
    TWPollViewModel m_model;
};

} // namespace

TEST_F(PollDisplayTest, ShortAnswerKeysAlternateOnTheStationEverySecond)
{
    KeloQuestionV5Ptr question = KeloQuestionV5::question();
    question->setQuestionType(kQuestionTypeShort);
    m_port.pollStart(u"S"_s, u"Q1"_s, kQuestionTypeShort);
    m_model.setCurrentPollingQuestion(question);
    m_model.setPollingActive(true);
    EXPECT_EQ(stationValue(MOVIRA_CONFIG_DISPLAY_LINE_2), "No votes");

    m_model.setVoteCount(40000);
    QObject session;
    // Has to come before the post: the model takes votes from the session it observes.
    m_model.observeSession(&session);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateVotesNotification), &session,
        { { u"votes"_s,
            QVariant::fromValue(JsonDict::create({ { u"paris"_s, 40000 }, { u"rome"_s, 1 } })) } });

    // Real seconds of the real timer: collect what line 2 shows until both keys have been seen.
    QStringList seen;
    // A line is added just when it differs from the last one, so three entries take two changes,
    // such as "No votes", then one key, then the other.
    const bool both = QTest::qWaitFor(
        [&] {
            const QString line = QString::fromStdString(stationValue(MOVIRA_CONFIG_DISPLAY_LINE_2));
            if (seen.isEmpty() || seen.last() != line)
                seen.append(line);
            return seen.size() >= 3;
        },
        kWaitMs);
    ASSERT_TRUE(both) << seen.join(u'|').toStdString();
    EXPECT_TRUE(seen.contains(u"paris        +99"_s)) << seen.join(u'|').toStdString();
    EXPECT_TRUE(seen.contains(u"rome           1"_s)) << seen.join(u'|').toStdString();
    // 40000 is above 32767, the largest signed 16-bit value; wrapped, it would read 40000 - 65536
    // = -25536. Searching back from position 0 matches just the start of the line.
    const std::string line1 = stationValue(MOVIRA_CONFIG_DISPLAY_LINE_1);
    EXPECT_EQ(line1.rfind("32767", 0), 0u) << "the count is clamped, not wrapped: " << line1;
}
