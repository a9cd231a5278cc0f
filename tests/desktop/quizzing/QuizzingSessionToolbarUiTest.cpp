// The live quizzing toolbar against the fake service's quizadmin socket and a recording gateway: the
// session started once, the pushed events turning into participants and progress, starting and ending the
// quiz, the socket's state table, and the base station's session stopped on every way out.
#include "CloseBox.h"
#include "EventSpy.h"
#include "FloatingWindowFocus.h"
#include "QuizzingToolbarFixture.h"

#include "live/reconnect/TWReconnectSessionWindowController.h"
#include "quizzing/model/TWQuizzingSessionModel.h"
#include "quizzing/toolbar/TWQuizzingSessionWindowController.h"
#include "quizzing/toolbar/TWStartQuizWindowController.h"
#include "widgets/TWAlertPresenter.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWFocusOnClick.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWWindowPlacement.h"

#include "doubles/FakeGatewayPort.h"
#include "doubles/RecordingWindowLevels.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"
#include "realtime/FacilitatorSessionSocket.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

TEST_F(QuizzingToolbarTest, AWholeQuizOverTheQuizadminSocket)
{
    TWQuizzingSessionWindowController &controller = open(10);
    ASSERT_FALSE(service().socketRecords().opens.isEmpty());
    EXPECT_TRUE(
        service().socketRecords().opens.first().path.startsWith(u"/vantry/v1/session/quizadmin/join/"_s))
        << service().socketRecords().opens.first().path.toStdString();
    settle(100ms);
    EXPECT_EQ(service().requests(u"GET"_s, u"/vantry/v2/session/info/"_s + sessionText()).size(), 1);

    push(u"session"_s, u"{\"id\":\"%1\"}"_s.arg(sessionText()));
    ASSERT_TRUE(waitUntil([&] { return gatewayCalls(u"sessionStart"_s) == 1; }));
    const QUrl server(m_resolver.currentServerString());
    EXPECT_TRUE(
        m_gateway.calls()
            .filter(u"sessionStart"_s)
            .first()
            .startsWith(u"sessionStart 3 %1 %2 BD %3:%4"_s.arg(sessionText(), kCourseId, server.host())
                            .arg(server.port())))
        << m_gateway.calls().join(u'|').toStdString();
    const qsizetype at = m_gateway.calls().indexOf(m_gateway.calls().filter(u"sessionStart"_s).first());
    ASSERT_GE(m_gateway.calls().size(), at + 3);
    EXPECT_EQ(m_gateway.calls().at(at + 1), u"quizzingUpdateDisplay"_s);
    EXPECT_EQ(m_gateway.calls().at(at + 2), u"setWelcomeMessage QUIZZING"_s);

    // Four students join; two answer (the last answer of a batch per student counts), one submits.
    QStringList joins;
    for (int i = 1; i <= 4; ++i)
        joins.append(u"{\"userId\":\"%1\",\"name\":\"Student %2 Jones\"}"_s.arg(userId(i)).arg(i));
    push(u"sessionJoin"_s, u"[%1]"_s.arg(joins.join(u',')));
    TWQuizzingSessionModel *model = controller.model();
    ASSERT_TRUE(waitUntil([&] { return model->allParticipantsCount() == 4; }));
    EXPECT_EQ(model->effectiveTotalQuestions(), 44);
    EXPECT_EQ(model->allParticipants().first()->name(), u"Student 1 Jones"_s) << "whole, without a roster";
    EXPECT_EQ(controller.participantsCountLabel()->text(), u"4"_s);

    push(u"answer"_s,
        uR"({"questionId":"%3","userAnswers":[{"userId":"%1","userAnswerCount":2},{"userId":"%1","userAnswerCount":5},{"userId":"%2"}]})"_s
            .arg(userId(1).toLower(), userId(2), VantryID::randomVantryID().description()));
    ASSERT_TRUE(waitUntil([&] { return model->allParticipants().first()->answerCount() == 5; }));
    EXPECT_EQ(model->allParticipants().at(1)->answerCount(), 0) << "no userAnswerCount reads as 0";
    EXPECT_EQ(model->effectiveAnsweredQuestions(), 5);

    ASSERT_EQ(
        service().pushSocketEvents({ FakeSocketEvent::push({ u"submitQuiz"_s },
                                         u"{\"userId\":\"%1\"}"_s.arg(userId(3)).toUtf8()),
            FakeSocketEvent::push({ u"submitQuiz"_s }, u"{\"userId\":\"%1\"}"_s.arg(userId(3)).toUtf8()) }),
        1);
    ASSERT_TRUE(waitUntil([&] { return model->submittedQuizzes() == 1; }));
    EXPECT_EQ(model->allParticipants().at(2)->progressInfo()->value(u"answerCount"_s).toInt64(), 10);
    EXPECT_EQ(model->effectiveAnsweredQuestions(), 5 + 11);

    // Start: the request, then the station.
    service().scriptSocket(u"POST"_s, u"startQuiz/*"_s, FakeSocketReply::withStatus(200, "{}"));
    service().scriptSocket(u"POST"_s, u"endQuiz/*"_s, FakeSocketReply::withStatus(200, "{}"));
    controller.quizzingToggle();
    TWStartQuizWindowController *startWindow = controller.startQuizController();
    ASSERT_TRUE(startWindow->window()->isVisible());
    startWindow->startQuizButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model->isQuizActive(); }));
    ASSERT_EQ(messages(u"startQuiz"_s).size(), 1);
    EXPECT_EQ(messages(u"startQuiz"_s).first().resource(), QStringList({ u"startQuiz"_s, sessionText() }));
    EXPECT_EQ(messages(u"startQuiz"_s).first().method(), u"POST"_s);
    ASSERT_EQ(gatewayCalls(u"quizStart"_s), 1);
    EXPECT_TRUE(m_gateway.calls().filter(u"quizStart"_s).first().endsWith(u" 10"_s))
        << m_gateway.calls().join(u'|').toStdString();

    // End: the confirmation counts those who have not submitted; the station stops taking answers, the
    // request goes once nothing the station took is pending, and the station writes its closing line.
    startWindow->endQuizButton()->click();
    ASSERT_NE(startWindow->alertWindowController(), nullptr);
    EXPECT_EQ(model->windowLevel(), kNormalWindowLevel);
    EXPECT_EQ(startWindow->alertWindowController()->model()->messageString(),
        u"Quizzes cannot be restarted. There are 3 students who have not yet submitted a quiz."_s);
    startWindow->alertWindowController()->alternateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model->isQuizComplete(); }));
    EXPECT_EQ(messages(u"endQuiz"_s).size(), 1);
    EXPECT_EQ(gatewayCalls(u"quizStop"_s), 2);
    EXPECT_EQ(model->windowLevel(), kStatusWindowLevel);
    EXPECT_FALSE(model->isQuizActive());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

// The roster holds the given and family names apart, which a join's one string cannot tell: the participants
// and the attendees window's rows show them whole; a student without a name shows as the roster shows one.
TEST_F(QuizzingToolbarTest, ParticipantsShowTheRostersGivenAndFamilyNames)
{
    const QString namelessId = userId(2);
    service().script(u"GET"_s, u"/vantry/v4/roster/course/*"_s,
        FakeReply::json(200,
            uR"({"rosterEntries":[{"id":"%1","firstName":"Mary Ann","lastName":"Smith"},
                {"id":"%2","firstName":"","lastName":""}]})"_s.arg(userId(1), namelessId)
                .toUtf8()));
    TWQuizzingSessionWindowController &controller = open(3);
    TWQuizzingSessionModel *model = controller.model();
    // Whatever the order of the roster's reply and the joins, the names end as the roster has them.
    push(u"sessionJoin"_s,
        uR"([{"userId":"%1","name":"Mary Ann Smith"},{"userId":"%2","name":" "},{"userId":"%3","name":"Tom & Jerry Amp"}])"_s
            .arg(userId(1), namelessId, userId(3)));
    ASSERT_TRUE(waitUntil([&] { return model->allParticipantsCount() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return model->allParticipants().first()->lastName() == u"Smith"_s; }));
    const QStringList expected { u"Smith, Mary Ann"_s, u"-- Not Registered --"_s, u"Tom & Jerry Amp"_s };
    const JsonListPtr rows = model->attendeesSession()->allParticipantsDictionaries();
    ASSERT_EQ(rows->size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(model->allParticipants().at(i)->name(), expected.at(i));
        EXPECT_EQ(
            model->allParticipants().at(i)->progressInfo()->value(u"name"_s).toString(), expected.at(i));
        EXPECT_EQ(rows->at(i).toDictionary()->value(u"name"_s).toString(), expected.at(i));
    }
}

TEST_F(QuizzingToolbarTest, AFailedStartTouchesNoStationAndSaysSo)
{
    TWQuizzingSessionWindowController &controller = open();
    service().scriptSocket(u"POST"_s, u"startQuiz/*"_s, FakeSocketReply::withStatus(500));
    controller.startQuizController()->startQuizButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !m_alerts.alerts().isEmpty(); }));
    EXPECT_EQ(m_alerts.alerts().first().messageText, QString::fromLatin1(kCouldNotStartQuizMessage));
    EXPECT_TRUE(controller.model()->isStartQuizButtonEnabled());
    EXPECT_FALSE(controller.model()->isQuizActive());
    EXPECT_EQ(gatewayCalls(u"quiz"_s), 0);
}

TEST_F(QuizzingToolbarTest, JoinsAndLeavesBeforeAndAfterTheStart)
{
    TWQuizzingSessionWindowController &controller = start();
    TWQuizzingSessionModel *model = controller.model();
    const VantryID ada = *VantryID::identifierFromString(userId(1));
    const auto join = [&] { joinAs(controller, ada, u"Ada"_s); };
    join();
    controller.sessionLeaveEvent({ ada });
    join();
    EXPECT_EQ(model->allParticipants().size(), 1);
    EXPECT_EQ(model->allParticipants().first()->name(), u"Ada"_s);
    EXPECT_TRUE(model->allParticipants().first()->lastName().isEmpty());

    const TWQuizzingSessionAttendeeAdapterPtr first = model->allParticipants().first();
    first->setAnswerCount(3);
    model->setIsQuizActive(true);
    controller.sessionLeaveEvent({ ada });
    join();
    ASSERT_EQ(model->allParticipants().size(), 1);
    EXPECT_EQ(model->allParticipants().first(), first) << "the first record and its progress are kept";

    model->setIsQuizActive(false);
    model->setIsQuizComplete(true);
    const qint64 count = model->currentParticipantCount();
    controller.sessionLeaveEvent({ ada });
    EXPECT_EQ(model->currentParticipantCount(), count);
    EXPECT_EQ(model->currentParticipants().size(), count - 1);
}

// The base station's session stops on every way out of the session, and the reconnect panel never outlives
// it.
TEST_F(QuizzingToolbarTest, StationSessionStopsOnEveryWayOut)
{
    struct Case {
        const char *name;
        std::function<void(TWQuizzingSessionWindowController &)> leave;
    };
    const QList<Case> cases = {
        { "closed",
            [](TWQuizzingSessionWindowController &c) {
                c.socketDidChangeState(VantrySocketState::Closed, VantrySocketState::Open);
            } },
        { "lost",
            [](TWQuizzingSessionWindowController &c) {
                c.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
                c.socketDidChangeState(VantrySocketState::Error, VantrySocketState::Reconnecting);
            } },
        { "reconnect cancelled",
            [](TWQuizzingSessionWindowController &c) {
                c.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
                ASSERT_NE(c.reconnectingWindow(), nullptr);
                c.reconnectingWindow()->cancel();
                settle(50ms);
            } },
        { "clean-up after an error",
            [](TWQuizzingSessionWindowController &c) {
                c.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
                c.cleanup();
            } },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        m_gateway.clearCalls();
        m_posts.clear();
        TWQuizzingSessionWindowController &controller = start();
        controller.sessionEvent(*VantryID::identifierFromString(userId(9)));
        test.leave(controller);
        // A leave ends the station's session keeping its answers, whatever the station's plug state.
        const auto stops = [&] { return gatewayCalls(u"sessionStop"_s) + gatewayCalls(u"sessionLeave"_s); };
        EXPECT_EQ(stops(), 1) << m_gateway.calls().join(u'|').toStdString();
        EXPECT_EQ(controller.reconnectingWindow(), nullptr) << "the panel closes with the session";
        controller.cleanup();
        EXPECT_EQ(stops(), 1) << "stopped once";
        m_controller.reset();
    }
}

// Leaving during an outage with the station's answers held: the instructor is asked; Leave Anyway stops the
// quiz on the station and ends its session keeping the answers for the service (no plain stop, which would
// lose them); the session is ended on the service after them.
TEST_F(QuizzingToolbarTest, LeavingDuringAnOutageKeepsTheStationsAnswersForTheService)
{
    m_gateway.setIsMoviraGatewayConnected(true);
    m_gateway.setPendingVotes(5);
    service().script(u"PUT"_s, u"/vantry/v1/session/end/*"_s, FakeReply::json(200, "{}"));
    TWQuizzingSessionWindowController &controller = start();
    controller.sessionEvent(*VantryID::identifierFromString(userId(9)));
    const QString session = sessionText();
    m_gateway.clearCalls();
    controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
    ASSERT_NE(controller.reconnectingWindow(), nullptr);
    m_alerts.answerWith(1); // Leave Anyway
    controller.reconnectingWindow()->cancelButton()->click();
    ASSERT_FALSE(m_alerts.alerts().isEmpty());
    EXPECT_EQ(m_alerts.alerts().last().messageText, u"5 clicker votes are still waiting for the service."_s);
    ASSERT_TRUE(waitUntil([&] { return !m_posts.isEmpty(); }));
    const QStringList calls = m_gateway.calls();
    const qsizetype stopped = calls.indexOf(u"quizStop"_s);
    EXPECT_GE(stopped, 0) << calls.join(u'|').toStdString();
    EXPECT_GT(calls.indexOf(u"sessionLeave"_s), stopped) << calls.join(u'|').toStdString();
    EXPECT_FALSE(calls.contains(u"sessionStop"_s)) << calls.join(u'|').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !m_kept.isWatching(session); }));
    EXPECT_EQ(service().requests(u"PUT"_s, u"/vantry/v1/session/end/"_s + session).size(), 1);
    m_gateway.setIsMoviraGatewayConnected(false);
}

// "End Your Session?" of a quiz, dismissed by Escape or its close box, answers Don't End and gives the keys
// back to the toolbar that asked it.
TEST_F(QuizzingToolbarTest, EndYourSessionDismissedByKeysAnswersDontEndAndTheToolbarHasTheKeys)
{
    TWQuizzingSessionWindowController &controller = open();
    QWidget *toolbar = controller.window();
    toolbar->show();
    for (const bool closeBox : { false, true }) {
        SCOPED_TRACE(closeBox ? "its close box" : "Escape");
        TWFocusOnClick::takeFocus(toolbar);
        ASSERT_TRUE(QTest::qWaitForWindowActive(toolbar));
        controller.closeButton();
        ASSERT_NE(controller.alertWindowController(), nullptr);
        QWidget *question = controller.alertWindowController()->window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(question));
        if (closeBox)
            pressCloseBox(question);
        else
            QTest::keyClick(
                question->focusWidget() != nullptr ? question->focusWidget() : question, Qt::Key_Escape);
        EXPECT_FALSE(question->isVisible());
        EXPECT_TRUE(controller.model()->isSessionEndAlertHidden()) << "Don't End brings the session back";
        EXPECT_TRUE(QTest::qWaitForWindowActive(toolbar)) << "the keys are left nowhere";
    }
}

// The service answers while the question about the held answers is up (the application's own alert window):
// the question closes by itself, as keeping waiting; nothing is left, kept or stopped, and the panel goes
// once the question has returned.
TEST_F(QuizzingToolbarTest, TheSessionComingBackWhileTheLeaveQuestionIsUpClosesItAndLeavesNothing)
{
    m_gateway.setIsMoviraGatewayConnected(true);
    m_gateway.setPendingVotes(5);
    TWQuizzingSessionWindowController &controller = open();
    controller.sessionEvent(*VantryID::identifierFromString(userId(9)));
    const QString session = sessionText();
    m_gateway.clearCalls();
    m_posts.clear();
    controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
    const QPointer<TWReconnectSessionWindowController> panel = controller.reconnectingWindow();
    ASSERT_NE(panel, nullptr);
    TWAlertPresenter presenter;
    ScopedCurrent<AlertPresenter> realAlerts(&presenter);
    bool closedByItself = false;
    presenter.setShownHandler([&](QDialog *alert) {
        const QPointer<QDialog> window(alert);
        controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Reconnecting);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closedByItself = !window || !window->isVisible();
        // The instructor's press on Leave Anyway, had the window stayed.
        if (window && window->isVisible())
            window->findChild<QPushButton *>(u"alternateButton"_s)->click();
    });
    panel->cancelButton()->click();
    EXPECT_TRUE(closedByItself) << "the question outlived the outage it asked about";
    EXPECT_EQ(controller.reconnectingWindow(), nullptr);
    EXPECT_FALSE(controller.getReconnectFailed());
    EXPECT_FALSE(controller.getIsReconnecting());
    settle(50ms);
    EXPECT_TRUE(m_posts.isEmpty()) << m_posts.join(u'|').toStdString();
    const QStringList calls = m_gateway.calls();
    EXPECT_FALSE(calls.contains(u"sessionLeave"_s) || calls.contains(u"quizStop"_s)
        || calls.contains(u"sessionStop"_s))
        << calls.join(u'|').toStdString();
    EXPECT_FALSE(m_kept.isWatching(session));
    EXPECT_TRUE(waitUntil([&] { return panel.isNull(); }));
    m_gateway.setPendingVotes(0);
    m_gateway.setIsMoviraGatewayConnected(false);
}

// The patience spent ends the session as Leave Anyway does: the answers the station took go on to the
// service, and the session ends there after them; the dashboard hears of a lost connection.
TEST_F(QuizzingToolbarTest, APatienceSpentKeepsTheStationsAnswersForTheService)
{
    m_gateway.setIsMoviraGatewayConnected(true);
    m_gateway.setPendingVotes(5);
    service().script(u"PUT"_s, u"/vantry/v1/session/end/*"_s, FakeReply::json(200, "{}"));
    TWQuizzingSessionWindowController &controller = open();
    controller.sessionEvent(*VantryID::identifierFromString(userId(9)));
    const QString session = sessionText();
    controller.setReconnectPatience(0ms);
    m_gateway.clearCalls();
    m_posts.clear();
    controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
    controller.socketDidChangeState(VantrySocketState::Error, VantrySocketState::Reconnecting);
    EXPECT_EQ(m_posts, QStringList { u"quizzingSessionError Lost socket connection"_s });
    const QStringList calls = m_gateway.calls();
    const qsizetype stopped = calls.indexOf(u"quizStop"_s);
    EXPECT_GE(stopped, 0) << calls.join(u'|').toStdString();
    EXPECT_GT(calls.indexOf(u"sessionLeave"_s), stopped) << calls.join(u'|').toStdString();
    EXPECT_FALSE(calls.contains(u"sessionStop"_s)) << calls.join(u'|').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !m_kept.isWatching(session); }));
    EXPECT_EQ(service().requests(u"PUT"_s, u"/vantry/v1/session/end/"_s + session).size(), 1);
    m_gateway.setPendingVotes(0);
    m_gateway.setIsMoviraGatewayConnected(false);
}

// A running quiz rides out an outage as a polling session does: while the panel shows and the patience lasts,
// a socket that fails to open again is asked once more; the quiz, the station's session and the windows stay.
// Only a patience spent ends the session, with the news of a lost connection (not of a session not created).
TEST_F(QuizzingToolbarTest, ARunningQuizRidesOutAnOutage)
{
    TWQuizzingSessionWindowController &controller = open();
    controller.sessionEvent(*VantryID::identifierFromString(userId(9)));
    controller.setReconnectRetryDelay(50ms);
    TWQuizzingSessionModel *model = controller.model();
    controller.quizzingToggle();
    m_posts.clear();

    controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
    for (int attempt = 0; attempt < 3; ++attempt) {
        controller.socketDidChangeState(VantrySocketState::Error, VantrySocketState::Reconnecting);
        settle(100ms);
        controller.socketDidChangeState(VantrySocketState::Connecting, VantrySocketState::Error);
    }
    EXPECT_TRUE(m_posts.isEmpty()) << m_posts.join(u'|').toStdString();
    EXPECT_EQ(gatewayCalls(u"sessionStop"_s), 0) << "the station keeps taking answers";
    EXPECT_EQ(gatewayCalls(u"quizStop"_s), 0);
    ASSERT_NE(controller.reconnectingWindow(), nullptr);
    EXPECT_EQ(controller.model(), model);
    EXPECT_EQ(model->windowsHiddenDuringReconnect(), QStringList { u"startQuiz"_s });

    controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Connecting);
    EXPECT_EQ(controller.reconnectingWindow(), nullptr);
    EXPECT_TRUE(model->isStartQuizWindowVisible()) << "the windows come back as they were";
    EXPECT_FALSE(model->isReconnecting());

    controller.setReconnectPatience(0ms);
    controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
    controller.socketDidChangeState(VantrySocketState::Error, VantrySocketState::Reconnecting);
    EXPECT_EQ(m_posts, QStringList { u"quizzingSessionError Lost socket connection"_s });
    // Given up, the session is left: the station's session ends keeping its answers.
    EXPECT_EQ(gatewayCalls(u"sessionStop"_s) + gatewayCalls(u"sessionLeave"_s), 1);
    EXPECT_EQ(controller.reconnectingWindow(), nullptr);
}

// Joins, answers and submissions pushed while the socket was closed never arrive: after every reconnect the
// quiz takes its participants, their progress and the answer counts from what the service holds, each
// participant once, and the question on show stays.
TEST_F(QuizzingToolbarTest, AReconnectLoadsTheParticipantsAndAnswersTheServiceHolds)
{
    const QString first = VantryID::randomVantryID().description();
    const QString second = VantryID::randomVantryID().description();
    const auto sessionInfo = [&](const QString &participants, const QString &firstBuckets,
                                 const QString &secondBuckets) {
        return FakeReply::json(200,
            uR"({"session":{"sessionName":"Quiz 1","questionCount":2},"participants":[%1],"questions":[)"
            uR"({"id":"%2","questionType":1,"questionNumber":1,"questionAnswerBuckets":{%3}},)"
            uR"({"id":"%4","questionType":1,"questionNumber":2,"questionAnswerBuckets":{%5}}]})"_s
                .arg(participants, first, firstBuckets, second, secondBuckets)
                .toUtf8());
    };
    service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s, sessionInfo(QString(), QString(), QString()));
    TWQuizzingSessionWindowController &controller = open(2);
    TWQuizzingSessionModel *model = controller.model();
    push(u"sessionJoin"_s, uR"([{"userId":"%1","name":"Ada Lovelace"}])"_s.arg(userId(1)));
    ASSERT_TRUE(waitUntil([&] { return model->allParticipantsCount() == 1; }));
    model->setCurrentQuestionIndex(1);

    service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s,
        sessionInfo(uR"({"userId":"%1","name":"Ada Lovelace","connected":true,"questionsAnswered":2,)"
                    uR"("assessmentSubmitted":true},)"
                    uR"({"userId":"%2","name":"Bob van der Berg","connected":true,"questionsAnswered":1},)"
                    uR"({"userId":"%3","name":"Gone","connected":false})"_s.arg(
                        userId(1).toLower(), userId(2), userId(3)),
            uR"("a":{"bucketLabel":"a","countValue":3})"_s, uR"("b":{"bucketLabel":"b","countValue":2})"_s));
    ASSERT_GE(service().dropSocketConnections(), 1);
    ASSERT_TRUE(
        waitUntil([&] { return model->allParticipantsCount() == 2 && model->submittedQuizzes() == 1; }));
    EXPECT_EQ(model->currentParticipantCount(), 2);
    EXPECT_EQ(model->allParticipants().at(1)->name(), u"Bob van der Berg"_s);
    EXPECT_EQ(model->allParticipants().at(1)->answerCount(), 1);
    EXPECT_TRUE(model->allParticipants().at(0)->isQuizSubmitted());
    EXPECT_EQ(model->answers().value(first)->answers()->value(u"a"_s).toInt64(), 3);
    EXPECT_EQ(model->answers().value(second)->answers()->value(u"b"_s).toInt64(), 2);
    EXPECT_EQ(model->currentQuestionIndex(), 1);
    ASSERT_NE(model->selectedQuestion(), nullptr);
    EXPECT_EQ(model->selectedQuestion()->identifier()->description(), second);
    EXPECT_EQ(m_posts, QStringList { u"quizzingSessionStarted "_s }) << "the quiz is not started again";

    // Every reconnect, not only the first: no one is listed or counted twice.
    ASSERT_GE(service().dropSocketConnections(), 1);
    ASSERT_TRUE(waitUntil([&] {
        return service().requests(u"GET"_s, u"/vantry/v2/session/info/"_s + sessionText()).size() == 3;
    }));
    ASSERT_TRUE(waitUntil([&] { return model->networkRequestCount() == 0; }));
    EXPECT_EQ(model->allParticipantsCount(), 2);
    EXPECT_EQ(model->currentParticipantCount(), 2);
    EXPECT_EQ(model->submittedQuizzes(), 1);
}

// The service's answer to the reload after a reconnect may be older than an answer pushed while it ran: the
// counts shown never go back below what the newer push said (each participant's progress, each bucket).
TEST_F(QuizzingToolbarTest, AReloadOlderThanAPushLowersNoCount)
{
    const QString first = VantryID::randomVantryID().description();
    const auto sessionInfo = [&](int answered, int bucket) {
        return FakeReply::json(200,
            uR"({"session":{"sessionName":"Quiz 1","questionCount":2},"participants":[)"
            uR"({"userId":"%1","name":"Ada Lovelace","connected":true,"questionsAnswered":%2}],"questions":[)"
            uR"({"id":"%3","questionType":1,"questionNumber":1,"questionAnswerBuckets":{)"
            uR"("a":{"bucketLabel":"a","countValue":%4}}}]})"_s.arg(userId(1))
                .arg(answered)
                .arg(first)
                .arg(bucket)
                .toUtf8());
    };
    service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s, sessionInfo(0, 0));
    TWQuizzingSessionWindowController &controller = open(2);
    TWQuizzingSessionModel *model = controller.model();
    push(u"sessionJoin"_s, uR"([{"userId":"%1","name":"Ada Lovelace"}])"_s.arg(userId(1)));
    ASSERT_TRUE(waitUntil([&] { return model->allParticipantsCount() == 1; }));
    const auto loads
        = [&] { return service().requests(u"GET"_s, u"/vantry/v2/session/info/"_s + sessionText()).size(); };
    const qsizetype loadsBefore = loads();

    // The reload's answer (one answer, one vote) is taken before the push (two, three) and arrives after it.
    service().script(
        u"GET"_s, u"/vantry/v2/session/info/*"_s, sessionInfo(1, 1).after(std::chrono::milliseconds(1500)));
    ASSERT_GE(service().dropSocketConnections(), 1);
    ASSERT_TRUE(waitUntil([&] { return loads() == loadsBefore + 1; }));
    push(u"answer"_s,
        uR"({"questionId":"%2","userAnswers":[{"userId":"%1","userAnswerCount":2}],)"
        uR"("questionAnswerBuckets":{"a":{"bucketLabel":"a","countValue":3}}})"_s.arg(userId(1), first));
    ASSERT_TRUE(waitUntil([&] { return model->allParticipants().first()->answerCount() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return model->networkRequestCount() == 0; }));
    EXPECT_EQ(model->allParticipants().first()->answerCount(), 2);
    EXPECT_EQ(model->answers().value(first)->answers()->value(u"a"_s).toInt64(), 3);
}

TEST_F(QuizzingToolbarTest, ASessionThatNeverLoadsStopsTheStation)
{
    service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s, FakeReply::json(500, "{}"));
    TWQuizzingSessionWindowController &controller = start();
    controller.sessionEvent(VantryID::randomVantryID());
    controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Connecting);
    ASSERT_TRUE(waitUntil([&] { return !m_posts.isEmpty(); }));
    EXPECT_EQ(m_posts.first(), u"quizzingSessionError getSessionInfoError"_s);
    EXPECT_EQ(gatewayCalls(u"sessionStop"_s), 1);
}

TEST_F(QuizzingToolbarTest, SocketStateTable)
{
    TWQuizzingSessionWindowController &controller = start();
    controller.socketDidChangeState(VantrySocketState::Closed, VantrySocketState::NotStarted);
    EXPECT_EQ(m_posts, QStringList { u"quizzingSessionError Could not establish connection"_s });
    EXPECT_EQ(gatewayCalls(u"sessionStop"_s), 0) << "a session that never started stops nothing";

    // A reconnect hides exactly the windows shown and brings back exactly those, at the status level.
    controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Connecting);
    ASSERT_TRUE(waitUntil([&] { return m_posts.size() == 2; }));
    m_posts.clear();
    TWQuizzingSessionModel *model = controller.model();
    controller.updateAttendeesWindowController(&m_attendees);
    controller.quizzingToggle();
    controller.participantsToggle();
    model->setWindowLevel(kNormalWindowLevel);
    controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
    EXPECT_TRUE(model->isReconnecting());
    EXPECT_EQ(model->windowsHiddenDuringReconnect(), QStringList({ u"startQuiz"_s, u"participants"_s }));
    EXPECT_FALSE(model->isStartQuizWindowVisible());
    EXPECT_FALSE(m_attendees.visibleNow);
    ASSERT_NE(controller.reconnectingWindow(), nullptr);
    controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Reconnecting);
    EXPECT_FALSE(model->isReconnecting());
    EXPECT_EQ(controller.reconnectingWindow(), nullptr);
    EXPECT_TRUE(model->isStartQuizWindowVisible());
    EXPECT_FALSE(model->isAnswersAndResultsWindowVisible());
    EXPECT_TRUE(m_attendees.visibleNow);
    EXPECT_EQ(model->windowLevel(), kStatusWindowLevel);
    ASSERT_TRUE(waitUntil([&] {
        return service().requests(u"GET"_s, u"/vantry/v2/session/info/"_s + sessionText()).size() == 2;
    })) << "a reconnect loads the session again";
    ASSERT_TRUE(waitUntil([&] { return model->networkRequestCount() == 0; }));
    EXPECT_EQ(m_posts, QStringList()) << "and starts nothing again";

    controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
    service().script(u"PUT"_s, u"/vantry/v1/session/end/*"_s, FakeReply::json(200, "{}"));
    controller.reconnectingWindow()->cancel();
    ASSERT_TRUE(waitUntil([&] { return !m_posts.isEmpty(); }));
    EXPECT_EQ(m_posts, QStringList { u"quizzingSessionReconnectDidFail "_s });
    EXPECT_TRUE(controller.getReconnectFailed());
    EXPECT_FALSE(controller.getIsReconnecting());
    // The session left behind is ended on the service once it answers.
    EXPECT_TRUE(waitUntil([&] { return !m_kept.isWatching(sessionText()); }));
    EXPECT_EQ(service().requests(u"PUT"_s, u"/vantry/v1/session/end/"_s + sessionText()).size(), 1);
}

// The settings button opens the course settings window the toolbar was handed, on the session's course,
// above the session's windows, which may be covered meanwhile; a saved edit becomes the session's course,
// and the close puts the windows back at the status level without touching the course.
TEST_F(QuizzingToolbarTest, CourseSettingsOpenOnTheSessionsCourseAndAnEditReplacesIt)
{
    struct EditingWindow : SessionCourseSettingsWindow {
        QWidget *window() const override { return widget; }
        void setCourseWasEditedHandler(std::function<void(const JsonDictPtr &)> handler) override
        {
            *edited = std::move(handler);
        }
        QPointer<QWidget> widget = new QWidget;
        std::function<void(const JsonDictPtr &)> *edited = nullptr;
        ~EditingWindow() override { delete widget.data(); }
    };
    std::function<void(const JsonDictPtr &)> edited;
    JsonDictPtr openedWith;
    int opened = 0;
    TWQuizzingSessionWindowController &controller = open();
    controller.setCourseSettingsWindowFactory([&](const JsonDictPtr &course) {
        ++opened;
        openedWith = course;
        auto window = std::make_unique<EditingWindow>();
        window->edited = &edited;
        return window;
    });
    const JsonDictPtr before = controller.model()->courseDictionary();

    controller.settingsToggle();
    controller.settingsToggle();
    EXPECT_EQ(opened, 1) << "one window at a time";
    EXPECT_EQ(openedWith, before);
    QWidget *window = controller.courseSettingsWindow()->window();
    EXPECT_TRUE(window->isModal());
    EXPECT_EQ(m_levels.windowLevel(window), kStatusWindowLevel);
    EXPECT_EQ(controller.model()->windowLevel(), kNormalWindowLevel);
    EXPECT_EQ(m_levels.windowLevel(controller.window()), kNormalWindowLevel);
    EXPECT_TRUE(controller.model()->isSettingsWindowVisible());

    const JsonDictPtr saved = JsonDict::create({ { u"id"_s, kCourseId }, { u"name"_s, u"Optics"_s } });
    ASSERT_TRUE(edited);
    edited(saved);
    EXPECT_EQ(controller.model()->courseDictionary(), saved);

    window->close();
    EXPECT_EQ(controller.courseSettingsWindow(), nullptr);
    EXPECT_FALSE(controller.model()->isSettingsWindowVisible());
    EXPECT_EQ(controller.model()->windowLevel(), kStatusWindowLevel);
    EXPECT_EQ(m_levels.windowLevel(controller.window()), kStatusWindowLevel);
}

TEST_F(QuizzingToolbarTest, CourseSettingsDoNotOpenWhileTheQuizRunsOrOnceItIsOver)
{
    struct PlainWindow : SessionCourseSettingsWindow {
        QWidget *window() const override { return widget.get(); }
        void setCourseWasEditedHandler(std::function<void(const JsonDictPtr &)>) override { }
        std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    };
    int opened = 0;
    TWQuizzingSessionWindowController &controller = open();
    controller.setCourseSettingsWindowFactory([&](const JsonDictPtr &) {
        ++opened;
        return std::make_unique<PlainWindow>();
    });
    TWQuizzingSessionModel *model = controller.model();
    controller.window()->show();
    const auto click = [&] {
        for (const char *name : { "expandedSettingsButton", "collapsedSettingsButton" })
            if (auto *button = controller.window()->findChild<TWToolbarButtons *>(QString::fromLatin1(name)))
                QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        return opened;
    };
    model->setIsQuizActive(true);
    EXPECT_EQ(click(), 0) << "running";
    model->setIsQuizActive(false);
    model->setIsQuizComplete(true);
    EXPECT_EQ(click(), 0) << "complete";
}

TEST_F(QuizzingToolbarTest, AStudentWhoJoinsTwiceIsOneParticipantAndGoneAfterOneLeave)
{
    TWQuizzingSessionWindowController &controller = start();
    TWQuizzingSessionModel *model = controller.model();
    const VantryID ada = *VantryID::identifierFromString(userId(1));
    joinAs(controller, ada, u"Ada Lovelace"_s);
    joinAs(controller, ada, u"Ada Lovelace"_s);
    EXPECT_EQ(model->currentParticipants().size(), 1);
    EXPECT_EQ(model->currentParticipantCount(), 1);
    EXPECT_EQ(model->allParticipants().size(), 1);
    controller.sessionLeaveEvent({ ada });
    EXPECT_TRUE(model->currentParticipants().isEmpty());
    EXPECT_EQ(model->currentParticipantCount(), 0);
}

TEST(QuizzingToolbarTexts, ConfirmationMessages)
{
    const QString base = QString::fromLatin1(kQuizzesCannotBeRestartedMessage);
    struct Case {
        qint64 participants, submitted;
        QString expected;
    };
    const QList<Case> cases = {
        { 7, 5, base + u" There are 2 students who have not yet submitted a quiz."_s },
        { 5, 4, base + u" There is 1 student who has not yet submitted a quiz."_s },
        { 7, 7, base + u" All students have submitted their work."_s },
        { 3, 4, base + u" All students have submitted their work."_s },
        { 0, 0, base },
    };
    for (const Case &test : cases)
        EXPECT_EQ(TWStartQuizWindowController::confirmationMessage(base, test.participants, test.submitted),
            test.expected);
}

TEST(QuizzingToolbarTexts, ServersAndFrames)
{
    EXPECT_EQ(TWQuizzingSessionWindowController::gatewayServerText(u"https://h:443/"_s), u"h:443"_s);
    EXPECT_EQ(TWQuizzingSessionWindowController::gatewayServerText(u"http://127.0.0.1:8080/api/"_s),
        u"127.0.0.1:8080"_s);
    const QRect frame
        = TWQuizzingSessionWindowController::frameKeepingTopRight(QRect(100, 50, 300, 48), QSize(48, 260));
    EXPECT_EQ(frame.topRight(), QRect(100, 50, 300, 48).topRight());
    EXPECT_EQ(frame.size(), QSize(48, 260));
}

// Everything opens centred on the screen at first: the answers and results, once open, would hide the toolbar
// and the quiz window (its End Quiz), and the quiz window the toolbar's middle buttons.
TEST_F(QuizzingToolbarTest, TheToolbarAndTheQuizWindowStayInSightOfTheAnswers)
{
    TWQuizzingSessionWindowController &controller = open(3);
    QWidget *toolbar = controller.window();
    ASSERT_TRUE(toolbar);
    // Where the program's default placement puts it: in the middle of the screen.
    TWWindowPlacement::centerOnOpener(toolbar, nullptr);
    controller.updateIsQuizzingSessionWindowVisible(true);
    controller.updateWindowFrameOrigins();
    QWidget *quiz = controller.startQuizController()->window();
    QWidget *answers = controller.answersAndResultsController()->window();
    ASSERT_TRUE(toolbar && quiz && answers);

    controller.quizzingToggle();
    ASSERT_TRUE(quiz->isVisible());
    EXPECT_FALSE(quiz->frameGeometry().intersects(toolbar->frameGeometry()));

    const QRect answersOpenedAt = answers->frameGeometry();
    controller.answerAndResultsToggle();
    ASSERT_TRUE(answers->isVisible());
    const QRect screen = toolbar->screen()->availableGeometry();
    for (QWidget *window : { toolbar, quiz }) {
        EXPECT_FALSE(window->frameGeometry().intersects(answers->frameGeometry()))
            << window->objectName().toStdString();
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << window->objectName().toStdString();
    }
    EXPECT_FALSE(quiz->frameGeometry().intersects(toolbar->frameGeometry()));
    EXPECT_EQ(answers->frameGeometry(), answersOpenedAt) << "the window the instructor opened stays put";
}

// The window manager stacks a window it maps above the others of its layer: the toolbar raises itself once
// the quiz window or the answers are on the screen, not only when asking for them.
TEST_F(QuizzingToolbarTest, TheToolbarRaisesItselfOnceTheWindowsItOpensAreOnTheScreen)
{
    TWQuizzingSessionWindowController &controller = open(3);
    QWidget *toolbar = controller.window();
    ASSERT_TRUE(toolbar);
    controller.updateIsQuizzingSessionWindowVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toolbar));
    int raises = 0;
    EventSpy spy(toolbar, QEvent::ZOrderChange, [&raises] { ++raises; });
    controller.quizzingToggle();
    QWidget *quiz = controller.startQuizController()->window();
    ASSERT_TRUE(quiz->isVisible());
    ASSERT_FALSE(quiz->windowHandle()->isExposed());
    raises = 0;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(quiz));
    EXPECT_GE(raises, 1) << "the toolbar above the quiz window";

    controller.answerAndResultsToggle();
    QWidget *answers = controller.answersAndResultsController()->window();
    ASSERT_TRUE(answers->isVisible());
    raises = 0;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(answers));
    EXPECT_GE(raises, 1) << "the toolbar above the answers";
}

TEST_F(QuizzingToolbarTest, TheToolbarTakesTheFocusOnlyWhenClicked)
{
    CountedApplicationMenu menu;
    TWQuizzingSessionWindowController &controller = open();
    QWidget *panel = controller.window();
    // The toolbar's left edge, before its first button.
    expectFocusOnlyWhenClicked(panel, QPoint(2, panel->height() / 2), menu);
}

// Start Quiz and End Quiz lost with the connection are sent again until answered (the same request twice
// changes nothing), and nothing is told as failed meanwhile. After a lost End Quiz the instructor's end
// stands: a refusal then is told, but the station takes no answers again by itself; End Quiz again ends the
// quiz.
TEST_F(QuizzingToolbarTest, AStartOrEndLostWithTheConnectionGoesAgainAndALostEndNeverReopensTheStation)
{
    TWQuizzingSessionWindowController &controller = open();
    TWQuizzingSessionModel *model = controller.model();
    TWStartQuizWindowController *startWindow = controller.startQuizController();
    service().scriptSocket(
        u"POST"_s, u"startQuiz/*"_s, { FakeSocketReply::dropped(), FakeSocketReply::withStatus(200, "{}") });
    startWindow->startQuizButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model->isQuizActive(); }, 20000ms));
    EXPECT_EQ(messages(u"startQuiz"_s).size(), 2);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    EXPECT_EQ(gatewayCalls(u"quizStart"_s), 1);

    service().scriptSocket(u"POST"_s, u"endQuiz/*"_s,
        { FakeSocketReply::dropped(), FakeSocketReply::withStatus(500), FakeSocketReply::withStatus(500),
            FakeSocketReply::withStatus(200, "{}") });
    startWindow->endQuizButton()->click();
    ASSERT_NE(startWindow->alertWindowController(), nullptr);
    startWindow->alertWindowController()->alternateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !m_alerts.alerts().isEmpty(); }, 20000ms));
    EXPECT_EQ(m_alerts.alerts().first().messageText, QString::fromLatin1(kCouldNotEndQuizMessage));
    EXPECT_EQ(messages(u"endQuiz"_s).size(), 2);
    EXPECT_EQ(gatewayCalls(u"quizStart"_s), 1) << "the station took answers again without the instructor";
    EXPECT_FALSE(model->isQuizComplete());

    // End Quiz again, refused again: still the instructor's end, not a start.
    ASSERT_TRUE(waitUntil([&] { return model->isEndQuizButtonEnabled(); }));
    startWindow->endQuizButton()->click();
    startWindow->alertWindowController()->alternateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return m_alerts.alerts().size() == 2; }, 20000ms));
    EXPECT_EQ(messages(u"endQuiz"_s).size(), 3);
    EXPECT_EQ(gatewayCalls(u"quizStart"_s), 1) << "a second refused End Quiz reopened the station";

    ASSERT_TRUE(waitUntil([&] { return model->isEndQuizButtonEnabled(); }));
    startWindow->endQuizButton()->click();
    startWindow->alertWindowController()->alternateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model->isQuizComplete(); }));
    EXPECT_EQ(messages(u"endQuiz"_s).size(), 4);
    EXPECT_EQ(gatewayCalls(u"quizStart"_s), 1);
}
