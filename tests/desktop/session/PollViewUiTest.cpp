// The poll window's content offscreen: its layout, the controls for each model state, the vote count and
// question type it shows, the notifications its controls post and the overlay that stops them.
#include "session/poll/TWPollView.h"
#include "session/poll/TWPollViewModel.h"

#include "widgets/TWSpinningProgressIndicator.h"
#include "widgets/TWToolbarButtons.h"

#include "notifications/NotificationCenter.h"
#include "records/KeloQuestionFields.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A view over its own model, shown in a window 380 wide (as with a question open), recording what it posts.
struct Fixture {
    // The window owns the model and the view as their parent, so the raw pointers below stay valid
    // as long as it does.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TWPollViewModel *model = new TWPollViewModel(window.get());
    TWPollView *view = new TWPollView(model, Qt::white, window.get());
    QObject listener;
    QList<Notification> posted;

    Fixture()
    {
        // Both get their size before the window is shown, as the geometry and click tests rely on
        // these 380 by 50 points.
        window->resize(380, 50);
        view->resize(380, 50);
        for (const char *name : { kOnPollCloseWindowButtonNotification, kOnPollingStartButtonNotification,
                 kOnPollingStopButtonNotification, kOnIncrementPollingTimerTimeNotification,
                 kOnDecrementPollingTimerTimeNotification, kOnPollQuestionTypeButtonNotification }) {
            // With the view as the sender asked for, a control that posted in another object's
            // name would not be recorded.
            NotificationCenter::defaultCenter().addObserver(&listener, QString::fromLatin1(name), view,
                [this](const Notification &notification) { posted.append(notification); });
        }
        window->show();
    }
    // The callback points at this fixture, so it is removed before the list it appends to is
    // destroyed.
    ~Fixture() { NotificationCenter::defaultCenter().removeObserver(&listener); }

    QStringList names() const
    {
        QStringList list;
        for (const Notification &notification : posted)
            list << notification.name;
        return list;
    }
    // A click where the window system would deliver it: to whatever lies on top at point.
    void clickAt(const QPoint &point)
    {
        // Goes through the native window, which exists because the constructor has shown it. A
        // click sent straight to a button would pass by an overlay lying above it.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
    }
};

TEST(PollView, LaysItsControlsOutAsTheStripDescribes)
{
    Fixture f;
    EXPECT_EQ(f.view->titleBarView()->geometry(), QRect(0, 0, 23, 50));
    EXPECT_EQ(f.view->closeButton()->geometry(), QRect(-1, 5, 25, 15));
    EXPECT_EQ(f.view->startPollingButton()->geometry(), QRect(30, 8, 35, 35));
    // The stop button takes exactly the start button's place, so one of the two has to be hidden.
    EXPECT_EQ(f.view->endPollingButton()->geometry(), QRect(30, 8, 35, 35));
    EXPECT_EQ(f.view->progressIndicator()->geometry(), QRect(23, 0, 50, 50));
    EXPECT_EQ(f.view->pollingTimerTextField()->geometry(), QRect(195, 8, 100, 50));
    EXPECT_EQ(f.view->voteCountTextField()->geometry(), QRect(285, 8, 95, 50));
    EXPECT_EQ(f.view->questionTypePopupButton()->geometry(), QRect(70, 15, 130, 25));
    EXPECT_EQ(f.view->incrementToolbarTimeButton()->parentWidget()->geometry(), QRect(287, 3, 20, 50));
    // The arrows' positions are relative to their container at (287, 3): this one covers (289, 15)
    // to (305, 27) in the view, the lower one starts at y = 29.
    EXPECT_EQ(f.view->incrementToolbarTimeButton()->geometry(), QRect(2, 12, 16, 12));
    EXPECT_EQ(f.view->decrementToolbarTimeButton()->geometry(), QRect(2, 26, 16, 12));
    EXPECT_TRUE(f.view->incrementToolbarTimeButton()->isMultiClick());
    EXPECT_EQ(f.view->pollingTimerTextField()->text(), QStringLiteral("0:00"));
    // isHidden reads the widget's own flag, whether or not its window is on screen.
    EXPECT_TRUE(f.view->endPollingButton()->isHidden());
    EXPECT_TRUE(f.view->pollingTimerTextField()->isHidden());
    EXPECT_TRUE(f.view->progressIndicator()->isHidden());
    EXPECT_TRUE(f.view->blockingOverlay()->isHidden());
    QStringList items;
    for (int i = 0; i < f.view->questionTypePopupButton()->count(); ++i)
        items << f.view->questionTypePopupButton()->itemText(i);
    // Long Answer is missing from the menu although the model knows that type.
    EXPECT_EQ(items,
        QStringList({ QStringLiteral("Multiple Choice"), QStringLiteral("Short Answer"),
            QStringLiteral("Numeric"), QStringLiteral("Target") }));
}

TEST(PollView, TheControlsFollowTheModelsStateTable)
{
    struct Case {
        bool active;
        qint64 tasks;
        // The expected state of each control, in the order in which the checks below read them.
        bool startEnabled, startHidden, stopEnabled, stopHidden, popUpEnabled, closeEnabled, spinner;
    };
    const Case cases[] = {
        { false, 0, true, false, false, true, true, true, false }, // idle
        { false, 1, false, false, false, true, false, false, true }, // starting
        { true, 0, false, true, true, false, false, false, false }, // open question
        { true, 2, false, true, false, false, false, false, true }, // stopping
    };
    // Each row gets a new view, so no row depends on what an earlier one left behind.
    for (const Case &c : cases) {
        Fixture f;
        f.model->setPollingActive(c.active);
        f.model->setBackgroundTaskCount(c.tasks);
        const auto *v = f.view;
        const std::string label = std::to_string(c.active) + "/" + std::to_string(c.tasks);
        EXPECT_EQ(v->startPollingButton()->isEnabled(), c.startEnabled) << label;
        EXPECT_EQ(v->startPollingButton()->isHidden(), c.startHidden) << label;
        EXPECT_EQ(v->endPollingButton()->isEnabled(), c.stopEnabled) << label;
        EXPECT_EQ(v->endPollingButton()->isHidden(), c.stopHidden) << label;
        EXPECT_EQ(v->questionTypePopupButton()->isEnabled(), c.popUpEnabled) << label;
        EXPECT_EQ(v->closeButton()->isEnabled(), c.closeEnabled) << label;
        // Unlike isHidden, isVisible also needs the window to be shown, which the fixture has
        // done.
        EXPECT_EQ(v->progressIndicator()->isVisible(), c.spinner) << label;
        EXPECT_EQ(v->progressIndicator()->isAnimating(), c.spinner) << label;
        // The timer shows with an open question; a request in flight keeps it as it was.
        EXPECT_EQ(v->pollingTimerTextField()->isHidden(), !c.active) << label;
    }
}

// By keys: Tab reaches the start button; Space starts the question, and once it is open the stop button has
// the focus (the start button, hidden, cannot keep it), so that Return stops it and the start button has it
// again.
TEST(PollView, TheKeysGoFromTheStartButtonToTheStopButtonAndBack)
{
    Fixture f;
    // A widget reports focus just while its window is the active one, so without this the focus
    // checks would fail.
    f.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    TWToolbarButtons *start = f.view->startPollingButton();
    TWToolbarButtons *stop = f.view->endPollingButton();
    EXPECT_EQ(start->focusPolicy(), Qt::StrongFocus);
    // Focus is given as if by Tab, since the ring is for those who work by keys.
    start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start, Qt::Key_Space);
    EXPECT_EQ(f.names(), QStringList { QString::fromLatin1(kOnPollingStartButtonNotification) });
    // The request in flight, then the open question.
    f.model->setBackgroundTaskCount(1);
    f.model->setPollingActive(true);
    f.model->setBackgroundTaskCount(0);
    // While the request ran, both buttons were disabled and neither could hold the focus. It can
    // move to the stop button at the last step, when the task count returns to 0.
    ASSERT_TRUE(stop->hasFocus());
    EXPECT_TRUE(stop->showsFocusRing());

    QTest::keyClick(stop, Qt::Key_Return);
    EXPECT_EQ(f.names().last(), QString::fromLatin1(kOnPollingStopButtonNotification));
    // The same three steps the other way round: request out, question closed, request done.
    f.model->setBackgroundTaskCount(1);
    f.model->setPollingActive(false);
    f.model->setBackgroundTaskCount(0);
    EXPECT_TRUE(start->hasFocus());
    EXPECT_EQ(f.view->closeButton()->objectName(), u"pollCloseButton"_s);
}

TEST(PollView, ShowsTheVoteCountCappedTheTimerTextAndTheQuestionType)
{
    Fixture f;
    f.model->setVoteCount(12345);
    EXPECT_EQ(f.view->voteCountTextField()->text(), QStringLiteral("9999"));
    f.model->setVoteCount(0);
    EXPECT_EQ(f.view->voteCountTextField()->text(), QStringLiteral("0"));
    f.model->setVoteCount(42);
    EXPECT_EQ(f.view->voteCountTextField()->text(), QStringLiteral("42"));

    // Long Answer has no entry of its own and falls back to Multiple Choice. It comes last, after
    // Short Answer, so that the menu has to change to show it.
    const std::pair<int, const char *> types[]
        = { { kQuestionTypeTarget, "Target" }, { kQuestionTypeNumer, "Numeric" },
              { kQuestionTypeShort, "Short Answer" }, { kQuestionTypeLong, "Multiple Choice" } };
    for (const auto &[type, title] : types) {
        f.model->setSelectedQuestionType(type);
        EXPECT_EQ(f.view->questionTypePopupButton()->currentText(), QString::fromLatin1(title)) << type;
    }

    // A question opening starts from no votes.
    f.model->setPollingActive(true);
    // The 42 set before the question opened is gone, so the count is set again for the checks that
    // follow.
    EXPECT_EQ(f.view->voteCountTextField()->text(), QStringLiteral("0"));
    f.model->setVoteCount(42);
    // Hiding the arrows (a course that counts up) leaves the timer and the vote count alone.
    f.model->setIsIncrementPollingTimerButtonHidden(true);
    f.model->setIsDecrementPollingTimerButtonHidden(true);
    EXPECT_TRUE(f.view->incrementToolbarTimeButton()->isHidden());
    EXPECT_TRUE(f.view->decrementToolbarTimeButton()->isHidden());
    EXPECT_FALSE(f.view->pollingTimerTextField()->isHidden());
    EXPECT_EQ(f.view->voteCountTextField()->text(), QStringLiteral("42"));
    // No test clock is set here, so the text is compared with the model's own and not with a fixed
    // time.
    f.model->updateTimer();
    EXPECT_EQ(f.view->pollingTimerTextField()->text(), f.model->pollingTimerDisplay());
}

TEST(PollView, EveryControlPostsItsNotificationFromTheView)
{
    Fixture f;
    // (47, 25) is the middle of the place the start and stop buttons share; which one gets the
    // click depends on the model's state.
    f.clickAt(QPoint(47, 25));
    // The view just posts what was clicked. No controller listens in this test, so the state is
    // moved on by hand.
    f.model->setPollingActive(true);
    f.clickAt(QPoint(47, 25));
    // x = 297 is the middle of both arrows; y = 18 falls in the upper one (15 to 27) and y = 32 in
    // the lower one (29 to 41).
    f.clickAt(QPoint(297, 18));
    f.clickAt(QPoint(297, 32));
    // The close button is disabled while a question is open, so the question has to end before the
    // click on it.
    f.model->setPollingActive(false);
    // Set to 1 first, so that the 0 read after the click shows that the click reset it.
    f.view->closeButton()->setState(1);
    f.clickAt(QPoint(11, 12));
    EXPECT_EQ(f.view->closeButton()->state(), 0);
    f.view->questionTypePopupButton()->setCurrentIndex(3);
    // Changing the index from code does not emit activated, which Qt keeps for a user's choice, so
    // it is emitted here. Index 3 is Target.
    emit f.view->questionTypePopupButton()->activated(3);
    // Written out instead of using the constants, so that a changed notification name fails here.
    EXPECT_EQ(f.names(),
        QStringList({ QStringLiteral("onPollingStartButton"), QStringLiteral("onPollingStopButton"),
            QStringLiteral("onIncrementPollingTimerTime"), QStringLiteral("onDecrementPollingTimerTime"),
            QStringLiteral("onPollCloseWindowButton"), QStringLiteral("onPollQuestionTypeButton") }));
    // Stops the test on a wrong count, before the first and last entries are read.
    ASSERT_EQ(f.posted.size(), 6);
    EXPECT_EQ(f.posted.last().userInfo.value(QStringLiteral("questionType")), QStringLiteral("Target"));
    EXPECT_TRUE(f.posted.first().userInfo.isEmpty());
}

TEST(PollView, TheOverlayShownSwallowsClicksAndTakesItsAlpha)
{
    Fixture f;
    f.model->setIsBlockingOverlayHidden(false);
    EXPECT_FALSE(f.view->blockingOverlay()->isHidden());
    // These two points hit the start and close buttons when the overlay is hidden, and both are
    // enabled in this state.
    f.clickAt(QPoint(47, 25));
    f.clickAt(QPoint(11, 12));
    EXPECT_TRUE(f.posted.isEmpty());

    // The alpha comes from the session's model or its owner, never from another session.
    QObject session;
    QObject owner;
    QObject otherSession;
    f.view->observeSession(&session, &owner);
    const QString alpha = QStringLiteral("updateBlockingOverlayAlpha");
    NotificationCenter::defaultCenter().post(alpha, &otherSession, { { QStringLiteral("alpha"), 0.5 } });
    // The effect is made when the first accepted alpha arrives, so a null effect shows that the
    // other session's post was ignored.
    EXPECT_EQ(f.view->blockingOverlay()->graphicsEffect(), nullptr);
    NotificationCenter::defaultCenter().post(alpha, &owner, { { QStringLiteral("alpha"), 0.25 } });
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(f.view->blockingOverlay()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.25);
    // A post without an alpha keeps the last value; reading the missing entry as 0 would make the
    // overlay fully transparent.
    NotificationCenter::defaultCenter().post(alpha, &session, {});
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.25);
    NotificationCenter::defaultCenter().post(alpha, &session, { { QStringLiteral("alpha"), 0.5 } });
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);
    NotificationCenter::defaultCenter().post(alpha, &otherSession, { { QStringLiteral("alpha"), 0.0 } });
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);

    f.model->setIsBlockingOverlayHidden(true);
    f.clickAt(QPoint(47, 25));
    // One entry in all: the clicks made while the overlay was shown were dropped, not held back
    // until it went.
    EXPECT_EQ(f.names(), QStringList({ QStringLiteral("onPollingStartButton") }));
}

TEST(PollView, AfterClearingItsReferencesTheViewFollowsNoModel)
{
    Fixture f;
    f.model->setPollingActive(true);
    EXPECT_TRUE(f.model->isTimerRunning());
    f.view->clearReferences();
    // Clearing a second time must do no harm, with the model already gone from the view.
    f.view->clearReferences();
    EXPECT_EQ(f.view->model(), nullptr);
    // The timer stops although the question was not closed; clearing does that itself.
    EXPECT_FALSE(f.model->isTimerRunning());
    // The window still owns the model, so it can go on changing without the view.
    f.model->setVoteCount(7);
    f.model->setPollingActive(false);
    EXPECT_NE(f.view->voteCountTextField()->text(), QStringLiteral("7"));
    // The start button was hidden when the question opened and stays so, because the view no
    // longer hears that polling ended.
    EXPECT_TRUE(f.view->startPollingButton()->isHidden());
}

} // namespace
