// The quizzing window's stand-in against the fake service: End Quiz ends the quiz and then the session on the
// service, and only then does the window close; a failed end says so and ends nothing it should not.
#include "CredentialedApi.h"

#include "quizzing/StandInQuizzingSessionWindowController.h"

#include "doubles/ScriptedAlertPresenter.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"3E8A1F40-5B2C-4D6E-9F70-81A2B3C4D5E6"_s;
const QString kSessionId = u"9C0D1E2F-3A4B-4C5D-8E6F-7A8B9C0D1E2F"_s;
// Both paths are built from kSessionId, and constants in one file are initialized in the order
// written, so they have to stay below it.
const QString kQuizEnd = u"/vantry/v1/session/quiz/end/"_s + kSessionId;
const QString kSessionEnd = u"/vantry/v1/session/end/"_s + kSessionId;

// Counts the close events of a window, as the dashboard watches for them.
class CloseWatch : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        // False lets the event go on to the window, so watching does not keep it from closing.
        return false;
    }
    int closes = 0;
};

class StandInQuizzingSessionWindowTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        makeController();
    }
    void TearDown() override
    {
        // The controller goes before the base takes the service down, since it was built to talk
        // to that service.
        m_controller->cleanup();
        m_controller.reset();
        FakeServiceTest::TearDown();
    }

    // Also called in mid-test to start over with a new window; the caller cleans up the old
    // controller first, as the assignment below only destroys it.
    void makeController()
    {
        QuizzingSessionWindowArguments arguments;
        arguments.quiz = KeloQuizV1::quiz();
        arguments.quiz->setName(u"Quiz 4"_s);
        arguments.sessionId = VantryID::identifierFromString(kSessionId);
        m_controller = std::make_unique<StandInQuizzingSessionWindowController>(
            arguments, credentialedApi(service(), kUser, QDir(m_dir.path())));
        // The watch is declared before the controller, so it outlives the window it filters.
        m_controller->window()->installEventFilter(&m_closes);
        m_controller->updateIsQuizzingSessionWindowVisible(true);
        // One counter serves each window in turn, so closes of the previous one, during its
        // cleanup or destruction, must not count for the new one.
        m_closes.closes = 0;
    }

    QPushButton *endQuizButton() const
    {
        // Looked up afresh each time, because makeController() replaces the window; the object
        // name is the only link to the button.
        return m_controller->window()->findChild<QPushButton *>(u"closeButton"_s);
    }
    // The requests of ending, in the order the service received them.
    QStringList endRequests()
    {
        // Takes in every recorded request without filtering, so a comparison with the result also
        // fails on a request that has nothing to do with ending. Each signature is checked on the
        // way.
        QStringList sent;
        for (const RecordedRequest &request : service().requests()) {
            EXPECT_TRUE(request.signatureValid()) << request.path.toStdString();
            sent << request.method + u' ' + request.path;
        }
        return sent;
    }

    QTemporaryDir m_dir;
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_scopedAlerts { &m_alerts };
    CloseWatch m_closes;
    std::unique_ptr<StandInQuizzingSessionWindowController> m_controller;
};

TEST_F(StandInQuizzingSessionWindowTest, EndQuizEndsTheQuizThenTheSessionAndThenCloses)
{
    EXPECT_TRUE(
        m_controller->window()->findChild<QLabel *>(u"standInText"_s)->text().contains(u"Stand-in"_s));
    service().script(u"POST"_s, kQuizEnd, FakeReply::json(200, "{}"));
    service().script(u"PUT"_s, kSessionEnd, FakeReply::json(200, "{}"));

    // click() runs its handlers before it returns, and the event loop has not turned since, so the
    // next two checks see the state before any reply is handled.
    endQuizButton()->click();
    EXPECT_FALSE(endQuizButton()->isEnabled()) << "one end at a time";
    EXPECT_EQ(m_closes.closes, 0) << "the window waits for the service";
    ASSERT_TRUE(waitUntil([this] { return m_closes.closes == 1; }));
    // Comparing the whole list checks the order as well: the quiz's POST has to come before the
    // session's PUT.
    EXPECT_EQ(endRequests(), (QStringList { u"POST "_s + kQuizEnd, u"PUT "_s + kSessionEnd }));
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(StandInQuizzingSessionWindowTest, FailedQuizEndSaysSoAndLeavesTheSessionRunning)
{
    service().script(u"POST"_s, kQuizEnd, FakeReply::json(500, R"({"error":{"desc":"down"}})"));

    endQuizButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !m_alerts.alerts().isEmpty(); }));
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().first().messageText, QString::fromLatin1(kCouldNotEndQuizMessage));
    EXPECT_TRUE(endQuizButton()->isEnabled()) << "the instructor can try again";
    // The list holds the POST alone, so a PUT for the session would fail here.
    EXPECT_EQ(endRequests(), QStringList { u"POST "_s + kQuizEnd })
        << "the session is not ended behind the quiz";
    EXPECT_EQ(m_closes.closes, 0);
    EXPECT_TRUE(m_controller->window()->isVisible());
}

TEST_F(StandInQuizzingSessionWindowTest, FailedSessionEndAsksToTryAgainUntilItEndsOrTheInstructorSaysNo)
{
    struct Case {
        const char *name;
        QList<int> answers; // to each "trouble closing" alert: 0 Try Again, 1 No
        QList<int> statuses; // of the session end requests, in order
        int sessionEnds;
    };
    // In the first case 500 and 503 each raise an alert answered with Try Again, and the 200 ends
    // it: three requests, two alerts. In the second the first 500 is tried again and the second is
    // answered with No: two requests, two alerts.
    const Case cases[] = {
        { "tried again until it ends", { 0, 0 }, { 500, 503, 200 }, 3 },
        { "left open at the instructor's word", { 0, 1 }, { 500, 500 }, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleaned up before the service is reset, so that the old controller is done with it; the
        // counts below are then those of this case alone.
        m_controller->cleanup();
        service().reset();
        makeController();
        // A presenter for each case, so that its alerts and waiting answers start from none.
        ScriptedAlertPresenter alerts;
        ScopedCurrent<AlertPresenter> scopedAlerts(&alerts);
        service().script(u"POST"_s, kQuizEnd, FakeReply::json(200, "{}"));
        QList<FakeReply> sessionEnds;
        for (int status : c.statuses)
            sessionEnds << FakeReply::json(status, "{}");
        // The replies are given out in list order, one for each attempt.
        service().script(u"PUT"_s, kSessionEnd, sessionEnds);
        for (int answer : c.answers)
            alerts.answerWith(answer);

        endQuizButton()->click();
        // The window closes after No as well, although the session's end was never accepted.
        ASSERT_TRUE(waitUntil([this] { return m_closes.closes == 1; }));
        EXPECT_EQ(service().requests(u"PUT"_s, kSessionEnd).size(), c.sessionEnds);
        EXPECT_EQ(service().requests(u"POST"_s, kQuizEnd).size(), 1) << "the quiz ends once";
        ASSERT_EQ(alerts.alerts().size(), c.answers.size());
        for (const Alert &alert : alerts.alerts()) {
            EXPECT_EQ(alert.messageText, QString::fromLatin1(kQuizzingTroubleClosingSessionMessage));
            EXPECT_EQ(alert.informativeText, QString::fromLatin1(kQuizzingTroubleClosingSessionInformative));
            EXPECT_EQ(alert.buttons, (QStringList { u"Try Again"_s, u"No"_s }));
        }
        // An answer left over would mean that an alert the case counts on was never shown.
        EXPECT_EQ(alerts.pendingAnswers(), 0);
    }
}

} // namespace
