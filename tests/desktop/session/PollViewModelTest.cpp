// The poll window's model: the timer text, the end of a countdown, the timer steps and what goes to
// the base station's display each second, with the clock set by the test and a fake gateway.
#include "ScopedClock.h"

#include "session/TWPollingSessionModel.h"
#include "session/poll/TWPollViewModel.h"

#include "doubles/FakeGatewayPort.h"
#include "notifications/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks the poll view model second by second without waiting: a test sets the clock to this start
// time plus an offset, calls the model's update and reads the text, the notifications or the
// gateway calls that result. The fixture puts a fake gateway in place, which records each call as
// one line of text, and collects the completion and in-progress notifications in a list. A test
// opens a question first, since opening sets the timer, clears earlier completions and starts
// polling at the clock's current time.
constexpr double kStart = 1'700'000'000;

// Puts the port in place of the real gateway for its own lifetime.
struct GatewayInPlace {
    explicit GatewayInPlace(GatewayPort *port) { GatewayPort::setCurrent(port); }
    // Leaves no current gateway rather than the one before it, so these objects do not nest.
    ~GatewayInPlace() { GatewayPort::setCurrent(nullptr); }
};

class PollViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_model.observeSession(&m_session);
        for (const char *name : { kCountdownTimerCompletedNotification, kInProgressChangedEventNotification })
            NotificationCenter::defaultCenter().addObserver(&m_listener, QString::fromLatin1(name), nullptr,
                [this](const Notification &n) { m_posted.append(n); });
    }
    // The callback holds a pointer to this fixture, so it has to go before the members do.
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(&m_listener); }

    // Opens a question of the type with the timer settings, at the start time.
    void open(uint16_t type, bool countsDown, qint64 next)
    {
        KeloQuestionV5Ptr question = KeloQuestionV5::question();
        question->setQuestionType(type);
        // The timer settings go in before the question starts, because the opening tick already
        // uses them: a countdown of 0 completes right there.
        m_model.setTimerCountsDown(countsDown);
        m_model.setNextCountdownTime(next);
        m_model.setCurrentPollingQuestion(question);
        // Before it opens, the model measures from no start at all: only what follows counts.
        m_posted.removeIf([](const Notification &n) {
            return n.name == QString::fromLatin1(kCountdownTimerCompletedNotification);
        });
        m_model.setPollingActive(true);
    }

    // The text shown after the given seconds.
    QString shownAfter(double seconds)
    {
        // The model works from the clock and does not count its ticks, so a test may jump over any
        // number of seconds with a single update.
        m_clock.set(VantryDate(kStart + seconds));
        m_model.updateTimer();
        return m_model.pollingTimerDisplay();
    }

    // Counts since the last opening, because opening a question drops the completions recorded
    // before it.
    int completions() const
    {
        return int(std::count_if(m_posted.cbegin(), m_posted.cend(), [](const Notification &n) {
            return n.name == QString::fromLatin1(kCountdownTimerCompletedNotification);
        }));
    }

    // As the session model posts them, or another session's.
    void postVotes(const JsonDictPtr &votes, QObject *session = nullptr)
    {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateVotesNotification),
            session != nullptr ? session : &m_session, { { u"votes"_s, QVariant::fromValue(votes) } });
    }

    // Members are destroyed in reverse order, so the model goes while the clock and the fake
    // gateway are still in place.
    ScopedClock m_clock { VantryDate(kStart) };
    FakeGatewayPort m_gateway;
    GatewayInPlace m_gatewayInPlace { &m_gateway };
    QObject m_session;
    TWPollViewModel m_model;
    QObject m_listener;
    QList<Notification> m_posted;
};

} // namespace

TEST_F(PollViewModelTest, CountUpStartsAtZeroAndStopsAtTheHour)
{
    open(kQuestionTypeMulti, false, 0);
    EXPECT_EQ(m_model.pollingTimerDisplay(), u" 0:00"_s);
    EXPECT_TRUE(m_model.isTimerRunning());
    // 59.6 is rounded to 60 whole seconds before it is split into minutes and seconds; rounding
    // the seconds after the split would give 0:60.
    EXPECT_EQ(shownAfter(59.6), u" 1:00"_s) << "never 0:60";
    EXPECT_EQ(shownAfter(12 * 60), u"12:00"_s);
    EXPECT_EQ(shownAfter(3599), u"59:59"_s);
    // 5000 seconds would be 83:20; the text stays at its highest value, 59:59.
    EXPECT_EQ(shownAfter(5000), u"59:59"_s);
    EXPECT_EQ(completions(), 0);
}

TEST_F(PollViewModelTest, CountdownShowsTheRestAndCompletesAtEveryTickAtZero)
{
    // The countdown time is measured from the start of the question, and the text is that time
    // less the seconds passed: 90 - 89 leaves 0:01.
    open(kQuestionTypeMulti, true, 90);
    EXPECT_EQ(m_model.pollingTimerDisplay(), u" 1:30"_s);
    EXPECT_EQ(shownAfter(89), u" 0:01"_s);
    EXPECT_EQ(completions(), 0);
    EXPECT_EQ(shownAfter(90), u" 0:00"_s);
    EXPECT_EQ(completions(), 1);
    // Completion is posted again at each update at zero, not once per question, so whoever listens
    // has to cope with repeats.
    shownAfter(91);
    EXPECT_EQ(completions(), 2);
    m_model.setPollingActive(false);
    EXPECT_FALSE(m_model.isTimerRunning());
}

TEST_F(PollViewModelTest, ZeroCountdownCompletesAtTheOpeningTick)
{
    open(kQuestionTypeMulti, true, 0);
    // At least one: how many updates the opening makes is not fixed here.
    EXPECT_GE(completions(), 1);
}

TEST_F(PollViewModelTest, CountdownLongerThanAnHourStillEnds)
{
    open(kQuestionTypeMulti, true, 3000);
    m_clock.set(VantryDate(kStart + 2990));
    // Each step adds 30 seconds, so 200 steps would lead to 3000 + 6000 = 9000, which is 6010
    // seconds after the present 2990. The limit applies to the time left, not to the stored value,
    // which therefore ends at 2990 + 3599 = 6589.
    for (int i = 0; i < 200; ++i)
        m_model.incrementPollingTimerTime();
    EXPECT_EQ(m_model.nextCountdownTime(), 2990 + 3599) << "never more than an hour left";
    EXPECT_EQ(shownAfter(2990), u"59:59"_s);
    EXPECT_EQ(shownAfter(2990 + 3599), u" 0:00"_s);
    EXPECT_EQ(completions(), 1) << "the question still runs out after the hour";
}

TEST_F(PollViewModelTest, StepsClampToTheShownRange)
{
    struct Case {
        bool countsDown;
        qint64 next;
        double elapsed;
        bool up;
        qint64 expected;
    };
    for (const Case &c : {
             // A step is 30 seconds and the limits 0 and 3599 apply to the time shown. Counting
             // down, 20 - 30 stops at 0 and 3590 + 30 at 3599. Counting up, the stored value is
             // added to the seconds passed: with 10 passed, the lowest value is -10, which shows
             // 0:00.
             Case { true, 20, 0, false, 0 },
             Case { true, 31, 0, false, 1 },
             Case { false, 3590, 0, true, 3599 },
             Case { false, 0, 10, false, -10 }, // the shown time stays at zero
             Case { true, 3590, 0, true, 3599 },
             Case { true, 100, 0, true, 130 },
         }) {
        // Back to the start with the previous question closed, so that each case is measured from
        // its own opening.
        m_clock.set(VantryDate(kStart));
        m_model.setPollingActive(false);
        open(kQuestionTypeMulti, c.countsDown, c.next);
        m_clock.set(VantryDate(kStart + c.elapsed));
        c.up ? m_model.incrementPollingTimerTime() : m_model.decrementPollingTimerTime();
        EXPECT_EQ(m_model.nextCountdownTime(), c.expected) << c.countsDown << " " << c.next << " " << c.up;
        EXPECT_FALSE(m_model.pollingTimerDisplay().contains(u'-'));
    }
}

TEST_F(PollViewModelTest, ShortAnswerKeysAlternateAndRestartWhenANewAnswerArrives)
{
    open(kQuestionTypeShort, false, 0);
    // The recorded line holds the vote count, the timer text with its leading space, the key and
    // the key's count. The empty key leaves two spaces before the last 0.
    ASSERT_EQ(m_gateway.calls(), QStringList { u"pollingUpdateDisplayShortAnswer 0  0:00  0"_s })
        << "no answers: the empty key with 0";
    m_gateway.clearCalls();
    m_model.setVoteCount(3);
    postVotes(JsonDict::create({ { u"blue"_s, 2 }, { u"red"_s, 1 } }));
    QStringList shown;
    for (int second = 1; second <= 3; ++second) {
        shownAfter(second);
        // The key is the last field but one. Counting from the end avoids the extra empty field
        // that the timer text's leading space makes.
        shown.append(m_gateway.calls().last().section(u' ', -2, -2));
    }
    EXPECT_EQ(shown, (QStringList { u"blue"_s, u"red"_s, u"blue"_s }));
    EXPECT_EQ(m_gateway.calls().front(), u"pollingUpdateDisplayShortAnswer 3  0:01 blue 2"_s);

    postVotes(JsonDict::create({ { u"blue"_s, 2 }, { u"red"_s, 1 }, { u"green"_s, 1 } }));
    // The third update showed blue, so moving on to the next key would show another one here.
    shownAfter(4);
    EXPECT_TRUE(m_gateway.calls().last().contains(u" blue "_s)) << "a third answer restarts the cycle";
}

TEST_F(PollViewModelTest, DisplayCallsByTypeWithClampedCounts)
{
    open(kQuestionTypeMulti, false, 0);
    m_gateway.clearCalls();
    m_model.setVoteCount(40000);
    postVotes(JsonDict::create({ { u"a"_s, 40000 }, { u"c"_s, 7 } }));
    shownAfter(1);
    // The total comes first, then the timer text, then the counts of a to e. Choices without
    // votes, such as b, are sent as 0.
    EXPECT_EQ(
        m_gateway.calls(), QStringList { u"pollingUpdateDisplayMultipleChoice 32767  0:01 32767 0 7 0 0"_s })
        << "counts above the station's range are clamped, never wrapped negative";

    m_model.setPollingActive(false);
    for (uint16_t type : { kQuestionTypeLong, kQuestionTypeTarget }) {
        m_gateway.clearCalls();
        m_clock.set(VantryDate(kStart));
        open(type, false, 0);
        m_model.setPollingActive(false);
    }
    EXPECT_EQ(m_gateway.calls(), QStringList { u"pollingUpdateDisplayTarget 0  0:00"_s })
        << "Long Answer sends nothing";
}

TEST_F(PollViewModelTest, ChoicesLabelledInUpperCaseReachTheStationAsTheirChoice)
{
    // Answer pushes keep the labels the votes came with ("A"); the station shows them under a.
    TWPollingSessionModel session(nullptr, nullptr, KeloCourse::course(), QString(), nullptr);
    // Wired as the live toolbar wires them.
    session.observeQuestionStarts(&m_model);
    m_model.observeSession(&session);
    KeloQuestionV5Ptr question = KeloQuestionV5::question();
    // The identifier is what ties the answer update below to this question.
    question->setIdentifier(VantryID::identifierFromString(u"3f2504e0-4f89-41d3-9a0c-0305e82c3301"_s));
    question->setQuestionType(kQuestionTypeMulti);
    m_model.setCurrentPollingQuestion(question);
    m_model.setPollingActive(true);
    ASSERT_EQ(session.sortedQuestions().size(), 1u);
    m_gateway.clearCalls();
    m_model.setVoteCount(4);
    KeloAnswerUpdatePtr update = KeloAnswerUpdate::answerUpdate();
    update->setQuestionId(question->identifier());
    const auto bucket = [](const QString &label, int count) {
        return JsonDict::create({ { QString::fromLatin1(kBucketLabelKey), label },
            { QString::fromLatin1(kBucketCountValueKey), count } });
    };
    // The buckets are keyed by upper-case labels: 3 for A and 1 for C make the total of 4 set
    // above, and should arrive in the first and third places.
    update->setQuestionAnswerBuckets(
        JsonDict::create({ { u"A"_s, bucket(u"A"_s, 3) }, { u"C"_s, bucket(u"C"_s, 1) } }));
    session.updateResponseData({ update });
    shownAfter(1);
    EXPECT_EQ(m_gateway.calls(), QStringList { u"pollingUpdateDisplayMultipleChoice 4  0:01 3 0 1 0 0"_s });
    m_model.setPollingActive(false);
    session.cleanup();
}

TEST_F(PollViewModelTest, InProgressIsPostedOnlyOnAChange)
{
    // Going from 0 to 1 task posts true. Going on to 2 and opening a question leave the model in
    // progress, so the next post is the false at 0 tasks.
    m_model.setBackgroundTaskCount(1);
    m_model.setBackgroundTaskCount(2);
    open(kQuestionTypeMulti, false, 0);
    m_model.setBackgroundTaskCount(0);
    m_model.setPollingActive(false);
    QList<bool> values;
    // The list also collects countdown completions, which are left out here.
    for (const Notification &n : std::as_const(m_posted))
        if (n.name == QString::fromLatin1(kInProgressChangedEventNotification))
            values.append(n.userInfo.value(u"inProgressChangedKey"_s).toBool());
    EXPECT_EQ(values, (QList<bool> { true, false }));
}

TEST_F(PollViewModelTest, VotesWithoutPayloadAreIgnored)
{
    open(kQuestionTypeMulti, false, 0);
    postVotes(JsonDict::create({ { u"b"_s, 2 } }));
    // A post without user info must not be read as "no votes"; the 2 for b stays.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateVotesNotification), &m_session);
    EXPECT_EQ(m_model.votes()->value(u"b"_s).toInt64(), 2);
}

TEST_F(PollViewModelTest, OnlyItsOwnSessionsVotesAreTaken)
{
    open(kQuestionTypeMulti, false, 0);
    postVotes(JsonDict::create({ { u"b"_s, 2 } }));
    QObject otherSession;
    postVotes(JsonDict::create({ { u"b"_s, 9 } }), &otherSession);
    EXPECT_EQ(m_model.votes()->value(u"b"_s).toInt64(), 2);

    // Without a session it takes none.
    m_model.observeSession(nullptr);
    // A null session means no sender at all, not any sender, so even the session observed before
    // is ignored.
    postVotes(JsonDict::create({ { u"b"_s, 5 } }));
    EXPECT_EQ(m_model.votes()->value(u"b"_s).toInt64(), 2);
}
