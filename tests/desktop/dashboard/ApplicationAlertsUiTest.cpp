// Every alert of the application, shown by the application's own presenter: Escape and the window's close box
// give the answer that changes nothing (Don't Quit, Wait Longer, Keep Waiting, Cancel ...), never the one
// that gives something up; an alert whose question goes away closes by itself with that answer. Return never
// gives the instructor's work up, and once answered the keys go back to a window of the program.
#include "CloseBox.h"
#include "account/TWLoginWindowController.h"
#include "dashboard/TWDashboardWindowController.h"
#include "dashboard/TWSessionHistoryViewController.h"
#include "live/reconnect/TWReconnectSessionWindowController.h"
#include "live/station/StationVotes.h"
#include "quizzing/QuizClickerLimit.h"
#include "quizzing/create/TWCreateQuizzingSessionWindowController.h"
#include "quizzing/model/TWQuizzingSessionModel.h"
#include "quizzing/settings/TWQuizzingSessionSettingsWindowController.h"
#include "quizzing/toolbar/TWQuizzingSessionWindowController.h"
#include "quizzing/toolbar/TWStartQuizWindowController.h"
#include "session/TWPollingSessionModel.h"
#include "session/settings/TWSessionSettingsWindowController.h"
#include "session/toolbar/TWMasterToolbarWindowController.h"
#include "update/TWSoftwareUpdateWindowController.h"
#include "widgets/TWAlertFocusReturn.h"
#include "widgets/TWAlertPresenter.h"
#include "widgets/TWAlertWindowController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

// An alert the application builds inline, from the texts it builds it with.
Alert asked(const char *message, QStringList buttons)
{
    Alert alert;
    alert.messageText = latin1(message);
    alert.buttons = std::move(buttons);
    return alert;
}

enum class Dismissal { Escape, CloseBox, Space, Return };

Qt::Key keyOf(Dismissal dismissal)
{
    switch (dismissal) {
    case Dismissal::Escape:
        return Qt::Key_Escape;
    case Dismissal::Space:
        return Qt::Key_Space;
    default:
        return Qt::Key_Return;
    }
}

// The title of the button the presenter answered with once the alert's window was dismissed.
QString answerWhenDismissed(const Alert &alert, Dismissal dismissal)
{
    TWAlertPresenter presenter;
    bool shown = false;
    presenter.setShownHandler([&](QDialog *window) {
        shown = window->isVisible();
        if (dismissal != Dismissal::CloseBox) {
            // Where a real key goes: the widget with the focus, which passes it on to its window.
            QWidget *focus = window->focusWidget() != nullptr ? window->focusWidget() : window;
            QTest::keyClick(focus, keyOf(dismissal));
        } else {
            // The window manager's close, as the title bar's button sends it.
            pressCloseBox(window);
        }
        // A dismissal that did not close the window: the test ends it rather than hang.
        if (window->isVisible())
            window->done(QDialog::Accepted);
    });
    const int answer = presenter.runModal(alert);
    EXPECT_TRUE(shown);
    const QStringList titles = alert.buttons.isEmpty() ? QStringList { u"OK"_s } : alert.buttons;
    return answer >= 0 && answer < titles.size() ? titles.at(answer) : u"(answer %1)"_s.arg(answer);
}

// The quiz's "End Your Session?" window dismissed one way: how often it answered Don't End, and End.
std::pair<int, int> endConfirmationAnswers(Dismissal dismissal)
{
    QObject receiver;
    int dontEnd = 0;
    int end = 0;
    QPointer<QDialog> window;
    const auto confirmation = TWStartQuizWindowController::showEndConfirmation(
        u"Quizzes cannot be restarted."_s, &receiver,
        [&] {
            ++dontEnd;
            if (window)
                window->close();
        },
        [&] { ++end; });
    window = confirmation->window();
    EXPECT_TRUE(window->isVisible());
    if (dismissal == Dismissal::CloseBox)
        pressCloseBox(window);
    else
        QTest::keyClick(
            window->focusWidget() != nullptr ? window->focusWidget() : window.data(), keyOf(dismissal));
    EXPECT_FALSE(window->isVisible());
    return { dontEnd, end };
}

} // namespace

TEST(ApplicationAlerts, EscapeAndTheCloseBoxGiveTheAnswerThatChangesNothing)
{
    struct Case {
        const char *what;
        std::function<Alert()> alert;
        QString unchanged;
    };
    const QList<Case> cases = {
        { "Quit during a live session", [] { return TWDashboardWindowController::quitAlert(); },
            u"Don't Quit"_s },
        { "votes not through at the end", [] { return StationVotes::votesHeldAlert(7); }, u"Wait Longer"_s },
        { "votes held at Cancel during an outage", [] { return StationVotes::leaveWithHeldVotesAlert(7); },
            u"Keep Waiting"_s },
        { "votes not counted", [] { return StationVotes::votesNotCountedAlert(7); }, u"OK"_s },
        { "lost network connection",
            [] { return TWReconnectSessionWindowController::sessionReconnectFailedAlert(); }, u"OK"_s },
        { "polling session did not end",
            [] { return TWMasterToolbarWindowController::endSessionFailureAlert(); }, u"Try Again"_s },
        { "quizzing session did not end",
            [] { return TWQuizzingSessionWindowController::endSessionFailureAlert(); }, u"Try Again"_s },
        { "unsaved feedback",
            [] {
                return TWQuizzingSessionModel::unsavedFeedbackAlert({ 2, 5 });
            },
            latin1(kUnsavedFeedbackSendAgainButton) },
        { "fewer quiz questions",
            [] { return TWQuizzingSessionSettingsWindowController::decreaseQuestionsAlert(); }, u"Cancel"_s },
        { "quiz longer than clickers take (settings)",
            [] {
                return TWQuizzingSessionSettingsWindowController::clickerLimitAlert(
                    kClickerQuestionLimit + 1);
            },
            u"No"_s },
        { "quiz longer than clickers take (start)",
            [] {
                return TWCreateQuizzingSessionWindowController::quizLengthAlert(kClickerQuestionLimit + 1);
            },
            latin1(kEditQuizButton) },
        { "overwrite given scores", [] { return TWSessionSettingsWindowController::overwritePromptAlert(); },
            latin1(kOverwriteNoTitle) },
        { "tester's download", [] { return TWSoftwareUpdateWindowController::testerAlert(); },
            latin1(kTesterBypassButton) },
        { "delete a course", [] { return TWDashboardWindowController::deleteCourseAlert(); },
            latin1(kDeleteCourseAlternate) },
        { "delete a past session", [] { return TWSessionHistoryViewController::deleteSessionAlert(); },
            latin1(kDeleteSessionAlternate) },
        { "end a session from the history",
            [] {
                return asked(
                    kEndSessionMessage, { latin1(kEndSessionDefault), latin1(kEndSessionAlternate) });
            },
            latin1(kEndSessionDefault) },
        { "delete a question", [] { return TWPollingSessionModel::deleteQuestionAlert(); },
            latin1(kCancelButtonTitle) },
        { "add a question past the clickers' limit",
            [] {
                return asked(kQuizLengthNotSupportedMessage, { u"No"_s, u"Yes"_s });
            },
            u"No"_s },
        { "profile not loaded at sign-in (three buttons)",
            [] {
                return asked(kLoginProblemMessage, { u"Retry"_s, u"Log out"_s, u"Quit"_s });
            },
            u"Retry"_s },
        { "no browser opened a page",
            [] {
                return asked("No browser opened the page.", { u"OK"_s, u"Copy Address"_s });
            },
            u"OK"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(answerWhenDismissed(c.alert(), Dismissal::Escape), c.unchanged) << "Escape";
        EXPECT_EQ(answerWhenDismissed(c.alert(), Dismissal::CloseBox), c.unchanged) << "the close box";
    }
}

// The question goes away while its alert is up: the alert closes by itself, with the answer that changes
// nothing, in the alert window and in the message box alike.
TEST(ApplicationAlerts, AnAlertWhoseQuestionGoesAwayClosesWithTheAnswerThatChangesNothing)
{
    for (const QStringList &buttons : { QStringList { u"Keep Waiting"_s, u"Leave Anyway"_s },
             QStringList { u"Retry"_s, u"Log out"_s, u"Quit"_s } }) {
        SCOPED_TRACE(buttons.join(u'/').toStdString());
        TWAlertPresenter presenter;
        auto *cause = new QObject;
        Alert alert = asked("Still waiting.", buttons);
        alert.closesWith = cause;
        bool closedByItself = false;
        presenter.setShownHandler([&](QDialog *window) {
            const QPointer<QDialog> alive(window);
            delete cause;
            QCoreApplication::processEvents();
            closedByItself = !alive || !alive->isVisible();
            if (alive && alive->isVisible())
                alive->done(QDialog::Accepted);
        });
        EXPECT_EQ(presenter.runModal(alert), 0);
        EXPECT_TRUE(closedByItself);
    }
}

// Space presses the button the keys start on: a presenter's next-slide key must not end a session for the
// whole class, leave its votes or quit.
TEST(ApplicationAlerts, SpaceWhereTheKeysStartGivesTheAnswerThatChangesNothing)
{
    const QList<std::pair<Alert, QString>> cases = {
        { TWDashboardWindowController::quitAlert(), u"Don't Quit"_s },
        { StationVotes::votesHeldAlert(7), u"Wait Longer"_s },
        { StationVotes::leaveWithHeldVotesAlert(7), u"Keep Waiting"_s },
        { TWSessionSettingsWindowController::overwritePromptAlert(), latin1(kOverwriteNoTitle) },
    };
    for (const auto &[alert, unchanged] : cases)
        EXPECT_EQ(answerWhenDismissed(alert, Dismissal::Space), unchanged) << qPrintable(alert.messageText);

    EXPECT_EQ(endConfirmationAnswers(Dismissal::Space), std::make_pair(1, 0)) << "Space";
}

// Return, pressed in haste, gives the answer the focus is drawn on; where one answer overwrites or removes
// what the instructor made by hand (points set by hand, a course, a session, a question, typed feedback),
// the question says so and Return gives the other: a past poll's 1.5 set by hand stayed 1.5 only for
// those who clicked No.
TEST(ApplicationAlerts, ReturnGivesTheAnswerThatKeepsWhatTheInstructorMade)
{
    const QList<std::pair<Alert, QString>> cases = {
        { TWSessionSettingsWindowController::overwritePromptAlert(), latin1(kOverwriteNoTitle) },
        { TWDashboardWindowController::deleteCourseAlert(), latin1(kDeleteCourseAlternate) },
        { TWSessionHistoryViewController::deleteSessionAlert(), latin1(kDeleteSessionAlternate) },
        { TWPollingSessionModel::deleteQuestionAlert(), latin1(kCancelButtonTitle) },
        { TWQuizzingSessionSettingsWindowController::decreaseQuestionsAlert(), u"Cancel"_s },
        { TWQuizzingSessionModel::unsavedFeedbackAlert({ 2 }), latin1(kUnsavedFeedbackSendAgainButton) },
        { StationVotes::votesHeldAlert(7), u"Wait Longer"_s },
    };
    for (const auto &[alert, kept] : cases) {
        SCOPED_TRACE(qPrintable(alert.messageText));
        ASSERT_GE(alert.destructiveButton, 0) << "the question names the answer that gives the work up";
        EXPECT_NE(alert.buttons.at(alert.destructiveButton), kept);
        EXPECT_EQ(answerWhenDismissed(alert, Dismissal::Return), kept) << "Return";
        EXPECT_EQ(answerWhenDismissed(alert, Dismissal::Space), kept) << "Space, where the focus is";
    }
    // Three answers show in a message box: the same rule, whatever place it gives each button.
    Alert three = asked("Replace the points given by hand?", { u"Replace"_s, u"Keep"_s, u"Show Me"_s });
    three.destructiveButton = 0;
    EXPECT_EQ(answerWhenDismissed(three, Dismissal::Return), u"Keep"_s);
    EXPECT_EQ(answerWhenDismissed(three, Dismissal::Escape), u"Keep"_s);
}

// Answered, an alert gives the keys back to a window of the program: the one that had them, or another
// still shown when that one went while the alert was up. Else the window manager leaves them nowhere, and
// Ctrl+Q does nothing until a window is clicked.
TEST(ApplicationAlerts, AnAnsweredAlertGivesTheKeysBackToAWindowOfTheProgram)
{
    QWidget dashboard;
    dashboard.setWindowTitle(u"dashboard"_s);
    dashboard.show();
    auto asker = std::make_unique<QWidget>();
    asker->setWindowTitle(u"asker"_s);
    asker->show();
    asker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(asker.get()));

    // A window the caller shows and closes itself ("End Your Session?"), answered with Return.
    {
        QObject receiver;
        QPointer<QDialog> window;
        const auto close = [&window] {
            if (window)
                window->close();
        };
        const auto confirmation = TWStartQuizWindowController::showEndConfirmation(
            u"Quizzes cannot be restarted."_s, &receiver, close, close);
        window = confirmation->window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        ASSERT_FALSE(window->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(asker.get())) << "the caller's own alert window";
    }

    // The presenter's alert window and message box, the asking window gone while they were up.
    for (const QStringList &buttons :
        { QStringList { u"OK"_s, u"Cancel"_s }, QStringList { u"A"_s, u"B"_s, u"C"_s } }) {
        SCOPED_TRACE(buttons.size());
        TWAlertPresenter presenter;
        presenter.setShownHandler([&asker](QDialog *window) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            asker.reset();
            QTest::keyClick(
                window->focusWidget() != nullptr ? window->focusWidget() : window, Qt::Key_Return);
        });
        presenter.runModal(asked("Delete this?", buttons));
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dashboard)) << "another window of the program";
        asker = std::make_unique<QWidget>();
        asker->show();
        asker->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(asker.get()));
    }
}

// The instructor types in a window (a live quiz's feedback box); a question comes up and the program hides
// and shows that window meanwhile (its level goes down below the question), so that the window manager hands
// the keys to another window of the program (the small quiz window, its close button focused). Answered, the
// question gives the keys back to the window the instructor typed in, and to the widget that had them: typed
// text goes on into the feedback box, and Return does not close the other window.
TEST(ApplicationAlerts, TheKeysGoBackToTheWindowAndWidgetTheInstructorWorkedIn)
{
    TWAlertFocusReturn::trackKeys();
    QWidget quiz;
    quiz.setWindowTitle(u"Quiz"_s);
    auto *closeButton = new QPushButton(u"Close"_s, &quiz);
    quiz.show();
    QWidget answers;
    answers.setWindowTitle(u"Answers & Results"_s);
    auto *layout = new QVBoxLayout(&answers);
    auto *next = new QPushButton(u"Next"_s, &answers);
    auto *feedback = new QPlainTextEdit(&answers);
    layout->addWidget(next);
    layout->addWidget(feedback);
    answers.show();
    answers.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&answers));
    feedback->setFocus();
    QTest::keyClicks(feedback, u"Well"_s);
    closeButton->setFocus();

    TWAlertPresenter presenter;
    presenter.setShownHandler([&](QDialog *window) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->focusWidget() != nullptr ? window->focusWidget() : window, Qt::Key_Escape);
    });
    // The window's level goes down for the question, which hides and shows it; the window manager gives the
    // keys to the quiz window meanwhile.
    answers.hide();
    answers.show();
    quiz.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&quiz));
    EXPECT_EQ(presenter.runModal(TWDashboardWindowController::quitAlert()), 0) << "Don't Quit";
    EXPECT_TRUE(QTest::qWaitForWindowActive(&answers)) << "the keys went to the quiz window";
    ASSERT_EQ(QApplication::focusWidget(), feedback);
    QTest::keyClicks(feedback, u" done"_s);
    EXPECT_EQ(feedback->toPlainText(), u"Well done"_s);
}

// The confirmations a live session shows in a window of their own ("End Your Session?" of a quiz): Escape and
// the close box answer "Don't End", as the button does; a close the program asks for answers nothing.
TEST(ApplicationAlerts, TheEndConfirmationsDismissedAnswerDontEnd)
{
    for (const Dismissal dismissal : { Dismissal::Escape, Dismissal::CloseBox })
        EXPECT_EQ(endConfirmationAnswers(dismissal), std::make_pair(1, 0))
            << (dismissal == Dismissal::Escape ? "Escape" : "the close box");
    QObject receiver;
    int answers = 0;
    const auto alert = TWStartQuizWindowController::showEndConfirmation(
        u"Quizzes cannot be restarted."_s, &receiver, [&] { ++answers; }, [&] { ++answers; });
    alert->window()->close();
    EXPECT_EQ(answers, 0) << "closed by the program, not by the instructor";
    EXPECT_FALSE(alert->window()->isVisible());
}
