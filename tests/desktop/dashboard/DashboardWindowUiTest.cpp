// The dashboard window: one panel per view mode with the course strip's buttons clickable over each, the
// course panel's session menu, the spinner and the enable switch, the split view's limits, the quit
// question over a running session, and a tear-down that leaves no observer behind.
#include "courses/TWAddCourseView.h"
#include "courses/TWCourseView.h"
#include "courses/TWCourseViewCourseTitleViewController.h"
#include "dashboard/SessionWindowFactories.h"
#include "dashboard/TWCoursesTableViewController.h"
#include "dashboard/TWDashboardLeftViewController.h"
#include "dashboard/TWDashboardToolbarModel.h"
#include "dashboard/TWDashboardToolbarViewController.h"
#include "dashboard/TWDashboardWindowController.h"
#include "dashboard/TWSessionHistoryViewController.h"
#include "frame/TWDependencyResolver.h"
#include "startup/TWAppDelegate.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWCustomPopUpButton.h"
#include "widgets/TWProgressIndicatorView.h"

#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A course with just an id and a name, which is what these tests read.
JsonDictPtr course(const QString &id, const QString &name)
{
    return JsonDict::create({ { u"id"_s, id }, { u"name"_s, name } });
}

// Builds a whole dashboard window without a service. Alerts go to a scripted presenter, so a
// question is answered by the test and does not block it.
class DashboardWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_controller = std::make_unique<TWDashboardWindowController>(nullptr, m_resolver);
        model()->setActiveCourses({ course(u"a1"_s, u"Physics"_s), course(u"a2"_s, u"Chemistry"_s) });
        // The courses are set on the model directly, so the left column's tables are filled by
        // hand from the same list; the second list is left empty.
        m_controller->dashboardLeftViewController()->setupCoursesTableAdapters(model()->activeCourses(), {});
    }

    TWDashboardModel *model() const { return m_controller->model(); }

    // The panels in the order of their view modes, add-course first.
    QList<QWidget *> panels() const
    {
        return { m_controller->addCourseView(), m_controller->courseView(),
            m_controller->sessionHistoryView(), m_controller->rosterView(),
            m_controller->manageProfileView() };
    }

    ScriptedAlertPresenter m_alerts;
    // Installed before SetUp creates the controller. The controller is declared last and so
    // destroyed first, while the presenter and the resolver it was given still exist.
    ScopedCurrent<AlertPresenter> m_scoped { &m_alerts };
    TWDependencyResolver m_resolver;
    std::unique_ptr<TWDashboardWindowController> m_controller;
};

// Runs through the view modes on one window, so each case also checks that the panel of the case
// before was hidden again.
TEST_F(DashboardWindowTest, EachViewModeShowsItsPanelAloneAndProfileOrAddCourseDropTheSelection)
{
    struct Case {
        int mode;
        int shownPanel; // index into panels(), -1 for none
        int indexAfter;
    };
    // Each round starts with index 1. Add-course and profile turn it into -1, while the empty mode
    // hides all five panels and still keeps 1.
    const Case cases[]
        = { { ADD_COURSE_VIEW_MODE, 0, -1 }, { COURSE_VIEW_MODE, 1, 1 }, { HISTORY_VIEW_MODE, 2, 1 },
              { ROSTER_VIEW_MODE, 3, 1 }, { PROFILE_VIEW_MODE, 4, -1 }, { EMPTY_VIEW_MODE, -1, 1 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Set again in each round because an earlier mode may have dropped it to -1, and before
        // the mode, whose change is what is being tested.
        model()->setSelectedCourseIndex(1);
        model()->setSelectedViewMode(c.mode);
        const QList<QWidget *> all = panels();
        // Asks isHidden() and not isVisible(): the window is not shown in this test, so
        // isVisible() would be false even for the chosen panel.
        for (int i = 0; i < all.size(); ++i)
            EXPECT_EQ(!all[i]->isHidden(), i == c.shownPanel) << "panel " << i;
        EXPECT_EQ(model()->selectedCourseIndex(), c.indexAfter);
    }
}

// The title is the selected course's name. Profile mode drops the selection, which leaves the
// title empty.
TEST_F(DashboardWindowTest, WindowTitleFollowsTheSelectedCourse)
{
    model()->setSelectedViewMode(COURSE_VIEW_MODE);
    model()->setSelectedCourseIndex(1);
    EXPECT_EQ(m_controller->window()->windowTitle(), u"Chemistry"_s);
    model()->setSelectedViewMode(PROFILE_VIEW_MODE);
    EXPECT_EQ(m_controller->window()->windowTitle(), QString());
}

// The counts go up and down and below zero: 1 and 3 are busy, 0 is idle, 2 is busy again, and -1
// counts as idle.
TEST_F(DashboardWindowTest, SpinnerFollowsTheNetworkTaskCount)
{
    for (const int count : { 1, 3, 0, 2, -1 }) {
        SCOPED_TRACE(count);
        model()->setNetworkTaskCount(count);
        // The same condition drives three things: the spinner's overlay, the overlay that blocks
        // clicks, and the enable switch, which is its opposite.
        const bool busy = count >= 1;
        EXPECT_EQ(!m_controller->overlayView()->isHidden(), busy);
        EXPECT_EQ(!m_controller->blockingOverlay()->isHidden(), busy);
        EXPECT_EQ(model()->controlsShouldBeEnabled(), !busy);
    }
}

// Goes through controls of the window, the left column and two panels, since one switch has to
// reach all these places.
TEST_F(DashboardWindowTest, EnableSwitchReachesEveryControlAndTheHistoryGetsTheNegation)
{
    TWDashboardLeftViewController *column = m_controller->dashboardLeftViewController();
    const QList<QWidget *> controls = { m_controller->viewButton(), m_controller->addCourseButton(),
        m_controller->accountButton(), m_controller->refreshButton(), column->addCourseButton(),
        m_controller->addCourseView()->addNewCourseButton(), m_controller->manageProfileView() };
    // False comes first, so the second round proves that the controls really come back and were
    // not just enabled from the start.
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
    m_controller->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_controller->window()));
    QToolButton *button = m_controller->accountButton();
    QMenu *menu = m_controller->accountMenu();
    QTest::mouseMove(button);
    // The hover must be real before the menu opens; otherwise its absence at the end would prove
    // nothing.
    ASSERT_TRUE(button->underMouse());
    // An item chosen in the menu, away from the button; as on X11, the button is never told that the
    // pointer left it while the menu had the pointer.
    QTimer::singleShot(0, menu, [menu, button] {
        QCursor::setPos(menu->mapToGlobal(menu->rect().center()));
        menu->hide();
        // Hiding the menu and moving the pointer may already have cleared the hover flag. It is
        // set again here, so the clean-up after the menu has a stale flag to remove.
        button->setAttribute(Qt::WA_UnderMouse, true);
    });
    // The timer above is started before this click because a menu may run its own event loop
    // inside it. The queued lambda then hides the menu from within that loop and lets the click
    // return.
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(button->isDown());
    EXPECT_FALSE(button->underMouse()) << "no hover frame left behind";
}

// The controls are switched off first and must stay off through two posts that lack the key, one
// with no values at all and one with an unrelated value of true.
TEST_F(DashboardWindowTest, ControlsNotificationNeedsItsEnabledValue)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const QString name = QString::fromLatin1(kDashboardControlsShouldBeEnabledNotification);
    center.post(name, nullptr, { { QString::fromLatin1(kDashboardControlsEnabledKey), false } });
    EXPECT_FALSE(m_controller->refreshButton()->isEnabled());
    center.post(name, nullptr, {});
    center.post(name, nullptr, { { u"other"_s, true } });
    EXPECT_FALSE(m_controller->refreshButton()->isEnabled());
    center.post(QString::fromLatin1(kShowDashboardProgressIndicatorNotification));
    EXPECT_FALSE(m_controller->overlayView()->isHidden());
    // Hiding the indicator does more than remove the spinner: it also enables the controls that
    // the first post had switched off.
    center.post(QString::fromLatin1(kHideDashboardProgressIndicatorNotification));
    EXPECT_TRUE(m_controller->overlayView()->isHidden());
    EXPECT_TRUE(m_controller->refreshButton()->isEnabled());
}

TEST_F(DashboardWindowTest, DividerLimitsFollowTheWindowWidthAndTheColumnState)
{
    QWidget *window = m_controller->window();
    window->resize(1000, 700);
    // 360 is 1000 less 640, which is also the minimum width with the column closed. The same sum
    // at 1200 would give 560, but the limit stays at 400.
    EXPECT_EQ(m_controller->splitViewConstrainMaxCoordinate(0), 360);
    window->resize(1200, 700);
    EXPECT_EQ(m_controller->splitViewConstrainMaxCoordinate(0), 400);
    // The split has one divider, number 0. Index 1 gets 0 for both limits.
    EXPECT_EQ(m_controller->splitViewConstrainMaxCoordinate(1), 0);
    model()->setSidebarExpanded(true);
    EXPECT_EQ(m_controller->splitViewConstrainMinCoordinate(0), 100);
    EXPECT_EQ(m_controller->splitViewConstrainMinCoordinate(1), 0);
    // When the window is resized the left column keeps its width, and the side with the panels
    // takes up the difference.
    EXPECT_FALSE(m_controller->splitViewShouldAdjustSizeOfSubview(
        m_controller->dashboardLeftViewController()->view()));
    EXPECT_TRUE(
        m_controller->splitViewShouldAdjustSizeOfSubview(m_controller->addCourseView()->parentWidget()));
}

// Follows the window's minimum and width through an open column, a collapsed one and a reopened
// one.
TEST_F(DashboardWindowTest, MinimumSizeMakesRoomForTheOpenColumn)
{
    QWidget *window = m_controller->window();
    window->resize(1200, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    m_controller->splitView()->setSizes({ 250, 950 });
    // Called directly so that the minimum is worked out from the sizes just set. A column of 250
    // plus 640 for the rest gives 890.
    m_controller->splitViewDidResizeSubviews();
    EXPECT_EQ(window->minimumSize(), QSize(890, 480));

    // Closing the column gives back its share: the minimum falls from 890 to 640, and the window
    // goes from 1200 to 1200 - 250 = 950.
    model()->setSidebarExpanded(false);
    EXPECT_EQ(m_controller->splitView()->sizes().value(0), 0);
    EXPECT_EQ(window->minimumSize(), QSize(640, 480));
    EXPECT_EQ(m_controller->splitViewConstrainMinCoordinate(0), 0);
    // Collapsing narrowed the window by the column's width.
    EXPECT_EQ(window->width(), 950);

    model()->setSidebarExpanded(true);
    // The reopened column gets 200, not the 250 it had before it was closed.
    EXPECT_EQ(m_controller->splitView()->sizes().value(0), 200);
    EXPECT_TRUE(m_controller->viewMenu()->actions().value(0)->isChecked());
}

// Compares with the state found at the start, so the test holds whether the column begins open or
// closed.
TEST_F(DashboardWindowTest, ShowCoursesItemTogglesTheColumnAndOtherItemsDoNothing)
{
    const bool before = model()->sidebarExpanded();
    m_controller->viewMenu()->actions().value(1)->trigger(); // "Show Toolbar"
    EXPECT_EQ(model()->sidebarExpanded(), before);
    m_controller->viewMenu()->actions().value(0)->trigger();
    EXPECT_EQ(model()->sidebarExpanded(), !before);
}

// The tick must follow the column's real width, so both are read before and after the toggle. The
// window is shown first to give the splitter real sizes.
TEST_F(DashboardWindowTest, TheViewMenuTicksShowCoursesWhileTheColumnShowsAndNamesKeysAsLinuxDoes)
{
    QWidget *window = m_controller->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QAction *showCourses = m_controller->viewMenu()->actions().value(0);
    ASSERT_GT(m_controller->splitView()->sizes().value(0), 0) << "the column shows at first";
    EXPECT_TRUE(showCourses->isChecked());
    showCourses->trigger();
    EXPECT_EQ(m_controller->splitView()->sizes().value(0), 0);
    EXPECT_FALSE(showCourses->isChecked());

    // Qt menus show what follows the tab in an item's text as its shortcut, so label and keys are
    // checked as two parts of one string.
    const QString fullScreen = m_controller->viewMenu()->actions().value(2)->text();
    EXPECT_TRUE(fullScreen.startsWith(u"Enter Full Screen\t"_s)) << fullScreen.toStdString();
    EXPECT_TRUE(fullScreen.endsWith(u"Ctrl+Shift+F"_s)) << fullScreen.toStdString();
}

// The course strip's buttons take real clicks after every panel: none lies over them.
TEST_F(DashboardWindowTest, EveryPanelLeavesTheCourseStripsButtonsClickable)
{
    QWidget *window = m_controller->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    TWDashboardToolbarViewController *strip = m_controller->courseToolbarViewController();
    // The list flag and the index are set before the mode, so that a course is already selected
    // when the course panel and its strip appear.
    model()->setIsActiveCourseSelected(true);
    model()->setSelectedCourseIndex(0);
    model()->setSelectedViewMode(COURSE_VIEW_MODE);
    ASSERT_TRUE(strip->rootView()->isVisible());

    // Through the window, as the pointer's press would go: to whatever lies at the button's centre.
    const auto click = [&](QPushButton *button, int modeAfter) {
        // childAt() gives the topmost child at that point, so a panel or overlay lying over the
        // button would be returned in its place and named in the failure.
        const QPoint centre = button->mapTo(window, button->rect().center());
        EXPECT_EQ(window->childAt(centre), button) << button->text().toStdString();
        // Sent to the native window and not to the button, because a click sent to the widget
        // itself would reach it even when it is covered.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, centre);
        EXPECT_EQ(model()->selectedViewMode(), modeAfter) << button->text().toStdString();
    };
    // Posts what a press on row 0 of the active courses posts. Profile and add-course drop the
    // selection, so setting the view mode alone would not bring a course back.
    const auto backToTheCourse = [] {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kCoursesTableRowWasPressedNotification),
            nullptr,
            { { QString::fromLatin1(kCoursesTableRowKey), 0 },
                { QString::fromLatin1(kCoursesTableIdKey), QString::fromLatin1(kActiveCoursesTableId) } });
    };
    const struct {
        const char *panel;
        std::function<void()> show;
    } panelsShown[] = {
        { "roster", [&] { click(strip->rosterButton(), ROSTER_VIEW_MODE); } },
        { "history", [&] { click(strip->sessionHistoryButton(), HISTORY_VIEW_MODE); } },
        { "profile",
            [&] {
                m_controller->accountMenu()->actions().value(0)->trigger(); // "My Profile"
                EXPECT_EQ(model()->selectedViewMode(), PROFILE_VIEW_MODE);
                // The strip belongs to a course, so it is hidden in profile mode and must come
                // back with the row press that follows.
                EXPECT_FALSE(strip->rootView()->isVisible());
                backToTheCourse();
            } },
        { "add course",
            [&] {
                model()->setSelectedViewMode(ADD_COURSE_VIEW_MODE);
                backToTheCourse();
            } },
    };
    for (const auto &shown : panelsShown) {
        SCOPED_TRACE(shown.panel);
        shown.show();
        ASSERT_TRUE(strip->rootView()->isVisible());
        // Goes through all three modes and ends on the course again, so the next panel starts from
        // the same state. Each click checks both that the button is on top and that the mode
        // changed.
        click(strip->courseButton(), COURSE_VIEW_MODE);
        click(strip->sessionHistoryButton(), HISTORY_VIEW_MODE);
        click(strip->rosterButton(), ROSTER_VIEW_MODE);
        click(strip->courseButton(), COURSE_VIEW_MODE);
    }
}

// The menu of the arrow beside the start button: its items are drawn in a colour that shows on its
// background, and a click on one acts.
TEST_F(DashboardWindowTest, TheSessionMenuBesideTheStartButtonIsReadableAndClickable)
{
    QWidget *window = m_controller->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    model()->setIsActiveCourseSelected(true);
    model()->setSelectedCourseIndex(0);
    model()->setSelectedViewMode(COURSE_VIEW_MODE);
    TWCourseView *panel = m_controller->courseView();
    QComboBox *popUp = panel->sessionPopUpButton();

    // The menu is opened by the separate arrow button, while its items belong to the combo box,
    // whose view is what appears.
    QTest::mouseClick(panel->chooseSessionButton(), Qt::LeftButton);
    QAbstractItemView *menu = popUp->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu->window()));
    // The title item is the face's, not a line of the menu.
    EXPECT_TRUE(static_cast<QListView *>(menu)->isRowHidden(0));
    // Compares the colours the view would draw with: text that is fully transparent, or the same
    // as the base colour, could not be read.
    const QColor text = menu->palette().color(QPalette::Text);
    const QColor background = menu->palette().color(QPalette::Base);
    EXPECT_NE(text.alpha(), 0);
    EXPECT_NE(text, background);

    // The picture of each item holds more than its background: the title is drawn.
    for (const int row : { 1, 2 }) {
        SCOPED_TRACE(row);
        const QRect item = menu->visualRect(menu->model()->index(row, 0));
        ASSERT_FALSE(item.isEmpty());
        // Renders just this item's rectangle. The palette check above cannot tell whether the
        // title is really painted.
        const QImage picture = menu->viewport()->grab(item).toImage();
        // The pixel at the left edge, halfway down, is taken as the background. An item painted in
        // one flat colour gives a count of 0, and a drawn title gives far more than 20.
        const QRgb first = picture.pixel(0, picture.height() / 2);
        int differing = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                differing += picture.pixel(x, y) != first ? 1 : 0;
        EXPECT_GT(differing, 20) << "a blank item";
    }

    QObject listener;
    int starts = 0;
    NotificationCenter::defaultCenter().addObserver(&listener,
        QString::fromLatin1(kStartCourseSessionNotification), nullptr,
        [&](const Notification &) { ++starts; });
    // Measured while the menu is still open. Row 1 is its first visible line, since row 0 is
    // hidden.
    const QRect polling = menu->visualRect(menu->model()->index(1, 0));
    // An item view takes its mouse events through the viewport, and visualRect() is in viewport
    // coordinates, so the click goes there and not to the view.
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, polling.center());
    // Exactly one start: the choice must not be reported twice, for instance once for the press
    // and once for the closing menu.
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(menu->isVisible());
}

// Records the window levels asked for, in order, around the quit question. A plain QObject serves
// as the session, since these tests need no more than one being present.
class QuitTest : public DashboardWindowTest {
protected:
    void SetUp() override
    {
        DashboardWindowTest::SetUp();
        NotificationCenter::defaultCenter().addObserver(&m_listener,
            QString::fromLatin1(kWindowLevelsShouldChangeNotification), nullptr,
            [this](const Notification &n) {
                m_levels.append(n.userInfo.value(QString::fromLatin1(kWindowLevelKey)).toInt());
            });
    }

    QObject m_listener;
    QList<int> m_levels;
    QObject m_session;
};

// With no session running there is nothing to ask, so no alert appears and no window level is
// changed.
TEST_F(QuitTest, WithoutASessionQuitsAtOnce)
{
    EXPECT_TRUE(m_controller->applicationShouldTerminate());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    EXPECT_TRUE(m_levels.isEmpty());
    // A past session's results windows do not count for quitting, only for closing the window.
    m_controller->setResultsCollectionController(&m_session);
    EXPECT_TRUE(m_controller->applicationShouldTerminate());
    // The same results object that lets the application quit does keep the window from closing, so
    // the two questions have different conditions.
    EXPECT_FALSE(m_controller->windowShouldClose());
}

TEST_F(QuitTest, DontQuitIsTheDefaultAndRestoresTheStatusLevel)
{
    m_controller->setCourseSessionToolbar(&m_session);
    // The answer is an index into the alert's buttons and must be set before the question comes. 0
    // is "Don't Quit", the first in the list checked below.
    m_alerts.answerWith(0);
    EXPECT_FALSE(m_controller->applicationShouldTerminate());
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    const Alert &alert = m_alerts.alerts().first();
    EXPECT_EQ(alert.messageText, QString::fromLatin1(kQuitAlertMessage));
    EXPECT_EQ(alert.informativeText, QString::fromLatin1(kQuitAlertInformative));
    EXPECT_EQ(alert.buttons, QStringList({ u"Don't Quit"_s, u"Quit KELO Dedezeraz"_s }));
    EXPECT_EQ(alert.windowLevel, kStatusWindowLevel) << "the live session's toolbar would cover it";
    // The level goes to normal before the question and back to status after the refusal, because
    // the session goes on.
    EXPECT_EQ(m_levels, QList<int>({ kNormalWindowLevel, kStatusWindowLevel }));
    EXPECT_FALSE(m_controller->windowShouldClose());
}

// Answer 1 is the second button, which quits. The level is lowered for the question but not raised
// again, since no session remains to need it.
TEST_F(QuitTest, QuitButtonEndsAQuizzingSession)
{
    m_controller->setQuizzingSessionWindowController(&m_session);
    m_alerts.answerWith(1);
    EXPECT_TRUE(m_controller->applicationShouldTerminate());
    EXPECT_EQ(m_levels, QList<int>({ kNormalWindowLevel }));
}

// Compares the number of registrations before and after one controller's life. It uses no fixture,
// because a fixture's own controller would add registrations.
TEST(DashboardWindowTeardown, LeavesNoObserverBehind)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // A post drops what objects gone earlier left behind, so the count starts from live registrations.
    center.post(u"dashboardTeardownTestSettles"_s);
    const int before = center.registrationCount();
    {
        TWDependencyResolver resolver;
        auto controller = std::make_unique<TWDashboardWindowController>(nullptr, resolver);
        // Proves that the controller does register observers. Without this, equal counts at the
        // end could mean that it never had any.
        EXPECT_GT(center.registrationCount(), before);
        // The QPointer turns null when the window is destroyed, which shows that the controller
        // takes its window with it.
        QPointer<QWidget> window = controller->window();
        controller.reset();
        EXPECT_TRUE(window.isNull());
    }
    // Counted before any post could drop a forgotten registration of a destroyed observer.
    EXPECT_EQ(center.registrationCount(), before);
}

} // namespace

namespace {

// A course window that records what it was opened with, and closes as the real one tells its opener.
struct RecordedCourseWindow : QObject, CourseWindow {
    // Filled in by the factory right after construction, so a test can read it as soon as the
    // window has been opened.
    CourseWindowArguments arguments;
    QWidget window;
    QObject *object() override { return this; }
    // The interface asks for a non-const widget from a const method, while the widget here is a
    // plain member, hence the cast.
    QWidget *courseWindow() const override { return const_cast<QWidget *>(&window); }
    // Does not close the widget. It posts the message by which the opener learns of a close, with
    // this object as the sender.
    void close()
    {
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kClearCreateCourseControllerReferenceNotification), this);
    }
};

// Replaces the course window's factory with one that makes recorders, so a test sees what the
// dashboard passes without opening the real window.
class DashboardCourseWindowTest : public DashboardWindowTest {
protected:
    void SetUp() override
    {
        // Starts from the standard set and changes one entry, so the other session windows are
        // made as usual.
        SessionWindowFactories factories = SessionWindowFactories::standard();
        factories.courseWindow = [this](TWDependencyResolver &, const CourseWindowArguments &arguments) {
            auto window = std::make_unique<RecordedCourseWindow>();
            window->arguments = arguments;
            // The raw pointer is noted before ownership moves to the caller. It is valid only as
            // long as the dashboard keeps the window.
            opened.append(window.get());
            return std::unique_ptr<CourseWindow>(std::move(window));
        };
        // In force before the base SetUp builds the controller, so the controller cannot pick up
        // the standard factory.
        m_factories = std::make_unique<ScopedSessionWindowFactories>(factories);
        DashboardWindowTest::SetUp();
    }

    void TearDown() override
    {
        // The controller belongs to the base class and would otherwise outlive this class's
        // members. It is destroyed first, along with any window still open, while the factories
        // are still installed.
        m_controller.reset();
        m_factories.reset();
    }

    // Guarded copies of the recorded pointers, which turn null when a window is destroyed. Take
    // them while all the recorded windows are alive, since a pointer already dangling cannot be
    // guarded.
    QList<QPointer<QObject>> openedObjects() const
    {
        QList<QPointer<QObject>> objects;
        for (RecordedCourseWindow *window : opened)
            objects.append(window);
        return objects;
    }

    // Windows in the order they were opened. Entries stay after a window is gone, so the size
    // counts all openings so far.
    QList<RecordedCourseWindow *> opened;
    std::unique_ptr<ScopedSessionWindowFactories> m_factories;
};

} // namespace

TEST_F(DashboardCourseWindowTest, TheCourseControlsOpenOneCourseWindowForANewOrTheSelectedCourse)
{
    model()->setInstitutionName(u"Northfield State"_s);
    const VantryID institution = VantryID::randomVantryID();
    model()->setInstitutionId(institution);
    // A course is selected from the start, so the null course of the first window comes from the
    // add button and not from an empty selection.
    model()->setSelectedCourseIndex(1);

    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kAddCourseLeftViewButtonWasPressedNotification));
    ASSERT_EQ(opened.size(), 1);
    // A null course means a new one. The institution's name and id are still passed, taken from
    // the dashboard's model.
    EXPECT_EQ(opened[0]->arguments.course, nullptr);
    EXPECT_FALSE(opened[0]->arguments.isSessionActive);
    EXPECT_EQ(opened[0]->arguments.institutionName, u"Northfield State"_s);
    EXPECT_EQ(opened[0]->arguments.institutionId, institution.description());
    EXPECT_NE(opened[0]->arguments.scoreSettings, nullptr);
    // One at a time: a second press while it is open opens nothing more.
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kCourseSettingsButtonWasPressedNotification));
    // The second press comes from another control, so the limit of one window is shared between
    // adding a course and changing its settings.
    EXPECT_EQ(opened.size(), 1);

    // Once it closed (and its close is over) it is let go, and the settings open on the selected course.
    const QList<QPointer<QObject>> first = openedObjects();
    // The close is announced from inside the window's own method, so the window must not be
    // destroyed during that call. Its release is seen after the posted events have run.
    opened[0]->close();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(first[0].isNull());
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kCourseSettingsButtonWasPressedNotification));
    ASSERT_EQ(opened.size(), 2);
    // The same object as the model's selection, not an equal copy.
    EXPECT_EQ(opened[1]->arguments.course, model()->selectedCourse());
    EXPECT_EQ(opened[1]->arguments.selectedTab, kCourseWindowCourseDetailsTab);
    opened[1]->close();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // A course field that shows its value is no link; a "Not Specified" one opens the settings.
    TWClickableTextField field;
    // The field's own flag and the widget's enabled state are switched together, so that the two
    // agree whichever is read.
    field.setIsEnabled(false);
    field.setEnabled(false);
    // The field is passed as the sender, which is how the receiver can tell a shown value from a
    // link.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kEditCourseNotification), &field);
    EXPECT_EQ(opened.size(), 2);
    field.setIsEnabled(true);
    field.setEnabled(true);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kEditCourseNotification), &field);
    // This window is left open on purpose; TearDown destroys it with the controller.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2]->arguments.course, model()->selectedCourse());
}
