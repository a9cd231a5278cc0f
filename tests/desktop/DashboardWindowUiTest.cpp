// The dashboard window: one panel per view mode, the spinner and the enable switch, the split view's limits,
// the quit question over a running session, and a tear-down that leaves no observer behind.
#include "courses/TWAddCourseView.h"
#include "courses/TWCourseView.h"
#include "dashboard/TWCoursesTableViewController.h"
#include "dashboard/TWDashboardLeftViewController.h"
#include "dashboard/TWDashboardToolbarModel.h"
#include "dashboard/TWDashboardToolbarViewController.h"
#include "dashboard/TWDashboardWindowController.h"
#include "frame/TWAppDelegate.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/TWProgressIndicatorView.h"

#include "alerts/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

JsonDictPtr course(const QString &id, const QString &name)
{
    return JsonDict::create({ { u"id"_s, id }, { u"name"_s, name } });
}

// Runs a real window controller without any service. The model holds two courses, Physics at index
// 0 and Chemistry at index 1, and the tests rely on that order.
class DashboardWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_controller = std::make_unique<TWDashboardWindowController>(nullptr, m_resolver);
        // The model gets its courses first because the table adapters on the next line are built
        // from its list.
        model()->setActiveCourses({ course(u"a1"_s, u"Physics"_s), course(u"a2"_s, u"Chemistry"_s) });
        m_controller->dashboardLeftViewController()->setupCoursesTableAdapters(model()->activeCourses(), {});
    }

    TWDashboardModel *model() const { return m_controller->model(); }

    // The panels in the order of their view modes, add-course first.
    QList<QWidget *> panels() const
    {
        // The order matters: Case::shownPanel below is an index into this list.
        return { m_controller->addCourseView(), m_controller->courseView(),
            m_controller->sessionHistoryView(), m_controller->rosterView(),
            m_controller->manageProfileView() };
    }

    // Declared before the controller, which is given it, so that it is destroyed after the
    // controller.
    TWDependencyResolver m_resolver;
    std::unique_ptr<TWDashboardWindowController> m_controller;
};

TEST_F(DashboardWindowTest, EachViewModeShowsItsPanelAloneAndProfileOrAddCourseDropTheSelection)
{
    struct Case {
        int mode;
        int shownPanel; // index into panels(), -1 for none
        int indexAfter;
    };
    // Profile mode, for example, shows panel 4 and turns the selection from 1 into -1. Empty mode
    // shows no panel, yet keeps the selection at 1.
    const Case cases[]
        = { { ADD_COURSE_VIEW_MODE, 0, -1 }, { COURSE_VIEW_MODE, 1, 1 }, { HISTORY_VIEW_MODE, 2, 1 },
              { ROSTER_VIEW_MODE, 3, 1 }, { PROFILE_VIEW_MODE, 4, -1 }, { EMPTY_VIEW_MODE, -1, 1 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Selected anew each round, because add-course and profile leave -1 behind. It has to come
        // before the mode, as the mode change is what drops it.
        model()->setSelectedCourseIndex(1);
        model()->setSelectedViewMode(c.mode);
        const QList<QWidget *> all = panels();
        // Asks isHidden and not isVisible: the window is never shown here, so isVisible would be
        // false for all the panels.
        for (int i = 0; i < all.size(); ++i)
            EXPECT_EQ(!all[i]->isHidden(), i == c.shownPanel) << "panel " << i;
        EXPECT_EQ(model()->selectedCourseIndex(), c.indexAfter);
    }
}

TEST_F(DashboardWindowTest, WindowTitleFollowsTheSelectedCourse)
{
    model()->setSelectedViewMode(COURSE_VIEW_MODE);
    model()->setSelectedCourseIndex(1);
    EXPECT_EQ(m_controller->window()->windowTitle(), u"Chemistry"_s);
    // Profile mode drops the selection, and with it the course name in the title.
    model()->setSelectedViewMode(PROFILE_VIEW_MODE);
    EXPECT_EQ(m_controller->window()->windowTitle(), QString());
}

TEST_F(DashboardWindowTest, SpinnerFollowsTheNetworkTaskCount)
{
    // The order makes the spinner start, stay, stop, start again and stop. The -1 comes after a
    // busy count, so a negative count has to end the spinner and not merely leave it off.
    for (const int count : { 1, 3, 0, 2, -1 }) {
        SCOPED_TRACE(count);
        model()->setNetworkTaskCount(count);
        const bool busy = count >= 1;
        EXPECT_EQ(!m_controller->overlayView()->isHidden(), busy);
        EXPECT_EQ(!m_controller->blockingOverlay()->isHidden(), busy);
        EXPECT_EQ(model()->controlsShouldBeEnabled(), !busy);
    }
}

TEST_F(DashboardWindowTest, EnableSwitchReachesEveryControlAndTheHistoryGetsTheNegation)
{
    TWDashboardLeftViewController *column = m_controller->dashboardLeftViewController();
    // Both add-course buttons are listed, the window's own and the column's. A widget also counts
    // as disabled when its parent is, so the check holds whichever of them the switch acts on.
    const QList<QWidget *> controls = { m_controller->viewButton(), m_controller->addCourseButton(),
        m_controller->accountButton(), m_controller->refreshButton(), column->addCourseButton(),
        m_controller->addCourseView()->addNewCourseButton(), m_controller->manageProfileView() };
    // Disabling comes first, so that the second round has to bring the controls back and can't
    // pass on their starting state.
    for (const bool enabled : { false, true }) {
        SCOPED_TRACE(enabled);
        m_controller->controlsShouldBeEnabled(enabled);
        EXPECT_EQ(model()->controlsShouldBeEnabled(), enabled);
        for (QWidget *control : controls)
            EXPECT_EQ(control->isEnabled(), enabled) << control->objectName().toStdString();
        EXPECT_EQ(m_controller->isHistoryControlsDisabled(), !enabled);
        // Disabled without any spinner: the invisible overlay still takes the clicks.
        EXPECT_TRUE(m_controller->overlayView()->isHidden());
        EXPECT_EQ(m_controller->blockingOverlay()->isHidden(), enabled);
    }
}

TEST_F(DashboardWindowTest, TheAccountButtonDropsItsPressedFrameOnceItsMenuCloses)
{
    // Hover and mouse events need a window that is really on screen. The underMouse check below
    // makes sure the hover frame was there to be lost.
    m_controller->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_controller->window()));
    QToolButton *button = m_controller->accountButton();
    QMenu *menu = m_controller->accountMenu();
    QTest::mouseMove(button);
    ASSERT_TRUE(button->underMouse());
    // An item chosen in the menu, away from the button; as on X11, the button is never told that the
    // pointer left it while the menu had the pointer.
    QTimer::singleShot(0, menu, [menu, button] {
        // Runs from the event loop while the menu is open; it is queued before the click because
        // the click may not return until the menu has closed. The hover flag is set last, after
        // hiding, to recreate the stale state the button must clear.
        QCursor::setPos(menu->mapToGlobal(menu->rect().center()));
        menu->hide();
        button->setAttribute(Qt::WA_UnderMouse, true);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    // Lets anything queued by the closing menu run before the button's state is read.
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(button->isDown());
    EXPECT_FALSE(button->underMouse()) << "no hover frame left behind";
}

TEST_F(DashboardWindowTest, ControlsNotificationNeedsItsEnabledValue)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const QString name = QString::fromLatin1(kDashboardControlsShouldBeEnabledNotification);
    center.post(name, nullptr, { { QString::fromLatin1(kDashboardControlsEnabledKey), false } });
    EXPECT_FALSE(m_controller->refreshButton()->isEnabled());
    // Posts without the key, or with another one, must change nothing. The button is disabled at
    // this point, so reading a missing value as true would show up below.
    center.post(name, nullptr, {});
    center.post(name, nullptr, { { u"other"_s, true } });
    EXPECT_FALSE(m_controller->refreshButton()->isEnabled());
    center.post(QString::fromLatin1(kShowDashboardProgressIndicatorNotification));
    EXPECT_FALSE(m_controller->overlayView()->isHidden());
    // Hiding the spinner also enables the controls again, even though they were disabled by the
    // notification above and not by the spinner.
    center.post(QString::fromLatin1(kHideDashboardProgressIndicatorNotification));
    EXPECT_TRUE(m_controller->overlayView()->isHidden());
    EXPECT_TRUE(m_controller->refreshButton()->isEnabled());
}

TEST_F(DashboardWindowTest, DividerLimitsFollowTheWindowWidthAndTheColumnState)
{
    QWidget *window = m_controller->window();
    // The limit is no fixed share of the width: from 1000 to 1200 it grows only from 360 to 400.
    // Divider 0 is the one between the column and the content; for index 1 both limits are 0.
    window->resize(1000, 700);
    EXPECT_EQ(m_controller->splitViewConstrainMaxCoordinate(0), 360);
    window->resize(1200, 700);
    EXPECT_EQ(m_controller->splitViewConstrainMaxCoordinate(0), 400);
    EXPECT_EQ(m_controller->splitViewConstrainMaxCoordinate(1), 0);
    // The lower limit of 100 holds only for an open column; the next test finds 0 once it is
    // collapsed.
    model()->setSidebarExpanded(true);
    EXPECT_EQ(m_controller->splitViewConstrainMinCoordinate(0), 100);
    EXPECT_EQ(m_controller->splitViewConstrainMinCoordinate(1), 0);
    // When the window is resized the column keeps its width and the content side takes up the
    // change.
    EXPECT_FALSE(m_controller->splitViewShouldAdjustSizeOfSubview(
        m_controller->dashboardLeftViewController()->view()));
    EXPECT_TRUE(
        m_controller->splitViewShouldAdjustSizeOfSubview(m_controller->addCourseView()->parentWidget()));
}

TEST_F(DashboardWindowTest, MinimumSizeMakesRoomForTheOpenColumn)
{
    QWidget *window = m_controller->window();
    window->resize(1200, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    m_controller->splitView()->setSizes({ 250, 950 });
    // Called by hand because QSplitter doesn't emit splitterMoved for setSizes. The minimum width
    // then becomes the 640 of the closed state plus the column's 250, which is 890.
    m_controller->splitViewDidResizeSubviews();
    EXPECT_EQ(window->minimumSize(), QSize(890, 480));

    // Collapsing takes the column's 250 off both widths: the minimum falls from 890 to 640 and the
    // window from 1200 to 950.
    model()->setSidebarExpanded(false);
    EXPECT_EQ(m_controller->splitView()->sizes().value(0), 0);
    EXPECT_EQ(window->minimumSize(), QSize(640, 480));
    EXPECT_EQ(m_controller->splitViewConstrainMinCoordinate(0), 0);
    // Collapsing narrowed the window by the column's width.
    EXPECT_EQ(window->width(), 950);

    model()->setSidebarExpanded(true);
    // The column opens at 200, not at the 250 it had before it was collapsed.
    EXPECT_EQ(m_controller->splitView()->sizes().value(0), 200);
    EXPECT_TRUE(m_controller->viewMenu()->actions().value(0)->isChecked());
}

TEST_F(DashboardWindowTest, ShowCoursesItemTogglesTheColumnAndOtherItemsDoNothing)
{
    // Read and not assumed, so the test holds whichever way the column starts.
    const bool before = model()->sidebarExpanded();
    m_controller->viewMenu()->actions().value(1)->trigger(); // "Show Toolbar"
    EXPECT_EQ(model()->sidebarExpanded(), before);
    m_controller->viewMenu()->actions().value(0)->trigger();
    EXPECT_EQ(model()->sidebarExpanded(), !before);
}

// Adds scripted answers to the quit question and records each window level that is announced, in
// order.
class QuitTest : public DashboardWindowTest {
protected:
    void SetUp() override
    {
        DashboardWindowTest::SetUp();
        NotificationCenter::defaultCenter().addObserver(&m_listener,
            QString::fromLatin1(kWindowLevelsShouldChange), nullptr, [this](const Notification &n) {
                m_levels.append(n.userInfo.value(QString::fromLatin1(kWindowLevelKey)).toInt());
            });
    }

    ScriptedAlertPresenter m_alerts;
    // Declared after m_alerts so that it is destroyed first and the presenter is no longer current
    // when it goes away.
    ScopedCurrent<AlertPresenter> m_scoped { &m_alerts };
    QObject m_listener;
    QList<int> m_levels;
    // A bare QObject is enough for a session, since these tests depend only on one being set.
    QObject m_session;
};

TEST_F(QuitTest, WithoutASessionQuitsAtOnce)
{
    // With no session there is no question, and the window level is left alone as well.
    EXPECT_TRUE(m_controller->applicationShouldTerminate());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    EXPECT_TRUE(m_levels.isEmpty());
    // A past session's results windows do not count for quitting, only for closing the window.
    m_controller->setResultsCollectionController(&m_session);
    EXPECT_TRUE(m_controller->applicationShouldTerminate());
    EXPECT_FALSE(m_controller->windowShouldClose());
}

TEST_F(QuitTest, DontQuitIsTheDefaultAndRestoresTheStatusLevel)
{
    m_controller->setCourseSessionToolbar(&m_session);
    // The answer is an index into the alert's buttons, 0 for Don't Quit and 1 for Quit. It must be
    // set beforehand, because the question is asked and answered within
    // applicationShouldTerminate.
    m_alerts.answerWith(0);
    EXPECT_FALSE(m_controller->applicationShouldTerminate());
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    const Alert &alert = m_alerts.alerts().first();
    EXPECT_EQ(alert.messageText, QString::fromLatin1(kQuitAlertMessage));
    EXPECT_EQ(alert.informativeText, QString::fromLatin1(kQuitAlertInformative));
    EXPECT_EQ(alert.buttons, QStringList({ u"Don't Quit"_s, u"Quit KELO Dedezeraz"_s }));
    // The level drops to normal for the question and goes back to status because the user stays.
    EXPECT_EQ(m_levels, QList<int>({ kNormalWindowLevel, kStatusWindowLevel }));
    EXPECT_FALSE(m_controller->windowShouldClose());
}

TEST_F(QuitTest, QuitButtonEndsAQuizzingSession)
{
    // A quizzing session brings up the question just as the course session toolbar does in the
    // test above.
    m_controller->setQuizzingSessionWindowController(&m_session);
    m_alerts.answerWith(1);
    EXPECT_TRUE(m_controller->applicationShouldTerminate());
    // Only the drop to normal is recorded: after Quit the status level is not restored.
    EXPECT_EQ(m_levels, QList<int>({ kNormalWindowLevel }));
}

// Doesn't use the fixture, because the controller has to be gone before the notifications are
// posted.
TEST(DashboardWindowTeardown, LeavesNoObserverBehind)
{
    TWDependencyResolver resolver;
    auto controller = std::make_unique<TWDashboardWindowController>(nullptr, resolver);
    // A QPointer turns null when its widget is destroyed, which shows that the window goes
    // together with its controller.
    QPointer<QWidget> window = controller->window();
    controller.reset();
    EXPECT_TRUE(window.isNull());
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // An observer left registered would now run on a destroyed controller. The enabled value goes
    // with each post so that a leftover controls handler would find its key and not ignore the
    // post.
    for (const char *name :
        { kShowDashboardProgressIndicatorNotification, kHideDashboardProgressIndicatorNotification,
            kDashboardControlsShouldBeEnabledNotification, kCourseToolbarCourseButtonPressedNotification,
            kCoursesTableRowWasPressedNotification, kSessionStartedNotification })
        center.post(QString::fromLatin1(name), nullptr,
            { { QString::fromLatin1(kDashboardControlsEnabledKey), true } });
    // There is nothing to compare: the test passes by getting here without a crash.
    SUCCEED();
}

} // namespace
