// The station's votes at the end of a question, a quiz or the session: the instructor is asked when the wait
// runs out with votes held (one question at a time, its number following what is held, closing by itself once
// nothing is), and told how many of the question's votes the service did not store (refused, set aside or
// given up), each once and under its own question; the program's quitting asks no one.
#include "live/station/StationVotes.h"
#include "live/station/StationVotesWatch.h"

#include "FakeService.h"
#include "doubles/FakeGatewayPort.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::milliseconds kWait { 100 };

// Runs each alert as a window does, in a loop of its own until it is answered or closes by itself (its
// closesWith goes); whileShown runs inside that loop.
class LiveAlerts : public AlertPresenter {
public:
    std::function<void(const Alert &)> whileShown;
    QList<Alert> shown;

    int runModal(const Alert &alert) override
    {
        shown.append(alert);
        QEventLoop loop;
        bool closedByItself = false;
        if (alert.closesWith)
            QObject::connect(alert.closesWith.data(), &QObject::destroyed, &loop, [&] {
                closedByItself = true;
                loop.quit();
            });
        int answer = -1;
        QTimer::singleShot(0, &loop, [&] {
            if (whileShown)
                whileShown(alert);
            if (!closedByItself)
                answer = m_answers.isEmpty() ? 0 : m_answers.takeFirst();
            loop.quit();
        });
        loop.exec();
        return answer >= 0 ? answer : cancelAnswer(alert);
    }
    void answerWith(int button) { m_answers.append(button); }

private:
    QList<int> m_answers;
};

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
    // The ledger's counts of the session's question: held, not counted, maybe not counted.
    void ledger(const QString &questionId, int held, int notCounted = 0, int maybeNotCounted = 0)
    {
        m_gateway.setVoteCounts(kSession, questionId, { held, 0, notCounted, maybeNotCounted });
    }

    const QString kSession = QStringLiteral("S");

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
            EXPECT_EQ(alert.messageText,
                QStringLiteral("3 clicker votes have not been confirmed by the service yet."));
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
    EXPECT_EQ(newAlerts().last().messageText,
        QStringLiteral("2 clicker votes have not been confirmed by the service yet."));

    m_alerts.answerWith(0);
    EXPECT_FALSE(StationVotes::leaveWithHeldVotes(nullptr, [this](const Alert &alert) {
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

// A gateway that cannot write the class's votes down still sends them: the instructor is told once, in words
// that say why, and nothing about the service.
TEST_F(StationVotesTest, AJournalThatCannotWriteIsToldOnceSayingWhy)
{
    const std::pair<VoteJournalTrouble, QString> cases[] = {
        { VoteJournalTrouble::DiskFull, u"the disk is full"_s },
        { VoteJournalTrouble::ReadOnly, u"its folder cannot be written"_s },
        { VoteJournalTrouble::Other, u"the disk refuses the writes"_s },
    };
    for (const auto &[trouble, why] : cases) {
        SCOPED_TRACE(why.toStdString());
        const qsizetype before = m_alerts.alerts().size();
        m_gateway.setVoteJournalTrouble(trouble);
        StationVotesWatch watch;
        watch.check();
        watch.check();
        ASSERT_TRUE(waitUntil([&] { return m_alerts.alerts().size() > before; }));
        // A trouble taken later is told after anything the second check would have told: once it is shown,
        // the first was told once.
        m_gateway.setVoteJournalTrouble(VoteJournalTrouble::Other);
        watch.check();
        ASSERT_TRUE(waitUntil([&] { return m_alerts.alerts().size() > before + 1; }));
        const QList<Alert> alerts = m_alerts.alerts().mid(before);
        ASSERT_EQ(alerts.size(), 2);
        EXPECT_EQ(alerts.at(0).messageText,
            u"KELO cannot write the class's votes down on this computer ("_s + why
                + u"): they still go to the service, but a crash now could lose some of them or have "
                  u"some counted twice."_s);
        EXPECT_FALSE(watch.waiting());
    }
}

// Each end tells its own votes, from the gateway's ledger, once their fate is known: votes of a question
// still held at its end are followed and told later as that question's, never under the next question's end,
// and the session's end tells nothing told already.
TEST_F(StationVotesTest, EachEndTellsTheVotesOfItsOwnQuestionOnceTheirFateIsKnown)
{
    ledger(u"Q1"_s, 3);
    EXPECT_EQ(StationVotes::tellNotCounted(kSession, u"Q1"_s, u"question 1"_s), 0)
        << "held: they may be stored";
    EXPECT_TRUE(newAlerts().isEmpty());
    EXPECT_TRUE(StationVotes::isFollowingHeldVotes());

    // The next question loses two of its own, told at its end under it alone.
    ledger(u"Q2"_s, 0, 2);
    EXPECT_EQ(StationVotes::tellNotCounted(kSession, u"Q2"_s, u"question 2"_s), 2);
    ASSERT_EQ(newAlerts().size(), 1);
    EXPECT_EQ(newAlerts().last().messageText, u"2 clicker votes were not counted."_s);
    EXPECT_TRUE(newAlerts().last().informativeText.startsWith(u"They were cast for question 2."_s))
        << qPrintable(newAlerts().last().informativeText);

    // The first question's votes are refused later: told as its own, all three, once.
    ledger(u"Q1"_s, 0, 3);
    ASSERT_TRUE(waitUntil([&] { return newAlerts().size() == 2; }));
    EXPECT_EQ(newAlerts().last().messageText, u"3 clicker votes were not counted."_s);
    EXPECT_TRUE(newAlerts().last().informativeText.startsWith(u"They were cast for question 1."_s));
    ASSERT_TRUE(waitUntil([] { return !StationVotes::isFollowingHeldVotes(); }));

    EXPECT_EQ(StationVotes::tellNotCounted(kSession, std::nullopt), 0) << "the session's end: told already";
    EXPECT_EQ(StationVotes::tellNotCounted(u"other"_s, std::nullopt), 0);
    EXPECT_EQ(newAlerts().size(), 2);

    // More refused later (a kept batch of the question): the session's end tells them, once.
    ledger(u"Q2"_s, 0, 6);
    EXPECT_EQ(StationVotes::tellNotCounted(kSession, std::nullopt), 4);
    ASSERT_EQ(newAlerts().size(), 3);
    EXPECT_EQ(newAlerts().last().messageText, u"4 clicker votes were not counted."_s);
    EXPECT_EQ(StationVotes::tellNotCounted(kSession, std::nullopt), 0);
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
        { "no answer before the gateway gave up", 0, 4, u"4 clicker votes may not have been counted."_s },
        { "refused", 4, 0, u"4 clicker votes were not counted."_s },
    };
    int question = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = u"Q"_s + QString::number(++question);
        const qsizetype before = m_alerts.alerts().size();
        ledger(id, 4);
        EXPECT_EQ(StationVotes::tellNotCounted(kSession, id), 0);
        waitUntil([] { return false; }, 3 * kWait);
        EXPECT_TRUE(StationVotes::isFollowingHeldVotes());
        ledger(id, 0, c.notCounted, c.maybeNotCounted);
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

// Another end comes while the tell of an earlier one is shown (a question stopped from the remote, say): its
// votes are followed too, and told after it, in an alert of their own.
TEST_F(StationVotesTest, AnEndWhileAnEarlierTellIsShownIsToldAfterIt)
{
    ledger(u"Q1"_s, 0, 2);
    bool endedWhileShown = false;
    m_alerts.whileShown = [&] {
        if (std::exchange(endedWhileShown, true))
            return;
        ledger(u"Q2"_s, 0, 3);
        EXPECT_EQ(StationVotes::tellNotCounted(kSession, u"Q2"_s), 0) << "one alert at a time";
    };
    StationVotes::tellNotCounted(kSession, u"Q1"_s);
    ASSERT_TRUE(endedWhileShown);
    ASSERT_TRUE(waitUntil([&] { return newAlerts().size() == 2; }));
    EXPECT_EQ(newAlerts().first().messageText, u"2 clicker votes were not counted."_s);
    EXPECT_EQ(newAlerts().last().messageText, u"3 clicker votes were not counted."_s);
}

// Stop, then End Session while the service does not answer: the second wait to run out takes the answer of
// the question already up, whose number follows what is held, and which closes by itself once the votes are
// through; both ends then go on, once each.
TEST_F(StationVotesTest, WaitsThatRunOutTogetherShareOneQuestionThatClosesWhenTheVotesLand)
{
    LiveAlerts live;
    ScopedCurrent<AlertPresenter> liveInPlace(&live);
    m_gateway.setPendingVotes(336);
    QObject pollWindow;
    QObject toolbar;
    int stopped = 0;
    int ended = 0;
    live.whileShown = [&](const Alert &alert) {
        StationVotes::afterDeliveredOrAsked(&toolbar, QString(), kWait, [&] { ++ended; });
        ASSERT_TRUE(waitUntil([] { return StationVotes::waitsOnHeldVotesQuestion() == 2; }));
        ASSERT_FALSE(alert.liveMessageText.isNull());
        m_gateway.setPendingVotes(470);
        ASSERT_TRUE(waitUntil([&] {
            return alert.liveMessageText->text()
                == u"470 clicker votes have not been confirmed by the service yet."_s;
        }));
        m_gateway.setPendingVotes(0);
        ASSERT_TRUE(waitUntil([&] { return alert.closesWith.isNull(); }));
    };
    StationVotes::afterDeliveredOrAsked(&pollWindow, QString(), kWait, [&] { ++stopped; });
    ASSERT_TRUE(waitUntil([&] { return stopped == 1 && ended == 1; }));
    waitUntil([] { return false; }, 3 * kWait);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(live.shown.size(), 1);
    EXPECT_EQ(
        live.shown.first().messageText, u"336 clicker votes have not been confirmed by the service yet."_s);
    EXPECT_EQ(StationVotes::waitsOnHeldVotesQuestion(), 0);

    // End Now answers every wait at once.
    live.whileShown = [&](const Alert &) {
        StationVotes::afterDeliveredOrAsked(&toolbar, QString(), kWait, [&] { ++ended; });
        ASSERT_TRUE(waitUntil([] { return StationVotes::waitsOnHeldVotesQuestion() == 2; }));
    };
    live.answerWith(1);
    m_gateway.setPendingVotes(5);
    StationVotes::afterDeliveredOrAsked(&pollWindow, QString(), kWait, [&] { ++stopped; });
    ASSERT_TRUE(waitUntil([&] { return stopped == 2 && ended == 2; }));
    EXPECT_EQ(live.shown.size(), 2);
    m_gateway.setPendingVotes(0);
}

// The leave alert's number follows what the station still holds while it is up; once nothing is held it
// closes by itself and the instructor's Cancel goes on (nothing is lost), while the session coming back
// closes it without leaving.
TEST_F(StationVotesTest, TheLeaveAlertFollowsTheHeldVotesAndClosesWhenNoneAreLeft)
{
    LiveAlerts live;
    ScopedCurrent<AlertPresenter> liveInPlace(&live);
    const auto leave = [&](QObject *cancelQuestion) {
        return StationVotes::leaveWithHeldVotes(
            cancelQuestion, [&](const Alert &alert) { return live.runModal(alert); });
    };
    m_gateway.setPendingVotes(575);
    auto question = std::make_unique<QObject>();
    live.whileShown = [&](const Alert &alert) {
        ASSERT_FALSE(alert.liveMessageText.isNull());
        m_gateway.setPendingVotes(740);
        ASSERT_TRUE(waitUntil([&] {
            return alert.liveMessageText->text() == u"740 clicker votes are still waiting for the service."_s;
        }));
        m_gateway.setPendingVotes(0);
        ASSERT_TRUE(waitUntil([&] { return alert.closesWith.isNull(); }));
    };
    EXPECT_TRUE(leave(question.get())) << "nothing held: the Cancel goes on";
    ASSERT_EQ(live.shown.size(), 1);
    EXPECT_EQ(live.shown.first().messageText, u"575 clicker votes are still waiting for the service."_s);

    m_gateway.setPendingVotes(12);
    live.whileShown = [&](const Alert &alert) {
        question.reset();
        ASSERT_TRUE(waitUntil([&] { return alert.closesWith.isNull(); }));
    };
    EXPECT_FALSE(leave(question.get())) << "the session came back";
    m_gateway.setPendingVotes(0);
}

// The session's end tells its lost votes under their questions, as each question's own end would: named
// when every vote told is of a question the session names, and not named when some are not.
TEST_F(StationVotesTest, TheSessionsEndTellsItsLostVotesUnderTheirQuestions)
{
    const StationVotes::QuestionNames questions { { u"Q1"_s, u"question 1"_s }, { u"Q2"_s, u"question 2"_s },
        { u""_s, u"the quiz"_s } };
    struct Case {
        const char *name;
        QList<std::pair<QString, int>> lost; // not counted per question id
        QString message;
        QString cast; // the informative text's start; empty: none
    };
    const Case cases[] = {
        { "one question", { { u"Q2"_s, 2 } }, u"2 clicker votes were not counted."_s,
            u"They were cast for question 2."_s },
        { "two questions", { { u"Q1"_s, 1 }, { u"Q2"_s, 3 } }, u"4 clicker votes were not counted."_s,
            u"They were cast for question 1 and question 2."_s },
        { "a quiz's answers", { { u""_s, 5 } }, u"5 clicker votes were not counted."_s,
            u"They were cast for the quiz."_s },
        { "some of no question the session names", { { u"Q1"_s, 1 }, { u"Q9"_s, 1 } },
            u"2 clicker votes were not counted."_s, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString session = QString::fromLatin1(c.name);
        for (const auto &[questionId, votes] : c.lost)
            m_gateway.setVoteCounts(session, questionId, { 0, 0, votes, 0 });
        const qsizetype before = m_alerts.alerts().size();
        StationVotes::tellNotCounted(session, std::nullopt, QString(), questions);
        const QList<Alert> told = m_alerts.alerts().mid(before);
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.front().messageText, c.message);
        if (c.cast.isEmpty())
            EXPECT_FALSE(told.front().informativeText.startsWith(u"They were cast"_s))
                << qPrintable(told.front().informativeText);
        else
            EXPECT_TRUE(told.front().informativeText.startsWith(c.cast))
                << qPrintable(told.front().informativeText);
        EXPECT_EQ(StationVotes::tellNotCounted(session, std::nullopt, QString(), questions), 0)
            << "told once";
    }
}

// Votes the instructor gave up with End Now at a question's end are not asked about again at the session's
// end; votes held beyond them still are.
TEST_F(StationVotesTest, VotesGivenUpWithEndNowAreNotAskedAboutAgainAtTheSessionsEnd)
{
    m_gateway.setPendingVotes(5);
    ledger(u"Q1"_s, 5);
    m_alerts.answerWith(1); // End Now
    int ended = 0;
    StationVotes::afterDeliveredOrAsked(
        &m_context, kSession, kWait, [&] { ++ended; }, u"Q1"_s);
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
    ASSERT_EQ(newAlerts().size(), 1);

    StationVotes::afterDeliveredOrAsked(&m_context, kSession, kWait, [&] { ++ended; });
    ASSERT_TRUE(waitUntil([&] { return ended == 2; }));
    EXPECT_EQ(newAlerts().size(), 1) << "asked again about the votes given up";

    // Two more held, of the next question: those are asked about, and only those.
    m_gateway.setPendingVotes(7);
    ledger(u"Q2"_s, 2);
    m_alerts.answerWith(1);
    StationVotes::afterDeliveredOrAsked(&m_context, kSession, kWait, [&] { ++ended; });
    ASSERT_TRUE(waitUntil([&] { return ended == 3; }));
    ASSERT_EQ(newAlerts().size(), 2);
    EXPECT_EQ(
        newAlerts().last().messageText, u"2 clicker votes have not been confirmed by the service yet."_s);

    ledger(u"Q1"_s, 0);
    ledger(u"Q2"_s, 0);
    m_gateway.setPendingVotes(0);
}

// Votes kept for later (the session was left meanwhile) have no fate yet: a tell waits for them as for held
// ones, and tells them once the service answered them.
TEST_F(StationVotesTest, ATellWaitsForKeptVotesAsForHeldOnes)
{
    m_gateway.setVoteCounts(kSession, u"Q5"_s, { 0, 4, 1, 0 });
    EXPECT_EQ(StationVotes::tellNotCounted(kSession, u"Q5"_s, u"question 5"_s), 0)
        << "told before their fate";
    EXPECT_TRUE(newAlerts().isEmpty());
    EXPECT_TRUE(StationVotes::isFollowingHeldVotes());
    m_gateway.setVoteCounts(kSession, u"Q5"_s, { 0, 0, 5, 0 });
    ASSERT_TRUE(waitUntil([&] { return newAlerts().size() == 1; }));
    EXPECT_EQ(newAlerts().last().messageText, u"5 clicker votes were not counted."_s);
}

// Every alert about the station's votes says one vote in the singular, and several with their number; the
// question asked at an end says the votes are not confirmed, since some of them may be in a post the service
// took and has not answered.
TEST(StationVotesAlerts, SayOneVoteInTheSingularAndSeveralWithTheirNumber)
{
    struct Case {
        const char *name;
        Alert alert;
        QString message;
        QString informative;
    };
    const Case cases[] = {
        { "one held", StationVotes::votesHeldAlert(1),
            u"1 clicker vote has not been confirmed by the service yet."_s,
            u"A vote that reaches the service after the end is not counted. Wait longer for it, or end now."_s },
        { "22 held", StationVotes::votesHeldAlert(22),
            u"22 clicker votes have not been confirmed by the service yet."_s,
            u"Votes that reach the service after the end are not counted. Wait longer for them, or end now."_s },
        { "one not counted", StationVotes::votesNotCountedAlert(1, 0, u"question 2"_s),
            u"1 clicker vote was not counted."_s,
            u"It was cast for question 2. The service did not store it. The application's log lists the "
            u"votes it "
            u"set aside."_s },
        { "one held as the session is left", StationVotes::leaveWithHeldVotesAlert(1),
            u"1 clicker vote is still waiting for the service."_s,
            u"It is sent as soon as the connection is back. If you leave, it is kept and sent when the "
            u"service "
            u"answers again (at the next start if the application quits first), and the session ends there "
            u"after "
            u"it."_s },
        { "one that may not be", StationVotes::votesNotCountedAlert(0, 1),
            u"1 clicker vote may not have been counted."_s,
            u"The service did not answer it before the end: it may have stored it or not."_s },
        { "21 not counted and one that may not be",
            StationVotes::votesNotCountedAlert(21, 1, u"question 3"_s),
            u"21 clicker votes were not counted."_s,
            u"They were cast for question 3. The service did not store them. The application's log lists the "
            u"votes it set aside. 1 clicker vote may not have been counted. The service did not answer it "
            u"before "
            u"the end: it may have stored it or not."_s },
        { "one not counted and 2 that may not be", StationVotes::votesNotCountedAlert(1, 2),
            u"1 clicker vote was not counted."_s,
            u"The service did not store it. The application's log lists the votes it set aside. 2 clicker "
            u"votes "
            u"may not have been counted. The service did not answer them before the end: it may have stored "
            u"them "
            u"or not."_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.alert.messageText, c.message);
        EXPECT_EQ(c.alert.informativeText, c.informative);
    }
}

// The tell of one vote refused at an end, through the gateway's ledger, and the held question whose number
// falls to one as the others land.
TEST_F(StationVotesTest, OneVoteIsToldInTheSingular)
{
    ledger(u"Q1"_s, 0, 1);
    EXPECT_EQ(StationVotes::tellNotCounted(kSession, u"Q1"_s, u"question 1"_s), 1);
    ASSERT_EQ(newAlerts().size(), 1);
    EXPECT_EQ(newAlerts().last().messageText, u"1 clicker vote was not counted."_s);
    EXPECT_TRUE(newAlerts().last().informativeText.startsWith(u"It was cast for question 1."_s))
        << qPrintable(newAlerts().last().informativeText);

    LiveAlerts live;
    ScopedCurrent<AlertPresenter> liveInPlace(&live);
    m_gateway.setPendingVotes(3);
    QString shownAtOne;
    live.whileShown = [&](const Alert &alert) {
        m_gateway.setPendingVotes(1);
        waitUntil([&] {
            return alert.liveMessageText->text()
                != u"3 clicker votes have not been confirmed by the service yet."_s;
        });
        shownAtOne = alert.liveMessageText->text();
        m_gateway.setPendingVotes(0);
    };
    int ended = 0;
    StationVotes::afterDeliveredOrAsked(&m_context, QString(), kWait, [&] { ++ended; });
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
    EXPECT_EQ(shownAtOne, u"1 clicker vote has not been confirmed by the service yet."_s);
}
