// Ending a live quizzing session from the toolbar's close button: the confirmation's message counts those
// who have not submitted, "Don't End" puts everything back, a refused end request asks again as long as the
// instructor wants, and the socket's close stops the base station's quiz, then its session.
#include "QuitRun.h"
#include "QuizzingFixtures.h"
#include "QuizzingToolbarFixture.h"

#include "live/station/StationVotes.h"
#include "quizzing/answers/TWQuizzingAnswersAndResultsWindowController.h"
#include "quizzing/toolbar/TWStartQuizWindowController.h"
#include "results/graph/TWTextFieldsView.h"
#include "widgets/TWAlertViewModel.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWUnsavedTextRegistry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

class QuizzingEndSessionTest : public QuizzingToolbarTest {
protected:
    QString confirmationMessage()
    {
        TWAlertWindowController *alert = m_controller->alertWindowController();
        return alert ? alert->model()->messageString() : QString();
    }

    QList<RecordedSocketMessage> endRequests() { return messages(u"session"_s); }

    // Open, with its window up as the dashboard shows it.
    TWQuizzingSessionWindowController &shown()
    {
        TWQuizzingSessionWindowController &controller = open();
        controller.window()->show();
        return controller;
    }

    // The quiz started through its window, the service taking the start and, later, the end.
    bool startQuiz(TWQuizzingSessionWindowController &controller)
    {
        service().scriptSocket(u"POST"_s, u"startQuiz/*"_s, FakeSocketReply::withStatus(200, "{}"));
        service().scriptSocket(u"POST"_s, u"endQuiz/*"_s, FakeSocketReply::withStatus(200, "{}"));
        controller.startQuizController()->startQuizButton()->click();
        return waitUntil([&] { return controller.model()->isQuizActive(); });
    }

    // End Quiz, and End Session in its confirmation.
    static void pressEndQuiz(TWQuizzingSessionWindowController &controller)
    {
        TWStartQuizWindowController *quiz = controller.startQuizController();
        quiz->endQuizButton()->click();
        ASSERT_NE(quiz->alertWindowController(), nullptr);
        quiz->alertWindowController()->alternateButton()->click();
    }

    // The session's close button, and End Session in its confirmation.
    static void pressEndSession(TWQuizzingSessionWindowController &controller)
    {
        controller.closeButton();
        ASSERT_NE(controller.alertWindowController(), nullptr);
        controller.alertWindowController()->alternateButton()->click();
    }

    // The alerts whose message starts so.
    QList<Alert> alertsSaying(const QString &start) const
    {
        QList<Alert> found;
        for (const Alert &alert : m_alerts.alerts())
            if (alert.messageText.startsWith(start))
                found.append(alert);
        return found;
    }

    // No follower of this test's votes goes on to ask the gateway once the test is over.
    void letTheStationsAnswersGo()
    {
        m_gateway.setPendingVotes(0);
        m_gateway.setVoteCounts(sessionText(), QString(), {});
        EXPECT_TRUE(waitUntil([] { return !StationVotes::isFollowingHeldVotes(); }));
    }
};

} // namespace

TEST_F(QuizzingEndSessionTest, TheMessageCountsThoseWhoHaveNotSubmitted)
{
    const QString running = QString::fromLatin1(kEndingSessionQuizRunningMessage);
    struct Case {
        const char *name;
        bool quizActive;
        qint64 participants;
        int submitted;
        QString expected;
    };
    const QList<Case> cases = {
        { "one left", true, 5, 4, running + u" There is 1 student who has not yet submitted a quiz."_s },
        { "three left", true, 5, 2, running + u" There are 3 students who have not yet submitted a quiz."_s },
        { "all submitted", true, 3, 3, running + u" All students have submitted their work."_s },
        // A clicker student also heard submitting, or an attendance count below the submissions.
        { "more submitted than counted", true, 2, 3,
            running + u" All students have submitted their work."_s },
        { "nobody joined", true, 0, 0, running },
        { "quiz ended", false, 5, 2, QString::fromLatin1(kEndingSessionMessage) },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TWQuizzingSessionWindowController &controller = start();
        controller.updateAttendeesWindowController(&m_attendees);
        TWQuizzingSessionModel *model = controller.model();
        for (int i = 0; i < test.submitted; ++i)
            model->addSubmittedParticipant(userId(i));
        model->setAllParticipantsCount(test.participants);
        model->setIsQuizActive(test.quizActive);
        controller.closeButton();
        EXPECT_EQ(confirmationMessage(), test.expected);
        EXPECT_EQ(model->windowLevel(), kNormalWindowLevel);
        EXPECT_FALSE(model->isSessionEndAlertHidden());
        EXPECT_FALSE(m_attendees.overlayHidden);
        EXPECT_DOUBLE_EQ(m_attendees.overlayAlpha, 0.7);
        ASSERT_NE(controller.alertWindowController()->window(), nullptr);
        EXPECT_EQ(m_levels.windowLevel(controller.alertWindowController()->window()), kStatusWindowLevel);
        controller.cleanup();
        m_controller.reset();
    }
}

TEST_F(QuizzingEndSessionTest, DontEndPutsEverythingBackAndSendsNothing)
{
    TWQuizzingSessionWindowController &controller = shown();
    TWToolbarButtons *close = controller.button(u"closeButton"_s);
    ASSERT_NE(close, nullptr);
    close->setState(1);
    controller.closeButton();
    ASSERT_NE(controller.alertWindowController(), nullptr);
    QWidget *alert = controller.alertWindowController()->window();
    controller.alertWindowController()->defaultButton()->click();
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(close->state(), 0) << "the close button no longer shows pressed";
    EXPECT_TRUE(controller.model()->isSessionEndAlertHidden());
    EXPECT_EQ(controller.model()->windowLevel(), kStatusWindowLevel);
    EXPECT_TRUE(m_attendees.overlayHidden);
    EXPECT_DOUBLE_EQ(m_attendees.overlayAlpha, 0.0);
    settle(50ms);
    EXPECT_TRUE(endRequests().isEmpty());
    EXPECT_TRUE(controller.window()->isVisible());
}

// Two refusals: two retry alerts and three requests; the third goes through, the socket closes, and the
// station's quiz stops before its session.
TEST_F(QuizzingEndSessionTest, EachTryAgainSendsOneRequestUntilTheEndGoesThrough)
{
    TWQuizzingSessionWindowController &controller = shown();
    controller.sessionEvent(*VantryID::identifierFromString(userId(9)));
    m_gateway.clearCalls();
    service().scriptSocket(u"*"_s, u"session/end/*"_s,
        { FakeSocketReply::withStatus(500), FakeSocketReply::withStatus(500),
            FakeSocketReply::withStatus(200) });
    m_alerts.answerWith(0);
    m_alerts.answerWith(0);
    controller.closeButton();
    controller.alertWindowController()->alternateButton()->click();
    EXPECT_EQ(controller.model()->windowLevel(), kStatusWindowLevel);
    EXPECT_FALSE(m_attendees.overlayHidden) << "the overlay stays while the request runs";
    ASSERT_TRUE(waitUntil([&] { return !controller.window()->isVisible(); }));

    ASSERT_EQ(m_alerts.alerts().size(), 2);
    for (const Alert &alert : m_alerts.alerts()) {
        EXPECT_EQ(alert.messageText, QString::fromLatin1(kTroubleClosingQuizzingSessionMessage));
        EXPECT_EQ(alert.informativeText, QString::fromLatin1(kTroubleClosingQuizzingSessionInformative));
        EXPECT_EQ(alert.buttons, QStringList({ u"Try Again"_s, u"No"_s }));
        EXPECT_EQ(alert.windowLevel, kStatusWindowLevel);
    }
    const QList<RecordedSocketMessage> sent = endRequests();
    ASSERT_EQ(sent.size(), 3);
    for (const RecordedSocketMessage &request : sent)
        EXPECT_EQ(request.resource(), QStringList({ u"session"_s, u"end"_s, sessionText() }));
    EXPECT_TRUE(controller.model()->isSessionEndAlertHidden());
    EXPECT_TRUE(m_attendees.overlayHidden);
    EXPECT_EQ(gatewayCalls(u"quizStop"_s), 1);
    EXPECT_EQ(gatewayCalls(u"sessionStop"_s), 1);
    EXPECT_LT(m_gateway.calls().indexOf(m_gateway.calls().filter(u"quizStop"_s).first()),
        m_gateway.calls().indexOf(m_gateway.calls().filter(u"sessionStop"_s).first()));
}

// Feedback whose save failed holds the end: the instructor is asked, naming the question; sending it again
// waits for it, and discarding it lets the end go on.
TEST_F(QuizzingEndSessionTest, UnsavedFeedbackIsAskedAboutBeforeTheSessionEnds)
{
    TWQuizzingSessionWindowController &controller = shown();
    TWQuizzingSessionModel *model = controller.model();
    model->setSessionInfo(quizSessionInfo(3));
    service().script(u"POST"_s, u"/vantry/v1/question/feedback/*"_s, FakeReply::json(500, "{}"));
    service().scriptSocket(u"*"_s, u"session/end/*"_s, FakeSocketReply::withStatus(200));
    const auto feedbackRequests = [&] {
        return service()
            .requests(
                u"POST"_s, u"/vantry/v1/question/feedback/"_s + quizQuestion(3)->identifier()->description())
            .size();
    };
    model->updateQuestionFeedback(u"Check the sign"_s, 2);
    ASSERT_TRUE(waitUntil([&] { return !model->isSavingFeedback(); }));
    ASSERT_EQ(m_alerts.alerts().size(), 1) << "the failure is told";

    m_alerts.answerWith(0); // send again: it fails again
    m_alerts.answerWith(1); // discard
    controller.closeButton();
    controller.alertWindowController()->alternateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !controller.window()->isVisible(); }));
    ASSERT_EQ(m_alerts.alerts().size(), 3);
    for (const Alert &alert : m_alerts.alerts().mid(1)) {
        EXPECT_EQ(alert.messageText, u"Your feedback on question 3 has not been saved."_s);
        EXPECT_EQ(alert.buttons, QStringList({ u"Send Again"_s, u"Discard"_s }));
        EXPECT_EQ(alert.windowLevel, kStatusWindowLevel);
    }
    EXPECT_EQ(feedbackRequests(), 2);
    EXPECT_EQ(endRequests().size(), 1);
}

// What the answers window holds unsaved as the instructor ends the session is asked about first: Keep Editing
// keeps the session and the window; Discard ends both.
TEST_F(QuizzingEndSessionTest, EndingTheSessionAsksAboutWhatTheAnswersWindowHoldsUnsaved)
{
    TWQuizzingSessionWindowController &controller = shown();
    service().scriptSocket(u"*"_s, u"session/end/*"_s, FakeSocketReply::withStatus(200));
    QWidget *answers = controller.answersAndResultsController()->window();
    ASSERT_NE(answers, nullptr);
    answers->show();
    auto *field = new QLineEdit(answers);
    field->show();
    TWUnsavedTextRegistry::guardForm(answers);
    QTest::keyClicks(field, u"1,5"_s);
    ASSERT_TRUE(TWUnsavedTextRegistry::hasTypedText(answers));

    m_alerts.answerWith(0); // Keep Editing
    pressEndSession(controller);
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().front().messageText,
        QString::fromUtf8(kUnsavedFormMessage).arg(answers->windowTitle()));
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_TRUE(answers->isVisible());
    EXPECT_TRUE(controller.model()->isSessionEndAlertHidden());
    EXPECT_FALSE(controller.model()->isSessionEnding());
    EXPECT_TRUE(endRequests().isEmpty()) << "no end was sent";

    m_alerts.answerWith(1); // Discard
    pressEndSession(controller);
    ASSERT_TRUE(waitUntil([&] { return !controller.window()->isVisible(); }));
    EXPECT_EQ(m_alerts.alerts().size(), 2);
    EXPECT_EQ(endRequests().size(), 1);
}

// Points a field of the answers window refuses as the instructor ends the session: asked about first (the
// end's question had disabled the fields), Keep Editing keeps the session and the text, nothing is sent.
TEST_F(QuizzingEndSessionTest, EndingTheSessionAsksAboutPointsTheAnswersWindowRefuses)
{
    TWQuizzingSessionWindowController &controller = shown();
    // The first question graded: its points fields show.
    KeloSessionInfoV2Ptr info = quizSessionInfo(3);
    info->questionList()->questions()[0]->setCorrectAnswerData(JsonList::create({ u"a"_s }));
    controller.model()->setSessionInfo(info);
    auto *answers = dynamic_cast<TWQuizzingAnswersAndResultsWindowController *>(
        controller.answersAndResultsController());
    ASSERT_NE(answers, nullptr);
    controller.model()->setIsAnswersAndResultsWindowVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(answers->window()));
    answers->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(answers->window()));
    QLineEdit *field = answers->answerScoresView()->answerTextFields().value(u"b"_s);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, u"-3"_s);
    const qsizetype before = service().requests().size();

    m_alerts.answerWith(0); // Keep Editing
    pressEndSession(controller);
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().front().messageText,
        QString::fromUtf8(kUnsavedFormMessage).arg(answers->window()->windowTitle()));
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_EQ(field->text(), u"-3"_s);
    EXPECT_TRUE(field->isEnabled()) << "the instructor mends it";
    EXPECT_TRUE(endRequests().isEmpty()) << "no end was sent";
    EXPECT_EQ(service().requests().size(), before) << "nothing was sent";
}

TEST_F(QuizzingEndSessionTest, NoClosesTheToolbarWithoutTheServiceConfirming)
{
    TWQuizzingSessionWindowController &controller = shown();
    service().scriptSocket(u"*"_s, u"session/end/*"_s, FakeSocketReply::withStatus(500));
    m_alerts.answerWith(1);
    controller.closeButton();
    controller.alertWindowController()->alternateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !controller.window()->isVisible(); }));
    EXPECT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(endRequests().size(), 1);
    EXPECT_TRUE(controller.model()->isSessionEndAlertHidden());
    EXPECT_TRUE(m_attendees.overlayHidden);
    EXPECT_DOUBLE_EQ(m_attendees.overlayAlpha, 0.0);
    EXPECT_EQ(gatewayCalls(u"sessionStop"_s), 1);
}

// The program ends with answers the station took still held (an outage): they are kept for the next start to
// send, as when the instructor leaves, and the session is not ended on the service before them.
TEST_F(QuizzingEndSessionTest, QuittingWithTheStationsAnswersHeldKeepsThem)
{
    TWQuizzingSessionWindowController &controller = shown();
    // The station's session runs (the socket's news of the session, which the fake service does not send)
    // and holds six answers, which the gateway keeps for the service once the session is left.
    const QString session = sessionText();
    controller.sessionEvent(*VantryID::identifierFromString(session));
    m_gateway.clearCalls();
    service().clearSocketRecords();
    m_gateway.setPendingVotes(6);
    m_gateway.setKeptVotes(session, 6);
    m_gateway.setKeptBatches(session,
        uR"([{"sessionId":"%1","server":"127.0.0.1:9","batchId":"b1","votes":6,"body":"{}"}])"_s.arg(session)
            .toUtf8());
    int done = 0;
    controller.endSessionForTermination([&] { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    EXPECT_TRUE(endRequests().isEmpty()) << "ending it now would have the service refuse them";
    EXPECT_EQ(gatewayCalls(u"sessionStop"_s), 0);
    EXPECT_EQ(gatewayCalls(u"sessionLeave"_s), 1) << "the gateway keeps them";
    EXPECT_TRUE(m_kept.isWatching(session));
    EXPECT_TRUE(service().requests(u"PUT"_s, u"/vantry/v1/session/end/"_s + session).isEmpty());
    m_gateway.setKeptVotes(session, 0);
    m_gateway.setPendingVotes(0);
    controller.cleanup();
    m_controller.reset();
}

// Quitting asks first elsewhere (the dashboard); here the session is ended once, without a retry alert, and
// the program goes whatever the service answers; a session it refused is kept to be ended after all.
TEST_F(QuizzingEndSessionTest, QuittingEndsTheSessionOnceWhateverTheServiceSays)
{
    for (const int status : { 200, 500 }) {
        SCOPED_TRACE(status);
        TWQuizzingSessionWindowController &controller = shown();
        controller.sessionEvent(*VantryID::identifierFromString(userId(9)));
        m_gateway.clearCalls();
        service().clearSocketRecords();
        service().scriptSocket(u"*"_s, u"session/end/*"_s, FakeSocketReply::withStatus(status));
        int done = 0;
        controller.endSessionForTermination([&] { ++done; });
        ASSERT_TRUE(waitUntil([&] { return done == 1; }));
        const QList<RecordedSocketMessage> sent = endRequests();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().resource(), QStringList({ u"session"_s, u"end"_s, sessionText() }));
        EXPECT_TRUE(m_alerts.alerts().isEmpty());
        EXPECT_EQ(gatewayCalls(u"sessionStop"_s), 1) << "the station's session stops too";
        // A refused end leaves the session to be ended over REST (here or at the next start), not open.
        if (status == 200)
            EXPECT_FALSE(m_kept.isWatching(sessionText()));
        else
            EXPECT_TRUE(waitUntil([&] {
                return !service().requests(u"PUT"_s, u"/vantry/v1/session/end/"_s + sessionText()).isEmpty();
            })) << "the quit was told the session ended, and nothing ends it";
        settle(50ms);
        EXPECT_EQ(done, 1);
        controller.cleanup();
        m_controller.reset();
    }
}

// The program ending before the service answers the end (Quit Anyway, a signal at the bound) keeps the
// session for the next start, which ends it and says so; the quit has let go of a sign-in not to be
// remembered by then, and the kept session still names the instructor who ran it.
TEST_F(QuizzingEndSessionTest, AnEndUnansweredWhenTheProgramEndsIsKeptForItsInstructor)
{
    TWQuizzingSessionWindowController &controller = shown();
    controller.sessionEvent(*VantryID::identifierFromString(userId(9)));
    service().scriptSocket(u"*"_s, u"session/end/*"_s, FakeSocketReply::none());
    const QString instructor = KeptStationVotes::signedInUserId(m_resolver);
    ASSERT_FALSE(instructor.isEmpty());
    controller.endSessionForTermination([] {});
    ASSERT_TRUE(waitUntil([&] { return !endRequests().isEmpty(); }));
    // As the program ends: the sign-in goes (not to be remembered), then the event loop.
    EXPECT_EQ(quit_run::runAfter([this] {
        m_resolver.getCredentialStorageService()->removeLoginCredentialsFromKeychain();
        QCoreApplication::exit(0);
    }),
        0);
    ASSERT_TRUE(m_kept.isWatching(sessionText()));
    QFile file(m_dir.filePath(u"kept/"_s + sessionText() + u".keptvotes"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString error;
    const auto record = KeptStationVotes::fromBytes(file.readAll(), &error);
    ASSERT_TRUE(record.has_value()) << "the next start takes the kept session as damaged: "
                                    << error.toStdString();
    EXPECT_EQ(record->userId, instructor);
    controller.cleanup();
    m_controller.reset();
}

// The connection goes with the end request, so the service may have ended the session: it is asked, and only
// a session still running there gets its end again (ending twice changes nothing); no "trouble closing"
// either way, but for a service that will not say.
TEST_F(QuizzingEndSessionTest, AnEndLostWithTheConnectionIsLearnedAndSentAgainWhileTheSessionRuns)
{
    enum class There { Ended, Runs, WillNotSay };
    for (const There there : { There::Ended, There::Runs, There::WillNotSay }) {
        SCOPED_TRACE(int(there));
        service().clearSocketRecords();
        const qsizetype alertsBefore = m_alerts.alerts().size();
        TWQuizzingSessionWindowController &controller = shown();
        if (there == There::WillNotSay) {
            service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s, FakeReply::json(404, "{}"));
            m_alerts.answerWith(1); // No
        } else {
            service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s,
                FakeReply::json(200,
                    uR"({"session":{"id":"%1","sessionName":"Quiz 1","questionCount":10%2},"questions":[]})"_s
                        .arg(sessionText(),
                            there == There::Ended ? u",\"endDate\":1765700000000"_s : QString())
                        .toUtf8()));
        }
        service().scriptSocket(
            u"*"_s, u"session/end/*"_s, { FakeSocketReply::dropped(), FakeSocketReply::withStatus(200) });
        controller.closeButton();
        controller.alertWindowController()->alternateButton()->click();
        // The toolbar hides while the connection is back on its way: the session's end is its socket's close.
        ASSERT_TRUE(
            waitUntil([&] { return controller.socket()->state() == VantrySocketState::Closed; }, 20000ms));
        // A service that will not say leaves the choice to the instructor; a guess is never told as a
        // failure.
        QStringList told;
        for (const Alert &alert : m_alerts.alerts().mid(alertsBefore))
            told.append(alert.messageText);
        EXPECT_EQ(told,
            there == There::WillNotSay
                ? QStringList { QString::fromLatin1(kTroubleClosingQuizzingSessionMessage) }
                : QStringList());
        EXPECT_EQ(endRequests().size(), there == There::Runs ? 2 : 1);
        m_controller->cleanup();
        m_controller.reset();
    }
}

// The answers the station took for a quiz are the quiz's: those the service did not store are told as cast
// for the quiz, at End Quiz and, for those refused later, at the session's end.
TEST_F(QuizzingEndSessionTest, LostAnswersAreToldAsTheQuizs)
{
    TWQuizzingSessionWindowController &controller = shown();
    ASSERT_TRUE(startQuiz(controller));
    m_gateway.setVoteCounts(sessionText(), QString(), { 0, 0, 2, 0 });
    pressEndQuiz(controller);
    ASSERT_TRUE(waitUntil([&] { return controller.model()->isQuizComplete(); }));
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().last().messageText, u"2 clicker votes were not counted."_s);
    EXPECT_TRUE(m_alerts.alerts().last().informativeText.startsWith(u"They were cast for the quiz."_s))
        << qPrintable(m_alerts.alerts().last().informativeText);

    // Three more refused after the quiz's end (a post answered late): the session's end tells them.
    m_gateway.setVoteCounts(sessionText(), QString(), { 0, 0, 5, 0 });
    service().scriptSocket(u"*"_s, u"session/end/*"_s, FakeSocketReply::withStatus(200));
    pressEndSession(controller);
    ASSERT_TRUE(waitUntil([&] { return controller.socket()->state() == VantrySocketState::Closed; }));
    ASSERT_EQ(m_alerts.alerts().size(), 2);
    EXPECT_EQ(m_alerts.alerts().last().messageText, u"3 clicker votes were not counted."_s);
    EXPECT_TRUE(m_alerts.alerts().last().informativeText.startsWith(u"They were cast for the quiz."_s))
        << qPrintable(m_alerts.alerts().last().informativeText);
}

// End Now at End Quiz gives the quiz's held answers up: the session's end neither waits for them nor asks
// about them again.
TEST_F(QuizzingEndSessionTest, AnswersGivenUpWithEndNowAtEndQuizAreNotAskedAboutAgain)
{
    TWQuizzingSessionWindowController &controller = shown();
    ASSERT_TRUE(startQuiz(controller));
    m_gateway.setPendingVotes(3);
    m_gateway.setVoteCounts(sessionText(), QString(), { 3, 0, 0, 0 });
    const QString held = QString::fromLatin1(StationVotes::kVotesHeldMessage).arg(3);
    m_alerts.answerWith(1); // End Now
    pressEndQuiz(controller);
    ASSERT_TRUE(
        waitUntil([&] { return controller.model()->isQuizComplete(); }, StationVotes::kDeliveryWait + 10s));
    ASSERT_EQ(alertsSaying(held).size(), 1);

    service().scriptSocket(u"*"_s, u"session/end/*"_s, FakeSocketReply::withStatus(200));
    pressEndSession(controller);
    ASSERT_TRUE(waitUntil(
        [&] {
            return controller.socket()->state() == VantrySocketState::Closed || alertsSaying(held).size() > 1;
        },
        StationVotes::kDeliveryWait + 10s));
    EXPECT_EQ(alertsSaying(held).size(), 1) << "asked again about the answers given up";
    EXPECT_EQ(controller.socket()->state(), VantrySocketState::Closed);
    EXPECT_EQ(endRequests().size(), 1);
    letTheStationsAnswersGo();
}

// The question about unsaved feedback runs in a nested event loop: the session may go while it is up (the
// dashboard lets it go when the connection is lost for good), and the End Session that asked touches nothing
// of it afterwards, nor ends it.
TEST_F(QuizzingEndSessionTest, TheSessionGoingWhileTheFeedbackQuestionIsUpIsLeftAlone)
{
    TWQuizzingSessionWindowController &controller = shown();
    TWQuizzingSessionModel *model = controller.model();
    model->setSessionInfo(quizSessionInfo(3));
    service().script(u"POST"_s, u"/vantry/v1/question/feedback/*"_s, FakeReply::json(500, "{}"));
    model->updateQuestionFeedback(u"Check the sign"_s, 2);
    ASSERT_TRUE(waitUntil([&] { return !model->isSavingFeedback(); }));

    class GoingAlerts : public ScriptedAlertPresenter {
    public:
        std::function<void()> whileShown;
        int runModal(const Alert &alert) override
        {
            if (whileShown)
                std::exchange(whileShown, nullptr)();
            return ScriptedAlertPresenter::runModal(alert);
        }
    } alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    alerts.whileShown = [this] { m_controller.reset(); };
    alerts.answerWith(1); // Discard
    pressEndSession(controller);
    EXPECT_EQ(m_controller, nullptr);
    ASSERT_EQ(alerts.alerts().size(), 1);
    EXPECT_EQ(alerts.alerts().first().messageText, u"Your feedback on question 3 has not been saved."_s);
    EXPECT_TRUE(endRequests().isEmpty()) << "a session let go is not ended from its toolbar";
}

// The connection drops with the session's end and the service refuses the socket's own reopen: the end
// stands, the socket is asked to open again (behind the reconnect panel) until it does, and the end goes
// then; the session is neither given up nor left open on the service.
TEST_F(QuizzingEndSessionTest, AnEndUnderWayOutlastsARefusedReopen)
{
    TWQuizzingSessionWindowController &controller = shown();
    controller.setReconnectRetryDelay(50ms);
    service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s,
        FakeReply::json(200,
            uR"({"session":{"id":"%1","sessionName":"Quiz 1","questionCount":10},"questions":[]})"_s
                .arg(sessionText())
                .toUtf8()));
    service().scriptSocket(
        u"*"_s, u"session/end/*"_s, { FakeSocketReply::dropped(), FakeSocketReply::withStatus(200) });
    service().scriptSocketOpen({ FakeSocketOpen::refused(503), FakeSocketOpen::accept() });
    pressEndSession(controller);
    ASSERT_TRUE(waitUntil([&] { return controller.socket()->state() == VantrySocketState::Closed; }, 20s));
    EXPECT_EQ(endRequests().size(), 2);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    EXPECT_EQ(m_posts, QStringList { u"quizzingSessionStarted "_s }) << "the session was not given up";
}

// Once the instructor's End Session is under way the session ends whatever the service answers: an End Quiz
// refused meanwhile does not open the station to answers again, the quiz window takes no Start or End, and
// the close button asks nothing a second time.
TEST_F(QuizzingEndSessionTest, NothingReopensTheStationWhileTheSessionsEndIsUnderWay)
{
    TWQuizzingSessionWindowController &controller = shown();
    ASSERT_TRUE(startQuiz(controller));
    ASSERT_EQ(gatewayCalls(u"quizStart"_s), 1);
    service().scriptSocket(u"POST"_s, u"endQuiz/*"_s, FakeSocketReply::withStatus(500));
    service().scriptSocket(u"*"_s, u"session/end/*"_s, FakeSocketReply::withStatus(200));
    // Both go out before either is answered.
    pressEndQuiz(controller);
    pressEndSession(controller);
    QWidget *confirmation = controller.alertWindowController()->window();
    controller.closeButton();
    EXPECT_EQ(controller.alertWindowController()->window(), confirmation) << "asked again";

    ASSERT_TRUE(waitUntil([&] { return controller.socket()->state() == VantrySocketState::Closed; }));
    ASSERT_EQ(alertsSaying(QString::fromLatin1(kCouldNotEndQuizMessage)).size(), 1) << "the refusal came";
    EXPECT_EQ(gatewayCalls(u"quizStart"_s), 1) << "the refused End Quiz reopened the station";
    EXPECT_FALSE(controller.startQuizController()->endQuizButton()->isEnabled());
    EXPECT_EQ(endRequests().size(), 1);

    // A Start Quiz answered once the session's end is under way starts no station quiz either; and with the
    // end under way, Start takes no press.
    m_gateway.clearCalls();
    TWQuizzingSessionWindowController &next = shown();
    TWStartQuizWindowController *quiz = next.startQuizController();
    service().scriptSocket(u"POST"_s, u"startQuiz/*"_s, FakeSocketReply::withStatus(200, "{}"));
    quiz->startQuizButton()->click();
    pressEndSession(next);
    ASSERT_TRUE(waitUntil([&] { return next.socket()->state() == VantrySocketState::Closed; }));
    ASSERT_TRUE(next.model()->isQuizActive()) << "the start's answer came";
    EXPECT_EQ(gatewayCalls(u"quizStart"_s), 0)
        << "a start answered during the session's end opened the station";
    EXPECT_FALSE(quiz->endQuizButton()->isEnabled());
    quiz->endQuiz();
    EXPECT_EQ(quiz->alertWindowController(), nullptr) << "End Quiz asked during the session's end";

    service().scriptSocket(u"*"_s, u"session/end/*"_s, FakeSocketReply::none());
    TWQuizzingSessionWindowController &last = shown();
    pressEndSession(last);
    EXPECT_FALSE(last.startQuizController()->startQuizButton()->isEnabled());
    last.startQuizController()->startQuiz();
    EXPECT_FALSE(last.startQuizController()->isProgressShown()) << "started during the session's end";
}
