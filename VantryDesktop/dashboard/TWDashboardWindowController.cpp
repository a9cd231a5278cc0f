/*
 * Builds and runs the dashboard window: a top bar, a splitter with the course column on the left
 * and five stacked panels on the right, and overlays that block input during requests. Clicks,
 * menus and notifications change the model's view mode, selected course or sidebar flag, and the
 * model's change signals then show the panel, select the row or load the data. History and roster
 * replies are shown only if their course is still selected. The helpers for sessions, past
 * sessions and the course list share the model, which setModel hands to them.
 */
#include "dashboard/TWDashboardWindowController.h"

#include "dashboard/CourseDictionary.h"
#include "dashboard/DashboardLog.h"
#include "dashboard/LastSelectedCourseStore.h"
#include "dashboard/TWCoursesTableViewController.h"
#include "dashboard/TWDashboardCourseListController.h"
#include "dashboard/TWDashboardLeftViewController.h"
#include "dashboard/TWDashboardPastSessions.h"
#include "dashboard/TWDashboardSessions.h"
#include "dashboard/TWDashboardToolbarModel.h"
#include "dashboard/TWDashboardToolbarViewController.h"
#include "dashboard/TWSessionHistoryViewController.h"

#include "account/profile/AccountSignOut.h"
#include "account/profile/AvatarDownload.h"
#include "account/profile/TWAccountProfileController.h"
#include "account/profile/TWProfileView.h"
#include "courses/TWAddCourseView.h"
#include "courses/TWCourseView.h"
#include "courses/TWCourseViewCourseTitleViewController.h"
#include "courses/TWCourseViewModel.h"
#include "courses/roster/CourseRosterNotifications.h"
#include "courses/roster/TWClickerConflictWindowController.h"
#include "courses/roster/TWCourseRosterViewController.h"
#include "courses/roster/TWCourseRosterViewModel.h"
#include "frame/ApplicationNotifications.h"
#include "frame/TWDependencyResolver.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "frame/telemetry/TWFennic.h"
#include "live/station/KeptStationVotes.h"
#include "session/attendees/AttendeesWindow.h"
#include "session/attendees/TWAttendeesWindowController.h"
#include "session/toolbar/TWMasterToolbarWindowController.h"
#include "widgets/ApplicationMenu.h"
#include "widgets/TWBlockingOverlay.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWImages.h"
#include "widgets/TWLabel.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWWindowControllerBase.h"
#include "widgets/TWWindowFrameMemory.h"

#include "records/PastSessionListV3.h"
#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include "alerts/AlertPresenter.h"
#include "alerts/WindowLevels.h"
#include "bundle/BundleInfo.h"
#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"
#include "notifications/NotificationCenter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

// The resources live in a static library, where nothing would otherwise pull them in: the top bar's
// pictures and the course column's. (The macro declares a function, so it stays outside any namespace.)
static void initDashboardResources()
{
    Q_INIT_RESOURCE(dashboard);
    Q_INIT_RESOURCE(coursecolumn);
}

namespace {

constexpr int kTopBarHeight = 59;
constexpr int kAvatarSide = 25;
constexpr int kCourseToolbarHeight = 30;
// The width the right side always keeps: it is the window's least width when the course column is
// hidden, and it is added to the column's width when the column shows.
constexpr int kPanelsMinimumWidth = 640;
constexpr int kMinimumHeight = 480;
constexpr int kDividerMaximum = 400;
constexpr int kDividerMinimumExpanded = 100;
constexpr int kExpandedDividerPosition = 200;
constexpr int kStartWidth = 1024;
constexpr int kStartHeight = 768;

const QColor kTopToolbarColor = QColor::fromRgbF(0.93f, 0.93f, 0.93f);
const QColor kTopSeparatorBarColor = QColor::fromRgbF(0.85f, 0.85f, 0.85f);
const QColor kCaptionColor = QColor::fromRgbF(0.3333f, 0.3333f, 0.3333f);

QString localized(const char *text)
{
    return QCoreApplication::translate("TWDashboardWindowController", text);
}

QToolButton *topBarButton(const QString &title, const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(title);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(26, 26));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, kCaptionColor);
    button->setPalette(palette);
    QFont font = button->font();
    font.setPointSize(11);
    button->setFont(font);
    return button;
}

// A request about a course failed (its history, its roster, its deletion): a telemetry event naming the
// course, and the alert.
void reportCourseRequestFailure(
    const VantryError &error, int line, const char *operation, const QString &courseId, const char *message)
{
    KeloFennicHttpErrorPayload payload(error);
    // The line number comes from the caller, since one taken here would be the same for every
    // failed request.
    payload.setLogInfo(QString::asprintf("%d %s\n", line, operation));
    payload.setCourseId(courseId);
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
    TWWindowControllerBase::showErrorWithMessage(localized(message));
}

// Sends the floating session windows to a level while an alert of the dashboard shows.
void postWindowLevel(QObject *sender, int level)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kWindowLevelsShouldChangeNotification),
        sender, { { QString::fromLatin1(kWindowLevelKey), level } });
}

// Keeps the course strip across the container's top and the plain panels filling the rest below it: a
// panel laid over the strip, even a blank part of it, would take the clicks meant for its buttons.
class ContainerLayout : public QObject {
public:
    // The container is the parent, so this object lives as long as the widget it watches and
    // nobody has to keep a pointer to it.
    ContainerLayout(QWidget *container, QWidget *strip, QList<QWidget *> belowStrip)
        : QObject(container)
        , m_strip(strip)
        , m_belowStrip(std::move(belowStrip))
    {
        container->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            // The filter is installed on the container alone, so the watched object is a widget
            // and the cast holds.
            const QSize size = static_cast<QWidget *>(watched)->size();
            m_strip->setGeometry(0, 0, size.width(), kCourseToolbarHeight);
            // The height is held at 0 or more: a container 20 high would otherwise give the panels
            // 20 - 30 = -10.
            for (QWidget *panel : m_belowStrip)
                panel->setGeometry(
                    0, kCourseToolbarHeight, size.width(), std::max(0, size.height() - kCourseToolbarHeight));
        }
        // The event is passed on, so the container still handles its own resize.
        return false;
    }

private:
    QWidget *m_strip;
    QList<QWidget *> m_belowStrip;
};

} // namespace

TWDashboardWindowController::TWDashboardWindowController(
    DashboardWindowDelegate *delegate, TWDependencyResolver &resolver)
    : m_delegate(delegate)
    , m_resolver(resolver)
{
    qCDebug(lcKeloDashboard, "%d %s %s", __LINE__, Q_FUNC_INFO, "created");
    // Comes first because it makes the model and the session history panel that the helpers below
    // are given. setModel runs inside it while both helpers are still null, so they get their
    // first model through their constructors.
    buildWindow();
    m_sessions = std::make_unique<TWDashboardSessions>(*this, m_model, m_resolver);
    // The first hook reloads the selected course's history. The second records the open results
    // collection, and windowShouldClose refuses to close the window while one is recorded.
    m_pastSessions
        = std::make_unique<TWDashboardPastSessions>(*this, m_model, m_sessionHistoryController, m_resolver,
            TWDashboardPastSessions::Hooks { [this] { loadCourseSessionHistoryForSelectedCourse(); },
                [this](QObject *collection) { m_resultsCollectionController = collection; } });
    // Read once, here: createCourse uses this factory for the whole life of the window and opens
    // nothing if it is empty.
    m_courseWindowFactory = SessionWindowFactories::current().courseWindow;
    // Sessions an earlier run left during an outage, or that were live when it ended: their station votes,
    // then their end, go to the service. The station's votes of this run's sessions are written down before
    // they go.
    KeptStationVotes::current().writeStationVotesDown();
    KeptStationVotes::current().resume(KeptStationVotes::endingThrough(m_resolver),
        KeptStationVotes::signedInUserId(m_resolver),
        TWMasterToolbarWindowController::gatewayServerFromServerString(m_resolver.currentServerString()));
}

TWDashboardWindowController::TWDashboardWindowController(
    const VantryID &startPollCourseId, DashboardWindowDelegate *delegate, TWDependencyResolver &resolver)
    : TWDashboardWindowController(delegate, resolver)
{
    // The other constructor has already built the window and with it the course list, so the id
    // can be handed on at once.
    m_courseList->setStartPollCourseId(startPollCourseId);
}

TWDashboardWindowController::~TWDashboardWindowController()
{
    qCDebug(lcKeloDashboard, "%d %s %s", __LINE__, Q_FUNC_INFO, "released");
    // The helpers and the course window go first, while the window, the model and the panels they
    // were given still exist.
    m_pastSessions.reset();
    m_sessions.reset();
    m_courseWindow.reset();
    // The splitter's handler reads the model and the window's size, which are taken apart below,
    // so it is cut off before that starts.
    if (m_splitView != nullptr)
        disconnect(m_splitView, nullptr, this, nullptr);
    // Without this a resize or close event during the teardown would run the filter on members
    // that are already deleted.
    if (m_window != nullptr)
        m_window->removeEventFilter(this);
    removeObservers();
    delete m_clickerConflictWindow.data();
    if (m_rosterViewController != nullptr)
        m_rosterViewController->cleanup();
    if (m_courseView != nullptr)
        m_courseView->cleanup();
    delete m_courseList;
    // setModel, called next, hands its model to the course list whenever this pointer is set, so
    // it must be null once the list is deleted.
    m_courseList = nullptr;
    // Goes through setModel so that the model is disconnected and cleaned up before it is deleted
    // as this object's child.
    setModel(nullptr);
    delete m_dashboardLeftViewController;
    // Made without a parent, so it is deleted by hand. Its root view belongs to the container by
    // now, and the controller's destructor therefore leaves it to the window.
    delete m_toolbarViewController;
    // A top-level window without a parent; deleting it takes the top bar, the splitter and the
    // panels along as its children.
    delete m_window.data();
}

DashboardWindowFactory TWDashboardWindowController::factory()
{
    // Only a poll start with a course id takes the first constructor; a poll start without one
    // opens the plain dashboard. A quiz start opens the plain dashboard too and hands over its id
    // afterwards, even an empty one.
    return
        [](DashboardStart start, const std::optional<VantryID> &courseId, DashboardWindowDelegate *delegate,
            TWDependencyResolver &resolver) -> std::unique_ptr<DashboardWindow> {
            if (start == DashboardStart::StartPoll && courseId)
                return std::make_unique<TWDashboardWindowController>(*courseId, delegate, resolver);
            auto controller = std::make_unique<TWDashboardWindowController>(delegate, resolver);
            if (start == DashboardStart::StartQuiz)
                controller->setStartQuizCourseId(courseId);
            return controller;
        };
}

void TWDashboardWindowController::buildWindow()
{
    // A static initialiser runs once, so the resources are registered by the first window and not
    // again by later ones.
    static const bool loaded = (initDashboardResources(), true);
    Q_UNUSED(loaded);
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("TWDashboardWindow"));
    m_window->resize(kStartWidth, kStartHeight);
    m_window->setMinimumSize(kPanelsMinimumWidth, kMinimumHeight);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, kTopToolbarColor);
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    // Made before the panels, because it creates the profile panel that goes into the container
    // below.
    m_profile = new TWAccountProfileController(m_resolver, AvatarDownload::serviceBaseAddress(), this);
    m_profile->setParentWindow(m_window);

    auto *frameLayout = new QVBoxLayout(m_window);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    // Linux has no menu bar of the application's own: the dashboard carries the application menu.
    auto *menuBar = new QMenuBar(m_window);
    menuBar->setObjectName(QStringLiteral("dashboardMenuBar"));
    ApplicationMenu::addTo(menuBar);
    addSessionMenu(menuBar);
    frameLayout->setMenuBar(menuBar);
    buildTopBar(m_window);
    frameLayout->addWidget(m_topToolbarView);

    m_splitView = new QSplitter(Qt::Horizontal, m_window);
    m_splitView->setObjectName(QStringLiteral("splitView"));
    m_splitView->setHandleWidth(1);
    m_splitView->setChildrenCollapsible(true);
    frameLayout->addWidget(m_splitView, 1);

    m_dashboardLeftViewController = new TWDashboardLeftViewController;
    m_containerView = new QWidget;
    m_containerView->setObjectName(QStringLiteral("containerView"));
    QPalette white = m_containerView->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_containerView->setPalette(white);
    m_containerView->setAutoFillBackground(true);

    // Starts without a model, since the panels are built before the model;
    // updateDashboardController hands it over further down.
    m_toolbarViewController = new TWDashboardToolbarViewController(nullptr, m_resolver);
    QWidget *strip = m_toolbarViewController->rootView();
    // From here on the container owns the strip, and the strip's controller no longer deletes it.
    strip->setParent(m_containerView);
    // The size the container is expected to get: 1024 - 200 = 824 wide and 768 - 59 = 709 high,
    // which leaves 709 - 30 = 679 below the strip.
    const QSize containerSize(kStartWidth - kExpandedDividerPosition, kStartHeight - kTopBarHeight);
    m_containerView->resize(containerSize);
    const int belowStripHeight = containerSize.height() - kCourseToolbarHeight;
    // The course panels follow the container by their own autoresizing, and place their pieces as they
    // grow from no width.
    m_addCourseView
        = new TWAddCourseView(QRect(0, kCourseToolbarHeight, 0, belowStripHeight), m_containerView);
    m_addCourseView->resize(containerSize.width(), belowStripHeight);
    m_manageProfileView = m_profile->createProfileView(QRect(QPoint(0, 0), containerSize), m_containerView);
    m_courseView = new TWCourseView(QRect(0, kCourseToolbarHeight, 0, belowStripHeight), m_containerView);
    m_courseView->resize(containerSize.width(), belowStripHeight);
    m_sessionHistoryController = new TWSessionHistoryViewController(
        QRect(0, kCourseToolbarHeight, 0, belowStripHeight), m_resolver, m_containerView);
    m_sessionHistoryController->resize(containerSize.width(), belowStripHeight);
    // The same object under a second pointer, kept so that selectedViewModeChanged can treat every
    // panel as a plain widget.
    m_sessionHistoryView = m_sessionHistoryController;
    m_rosterViewController = new TWCourseRosterViewController(m_resolver, m_containerView);
    m_rosterViewController->hide();
    m_rosterView = m_rosterViewController;
    // Only the profile and roster panels are handed over: the others follow the container by
    // themselves. The container owns the new object, so no pointer is kept.
    new ContainerLayout(m_containerView, strip, { m_manageProfileView, m_rosterView });
    // Above every panel, whatever their frames become.
    strip->raise();
    connect(m_addCourseView, &TWAddCourseView::createCourse, this, [] {
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kAddCourseLeftViewButtonWasPressedNotification));
    });

    m_splitView->addWidget(m_dashboardLeftViewController->view());
    m_splitView->addWidget(m_containerView);
    // Width gained or lost by resizing the window goes to the panels; the column keeps its own.
    m_splitView->setStretchFactor(0, 0);
    m_splitView->setStretchFactor(1, 1);
    m_splitView->setSizes({ kExpandedDividerPosition, kStartWidth - kExpandedDividerPosition });
    // The splitter numbers its first movable handle 1, while the limit methods count dividers from
    // 0, hence index - 1. In a window 1024 wide the range with the column open is 100 to 384, so a
    // drag to 50 is put back to 100 and one to 390 to 384. The upper limit is raised to at least
    // the lower one, because std::clamp needs its limits in order.
    connect(m_splitView, &QSplitter::splitterMoved, this, [this](int position, int index) {
        const int clamped = std::clamp(position, splitViewConstrainMinCoordinate(index - 1),
            std::max(splitViewConstrainMinCoordinate(index - 1), splitViewConstrainMaxCoordinate(index - 1)));
        // Setting the sizes by code sends no splitterMoved, so the correction does not call this
        // handler again.
        if (clamped != position)
            m_splitView->setSizes({ clamped, m_splitView->width() - clamped });
        splitViewDidResizeSubviews();
    });

    m_overlayView = new TWProgressIndicatorView(m_window);
    m_overlayView->setObjectName(QStringLiteral("overlayView"));
    m_overlayView->hide();

    // From here on resize events reach layoutOverlays while this method is still running, which is
    // why that method checks the blocking overlay for null.
    m_window->installEventFilter(this);

    m_courseList = new TWDashboardCourseListController(*this, m_resolver);
    m_courseList->createObservers();
    // The delegate is null once signOut has handed it away, so a course list that finishes loading
    // after that reports to nobody.
    connect(m_courseList, &TWDashboardCourseListController::initializationCompleted, this, [this] {
        if (m_delegate != nullptr)
            m_delegate->initializationCompleted();
    });
    connect(m_courseList, &TWDashboardCourseListController::initializationFailed, this, [this] {
        if (m_delegate != nullptr)
            m_delegate->initializationFailed();
    });
    connect(m_courseList, &TWDashboardCourseListController::archivedBannersShownChanged, this,
        [this](bool shown) {
            if (shown)
                m_sessionHistoryController->showArchivedCoursesBanner();
            else
                m_sessionHistoryController->hideArchivedCoursesBanner();
        });
    connect(m_courseList, &TWDashboardCourseListController::archivedBannersShownChanged, this,
        [this](bool shown) {
            if (shown)
                m_rosterViewController->showArchivedCoursesBanner();
            else
                m_rosterViewController->hideArchivedCoursesBanner();
        });
    // A reply for a course no longer selected is not shown under this one's name.
    connect(this, &TWDashboardWindowController::rosterLoaded, this,
        [this](const KeloRosterPtr &roster, const QString &courseId) {
            if (isSelectedCourse(courseId))
                m_rosterViewController->model()->setupActiveAndRemovedStudentsWithRoster(roster, courseId);
        });
    // A web launch's course starts its session as the course panel's buttons would.
    connect(m_courseList, &TWDashboardCourseListController::startCourseSessionRequested, this,
        [this](const JsonDictPtr &course) { m_sessions->startCourseSessionWithCourse(course); });
    // The sessions helper is made only after buildWindow returns; the handler looks it up when the
    // signal arrives, not while it is being connected.
    connect(m_courseList, &TWDashboardCourseListController::createQuizzingSessionRequested, this,
        [this](
            const JsonDictPtr &course) { m_sessions->displayCreateQuizzingSessionWindowForCourse(course); });
    createObservers();
    // The model comes after the menus and panels because setModel ticks the "Show Courses" item
    // from it straight away. The observers registered just above check for a missing model
    // themselves.
    setModel(new TWDashboardModel(this));
    m_toolbarViewController->updateDashboardController(m_model);
    connectProfile();

    // Made after all the panels and raised over them, so it covers the whole window when it shows.
    m_blockingOverlay = TWBlockingOverlay::createBlockingOverlayWithFrame(m_window->rect());
    m_blockingOverlay->setObjectName(QStringLiteral("blockingOverlay"));
    m_blockingOverlay->setParent(m_window);
    // Invisible: while the controls are off it swallows clicks without being seen.
    auto *invisible = new QGraphicsOpacityEffect(m_blockingOverlay);
    invisible->setOpacity(0.0);
    m_blockingOverlay->setGraphicsEffect(invisible);
    m_blockingOverlay->hide();
    layoutOverlays();
    splitViewDidResizeSubviews();
}

void TWDashboardWindowController::connectProfile()
{
    connect(
        m_profile, &TWAccountProfileController::accountTitleChanged, m_accountButton, &QToolButton::setText);
    connect(m_profile, &TWAccountProfileController::avatarChanged, m_accountAvatarImageView,
        [this](const QImage &image) { m_accountAvatarImageView->setPixmap(QPixmap::fromImage(image)); });
    // The model is looked up when the signal arrives, so the institution goes to the model held
    // then, and is dropped if there is none.
    connect(m_profile, &TWAccountProfileController::modelInstitutionIdChanged, this,
        [this](const std::optional<VantryID> &id) {
            if (m_model != nullptr)
                m_model->setInstitutionId(id);
        });
    connect(m_profile, &TWAccountProfileController::modelInstitutionNameChanged, this,
        [this](const QString &name) {
            if (m_model != nullptr)
                m_model->setInstitutionName(name);
        });
    // Profile requests use the same overlay as the course requests, so the whole dashboard is
    // blocked while one runs.
    connect(m_profile, &TWAccountProfileController::profileRequestStarted, this,
        &TWDashboardWindowController::startSpinnerAnimationWithDelay);
    connect(m_profile, &TWAccountProfileController::profileRequestFinished, this,
        &TWDashboardWindowController::endSpinnerAnimation);
}

void TWDashboardWindowController::addSessionMenu(QMenuBar *menuBar)
{
    QMenu *menu = menuBar->addMenu(localized("Session"));
    menu->setObjectName(QStringLiteral("dashboardSessionMenu"));
    QAction *start = menu->addAction(localized(kStartPollingSession));
    start->setObjectName(QStringLiteral("startPollingSessionMenuItem"));
    // The shortcut belongs to the action, so it works without opening the menu as long as the
    // action is enabled.
    start->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(start, &QAction::triggered, this, &TWDashboardWindowController::startPollingSessionFromMenu);
    // The open menu shows whether the item can act now; closed, the item keeps its key, which says why not
    // when it cannot.
    connect(menu, &QMenu::aboutToShow, this, [this, start] {
        start->setEnabled(m_courseView != nullptr && m_courseView->canStartPollingSession());
    });
    connect(menu, &QMenu::aboutToHide, start, [start] { start->setEnabled(true); });
}

void TWDashboardWindowController::startPollingSessionFromMenu()
{
    // The course panel decides whether a session can start and answers true when it took the
    // request. A reason is worked out only after it has said no.
    if (m_courseView != nullptr && m_courseView->startPollingSession())
        return;
    const QString reason = whyNoPollingSessionStarts();
    qCInfo(lcKeloDashboard, "No polling session to start: %s", qUtf8Printable(reason));
    TWWindowControllerBase::showErrorWithMessage(reason);
}

// The checks run from the strongest reason to the weakest and the first that holds is given. With
// a quiz running and an archived course selected, the answer is the session under way, not the
// archived course. The busy text is what remains when none of the named reasons applies.
QString TWDashboardWindowController::whyNoPollingSessionStarts() const
{
    if (m_courseSessionToolbar != nullptr || m_quizzingSessionWindowController != nullptr)
        return localized(kNoSessionUnderWayMessage);
    if (m_model != nullptr && m_model->isArchivedCourseSelected())
        return localized(kNoSessionArchivedMessage);
    // Both the model and the course panel must hold a course: a model that has a selection is not
    // enough while the panel has none.
    if (m_model == nullptr || m_model->selectedCourse() == nullptr || m_courseView == nullptr
        || m_courseView->instructorCourse() == nullptr)
        return localized(kNoSessionNoCourseMessage);
    return localized(kNoSessionBusyMessage);
}

void TWDashboardWindowController::buildTopBar(QWidget *frameView)
{
    m_topToolbarView = new QWidget(frameView);
    m_topToolbarView->setObjectName(QStringLiteral("topToolbarView"));
    m_topToolbarView->setFixedHeight(kTopBarHeight);
    auto *layout = new QHBoxLayout(m_topToolbarView);
    layout->setContentsMargins(10, 2, 10, 3);
    layout->setSpacing(14);

    m_viewButton = topBarButton(localized("View"), QStringLiteral("viewButton"), m_topToolbarView);
    m_viewButton->setIcon(QIcon(QStringLiteral(":/dashboard/Dashboard_Header_View.svg")));
    m_viewMenu = new QMenu(m_viewButton);
    m_showCoursesAction = m_viewMenu->addAction(localized(kShowCourses));
    // The click flips the tick by itself. sidebarExpandedChanged then sets it again from the
    // model, so the tick ends up saying what the column does.
    m_showCoursesAction->setCheckable(true);
    QAction *showToolbar = m_viewMenu->addAction(localized("Show Toolbar"));
    showToolbar->setCheckable(true);
    showToolbar->setChecked(true);
    // Ticked and disabled: the entry shows a state and cannot be chosen.
    showToolbar->setEnabled(false);
    // The key in the names of this desktop (Ctrl+Shift+F), not in the Mac's symbols.
    QAction *fullScreen = m_viewMenu->addAction(localized("Enter Full Screen") + QLatin1Char('\t')
        + QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F).toString(QKeySequence::NativeText));
    fullScreen->setEnabled(false);
    m_viewButton->setMenu(m_viewMenu);
    m_viewButton->setPopupMode(QToolButton::InstantPopup);
    connect(m_viewMenu, &QMenu::triggered, this, [this](QAction *action) {
        // Compared as text: only "Show Courses" acts.
        if (action->text() == localized(kShowCourses))
            toggleSlidePanel();
    });

    m_addCourseButton
        = topBarButton(localized("New Course"), QStringLiteral("addCourseButton"), m_topToolbarView);
    m_addCourseButton->setIcon(QIcon(QStringLiteral(":/dashboard/Dashboard_Header_NewCourse.svg")));
    // Posts the same notification as the button on the add-course panel, so both end in
    // createCourse with -1 for a new course.
    connect(m_addCourseButton, &QToolButton::clicked, this, [] {
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kAddCourseLeftViewButtonWasPressedNotification));
    });
    m_refreshButton = topBarButton(localized("Refresh"), QStringLiteral("refreshButton"), m_topToolbarView);
    m_refreshButton->setIcon(QIcon(QStringLiteral(":/dashboard/icon_desktop_refresh.svg")));
    connect(m_refreshButton, &QToolButton::clicked, this, &TWDashboardWindowController::refresh);

    m_accountButton = new QToolButton(m_topToolbarView);
    m_accountButton->setObjectName(QStringLiteral("accountButton"));
    m_accountButton->setAutoRaise(true);
    m_accountButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_accountButton->setPopupMode(QToolButton::InstantPopup);
    QFont accountFont = m_accountButton->font();
    accountFont.setPointSize(12);
    m_accountButton->setFont(accountFont);
    m_accountMenu = new QMenu(m_accountButton);
    // Only the view mode changes here; selectedViewModeChanged then clears the course selection,
    // shows the panel and refreshes the profile.
    m_accountMenu->addAction(localized("My Profile"), this, [this] {
        if (m_model != nullptr)
            m_model->setSelectedViewMode(PROFILE_VIEW_MODE);
    });
    m_accountMenu->addAction(localized("Sign Out"), this, &TWDashboardWindowController::signOut);
    m_accountButton->setMenu(m_accountMenu);
    // Whatever was chosen, the attendees window steps aside.
    connect(m_accountMenu, &QMenu::triggered, this, [this] {
        if (AttendeesWindow *attendees
            = m_sessions != nullptr ? m_sessions->attendeesWindowController() : nullptr)
            attendees->updateIsWindowVisible(false);
    });
    m_accountAvatarImageView = new TWLabel(m_topToolbarView);
    m_accountAvatarImageView->setObjectName(QStringLiteral("accountAvatarImageView"));
    m_accountAvatarImageView->setFixedSize(kAvatarSide, kAvatarSide);
    m_accountAvatarImageView->setScaledContents(true);
    // Stands in until the profile controller reports an avatar, which connectProfile puts in its
    // place.
    m_accountAvatarImageView->setPixmap(TWImages::pixmapFromSvg(
        QString::fromLatin1(kProfileAvatarPlaceholderImage), QSize(kAvatarSide, kAvatarSide)));
    // The open menu takes the pointer's events, so the button never hears the pointer leave and would
    // keep its pressed frame after the menu closes; it is told once the menu is gone.
    connect(m_accountMenu, &QMenu::aboutToHide, m_accountButton, [button = m_accountButton] {
        // The button is the timer's context, so the call is dropped if the button is destroyed
        // before the event loop gets to it.
        QTimer::singleShot(0, button, [button] {
            button->setDown(false);
            // The hover mark is cleared only when the pointer really is elsewhere; a menu closed
            // with the pointer over the button leaves it marked.
            if (!button->rect().contains(button->mapFromGlobal(QCursor::pos())))
                button->setAttribute(Qt::WA_UnderMouse, false);
            button->update();
        });
    });

    layout->addWidget(m_viewButton);
    layout->addWidget(m_addCourseButton);
    layout->addWidget(m_refreshButton);
    layout->addStretch(1);
    layout->addWidget(m_accountAvatarImageView);
    layout->addWidget(m_accountButton);

    // The line is no part of the layout: it is placed by hand on the bar's last pixel row, 59 - 1
    // = 58, and layoutOverlays stretches it when the bar changes its width.
    auto *line = new QWidget(m_topToolbarView);
    line->setObjectName(QStringLiteral("topSeparatorBar"));
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, kTopSeparatorBarColor);
    line->setPalette(linePalette);
    line->setAutoFillBackground(true);
    line->setGeometry(0, kTopBarHeight - 1, kStartWidth, 1);
    m_topToolbarView->installEventFilter(this);
}

void TWDashboardWindowController::layoutOverlays()
{
    if (m_window == nullptr)
        return;
    const QRect whole = m_window->rect();
    m_overlayView->setGeometry(whole);
    m_overlayView->raise();
    // Null while buildWindow is still running. It is raised after the progress overlay and so ends
    // above it; startSpinnerAnimationWithDelay puts the progress overlay on top again.
    if (m_blockingOverlay != nullptr) {
        m_blockingOverlay->setGeometry(whole);
        m_blockingOverlay->raise();
    }
    // No member keeps the line, so it is found by its object name; renaming it in buildTopBar
    // would leave it at its first width.
    if (auto *line = m_topToolbarView->findChild<QWidget *>(QStringLiteral("topSeparatorBar")))
        line->setGeometry(-1, kTopBarHeight - 1, m_topToolbarView->width() + 2, 1);
}

bool TWDashboardWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Close:
            // The user closing the window (its title bar, the window manager) is quitting: with no
            // dock to bring the program back, a hidden dashboard would leave it running unseen.
            if (event->spontaneous()) {
                event->ignore();
                windowCloseRequestedByUser();
                return true;
            }
            // A close made by the program reaches this point. It is refused while a session or a
            // results collection is open.
            if (!windowShouldClose()) {
                event->ignore();
                return true;
            }
            // Reached only by a close that goes through, so a refused one neither saves the frame
            // nor marks the window as hidden.
            windowWillClose(m_window);
            break;
        case QEvent::Resize:
            // The overlays are not in the window's layout, so they have to be given the new size
            // by hand.
            layoutOverlays();
            splitViewDidResizeSubviews();
            NotificationCenter::defaultCenter().post(
                QString::fromLatin1(kDashboardWindowDidResizeNotification), this,
                { { QString::fromLatin1(kParentWindowFrameKey), m_window->geometry() } });
            break;
        case QEvent::WindowStateChange:
            // Minimising counts as hidden and restoring as visible, so the model's flag follows
            // the window's state.
            if (m_model != nullptr)
                m_model->setIsWindowVisible(!m_window->isMinimized());
            break;
        default:
            break;
        }
    } else if (watched == m_topToolbarView && event->type() == QEvent::Resize) {
        // The separator follows the bar's own width, so a resize of the bar places it again even
        // when the window sends none.
        layoutOverlays();
    }
    return QObject::eventFilter(watched, event);
}

// ---- Model binding ----

void TWDashboardWindowController::setModel(TWDashboardModel *model)
{
    // Handing in the model already held would otherwise clean it up and delete it under the window.
    if (model == m_model)
        return;
    // The helpers let the old model go while it still exists.
    if (m_courseList != nullptr)
        m_courseList->setModel(model);
    if (m_sessions != nullptr)
        m_sessions->setModel(model);
    if (m_pastSessions != nullptr)
        m_pastSessions->setModel(model);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The old model is let go in order: observers and connections first, then its cleanup, so that
    // changes made while it cleans up no longer reach this window.
    if (m_model != nullptr) {
        for (const char *name :
            { kDidCheckAttendanceSessionStatusNotification, kDidLoadAttendanceInfoNotification })
            center.removeObserver(this, QString::fromLatin1(name), m_model);
        disconnect(m_model, nullptr, this, nullptr);
        m_model->cleanup();
        // Only a model that is this object's child is deleted. One handed in under another owner
        // is cleaned up and left to that owner.
        if (m_model->parent() == this)
            delete m_model.data();
    }
    // A null model is allowed, and the destructor uses it; the window then has nothing to observe,
    // and handlers that can still run check for it.
    m_model = model;
    if (m_model == nullptr)
        return;
    center.addObserver(this, QString::fromLatin1(kDidCheckAttendanceSessionStatusNotification), m_model,
        [this](const Notification &notification) { updateAttendanceAnimationIsHiddenState(notification); });
    // The participants are the attendees window's, which takes them from any sender.
    center.addObserver(
        this, QString::fromLatin1(kDidLoadAttendanceInfoNotification), m_model, [](const Notification &) {});
    observeModelKeys();
}

void TWDashboardWindowController::observeModelKeys()
{
    // All these connections are on this one model and setModel cuts them before it changes
    // m_model, so the handlers may use m_model without a check.
    TWDashboardModel *model = m_model;
    connect(model, &TWDashboardModel::sidebarExpandedChanged, this,
        &TWDashboardWindowController::sidebarExpandedChanged);
    // The column starts as the model says: the item is ticked from the start when it shows.
    m_showCoursesAction->setChecked(model->sidebarExpanded());
    connect(model, &TWDashboardModel::selectedViewModeChanged, this,
        &TWDashboardWindowController::selectedViewModeChanged);
    connect(model, &TWDashboardModel::selectedCourseIndexChanged, this,
        &TWDashboardWindowController::selectedCourseIndexChanged);
    connect(model, &TWDashboardModel::selectedCourseChanged, this,
        &TWDashboardWindowController::selectedCourseChanged);
    connect(model, &TWDashboardModel::isCourseToolbarShowingChanged, this,
        [this] { m_toolbarViewController->rootView()->setVisible(m_model->isCourseToolbarShowing()); });
    connect(model, &TWDashboardModel::isCourseSettingsEnabledChanged, this, [this] {
        m_dashboardLeftViewController->updateEditCourseButtonIsEnabledState(
            m_model->isCourseSettingsEnabled());
    });
    connect(model, &TWDashboardModel::isDeleteCourseEnabledChanged, this, [this] {
        m_dashboardLeftViewController->updateDeleteCourseButtonIsEnabledState(
            m_model->isDeleteCourseEnabled());
    });
    // The same button starts either kind of session; its title follows the model's flag.
    connect(model, &TWDashboardModel::isCreateQuizWindowVisibleChanged, this, [this] {
        m_courseView->setSessionButtonTitle(QString::fromUtf8(
            m_model->isCreateQuizWindowVisible() ? kStartQuizzingSession : kStartPollingSession));
    });
    // Runs at every change of the count, so going from 1 to 2 tasks shows the overlay again, which
    // changes nothing. Only a fall below 1 takes it down.
    connect(model, &TWDashboardModel::networkTaskCountChanged, this, [this] {
        if (m_model->networkTaskCount() < 1)
            endSpinnerAnimation();
        else
            startSpinnerAnimationWithDelay();
    });
}

void TWDashboardWindowController::sidebarExpandedChanged()
{
    if (m_model->sidebarExpanded()) {
        // Opening takes the column's 200 out of the present width, so a window 1024 wide leaves
        // 824 for the panels and the window itself does not grow.
        m_splitView->setSizes({ kExpandedDividerPosition, m_splitView->width() - kExpandedDividerPosition });
        m_showCoursesAction->setChecked(true);
    } else {
        int width = m_splitView->sizes().value(0);
        if (width == 0)
            width = splitViewConstrainMinCoordinate(0);
        // Hiding the column narrows the window by the column's width, so the panels keep theirs:
        // 1024 with a column of 200 becomes 824.
        const QRect frame = m_window->geometry();
        m_splitView->setSizes({ 0, m_splitView->width() });
        // The minimum must drop first. While it still includes the column, 200 + 640 = 840, it
        // would stop the window from shrinking to 824.
        m_window->setMinimumWidth(kPanelsMinimumWidth);
        m_window->setGeometry(frame.adjusted(0, 0, -width, 0));
        m_showCoursesAction->setChecked(false);
    }
    splitViewDidResizeSubviews();
}

void TWDashboardWindowController::selectedCourseIndexChanged()
{
    // The index means a row of the list whose flag is set, so whoever changes the list must set
    // the flags before the index. With neither flag set no table is touched.
    const int row = m_model->selectedCourseIndex();
    if (m_model->isActiveCourseSelected())
        m_dashboardLeftViewController->selectActiveCoursesTableRow(row);
    else if (m_model->isArchivedCourseSelected())
        m_dashboardLeftViewController->selectArchivedCoursesTableRow(row);
}

void TWDashboardWindowController::selectedCourseChanged()
{
    const JsonDictPtr course = m_model->selectedCourse();
    // Without a course only the title is cleared; the panels keep their contents, and the last
    // saved course stays as it was.
    if (course == nullptr) {
        m_window->setWindowTitle(QString());
        return;
    }
    // The choice is stored under the user's id, so it is skipped while there are no credentials.
    // In the empty view mode nothing is stored either.
    if (m_model->selectedViewMode() != EMPTY_VIEW_MODE) {
        const auto credentialsService = m_resolver.getCredentialService();
        const auto credentials = credentialsService != nullptr ? credentialsService->credentials() : nullptr;
        if (credentials != nullptr)
            LastSelectedCourseStore::saveLastSelectedCourse(
                CourseDictionary::identifier(course), credentials->userID());
    }
    m_courseView->setCourseInfoForIndex(course);
    loadSelectedCoursePanel();
    m_window->setWindowTitle(course->value(QStringLiteral("name")).toString());
}

void TWDashboardWindowController::loadSelectedCoursePanel()
{
    if (m_model == nullptr)
        return;
    // Only the history and roster panels need a request of their own; in any other mode this does
    // nothing.
    if (m_model->selectedViewMode() == HISTORY_VIEW_MODE)
        loadCourseSessionHistoryForSelectedCourse();
    else if (m_model->selectedViewMode() == ROSTER_VIEW_MODE)
        loadRosterWithCourseID(CourseDictionary::identifier(m_model->selectedCourse()));
}

// Replies ask this before they touch a panel, because the selection may have changed while they
// travelled. Without a model the answer is no.
bool TWDashboardWindowController::isSelectedCourse(const QString &courseId) const
{
    return m_model != nullptr && CourseDictionary::hasIdentifier(m_model->selectedCourse(), courseId);
}

void TWDashboardWindowController::selectedViewModeChanged()
{
    const QList<QWidget *> panels
        = { m_addCourseView, m_courseView, m_sessionHistoryView, m_rosterView, m_manageProfileView };
    // All panels are hidden first and one is shown afterwards, so two never show together. A mode
    // without a case below, such as the empty one, leaves the right side blank.
    for (QWidget *panel : panels)
        panel->hide();
    switch (m_model->selectedViewMode()) {
    case ADD_COURSE_VIEW_MODE:
        // No course belongs to this panel, and -1 stands for no selection.
        m_model->setSelectedCourseIndex(-1);
        m_addCourseView->show();
        break;
    case COURSE_VIEW_MODE:
        // The mode can also change without a press on the strip, so the "Course" button is turned
        // on here; this posts no notification and so does not come back to this method.
        m_toolbarViewController->updateCourseButtonState(1);
        m_courseView->show();
        updateAttendanceStateForSelectedCourse();
        break;
    case HISTORY_VIEW_MODE:
        m_sessionHistoryView->show();
        updateAttendanceStateForSelectedCourse();
        break;
    case ROSTER_VIEW_MODE:
        m_rosterView->show();
        updateAttendanceStateForSelectedCourse();
        break;
    case PROFILE_VIEW_MODE:
        // The profile belongs to no course either, so the selection is dropped here as well.
        m_model->setSelectedCourseIndex(-1);
        m_manageProfileView->show();
        m_profile->refreshProfile();
        break;
    default:
        break;
    }
}

void TWDashboardWindowController::loadCourseSessionHistoryForSelectedCourse()
{
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    const JsonDictPtr course = m_model != nullptr ? m_model->selectedCourse() : nullptr;
    const QString courseId = CourseDictionary::identifier(course);
    // Empty when the text is no valid id, which includes the empty text of a missing course.
    const std::optional<VantryID> identifier = VantryID::identifierFromString(courseId);
    // Another course's sessions go at once: neither the wait for this course's nor a failure to load them
    // leaves them on show (and for export) under this course's name.
    const QString shownCourseId = m_sessionHistoryController->model()->courseId();
    // Ids are compared without regard to case, so the same course in other letters does not count
    // as another one and its table is not emptied. A signed-out service or an unusable id empties
    // the table too, since no reply will follow to fill it.
    if (api == nullptr || !identifier || shownCourseId.compare(courseId, Qt::CaseInsensitive) != 0) {
        m_sessionHistoryController->updateSessions({});
        m_sessionHistoryController->updateCourseId(courseId);
        m_sessionHistoryController->updateTable();
    }
    if (api == nullptr || !identifier)
        return;
    startSpinnerAnimationWithDelay();
    api->sessionHistoryWithCourseId(*identifier,
        MainQueue::bound(this, [this, courseId](const PastSessionListV3Ptr &list, const VantryError &error) {
            // Comes before every return below, so each reply ends the overlay that its request
            // started, even one for a course no longer selected.
            endSpinnerAnimation();
            // The instructor picked another course while this reply travelled: that course's own load
            // fills the panel.
            if (!isSelectedCourse(courseId))
                return;
            // After a failed reload of the course already shown, the sessions on display stay,
            // because they were not cleared before the request.
            if (error) {
                reportCourseRequestFailure(
                    error, __LINE__, "sessionHistoryWithCourseId", courseId, kSessionHistoryFailedMessage);
                return;
            }
            QList<PastSessionV3Ptr> sessions;
            // A reply with neither an error nor a list is shown as an empty history.
            if (list != nullptr)
                sessions = QList<PastSessionV3Ptr>(list->sessions().cbegin(), list->sessions().cend());
            m_sessionHistoryController->updateSessions(sessions);
            m_sessionHistoryController->updateCourseId(courseId);
            // The table is updated last, when both the sessions and the course id belong to this
            // reply.
            m_sessionHistoryController->updateTable();
        }));
}

void TWDashboardWindowController::loadRosterWithCourseID(const QString &courseId)
{
    // A caller that may have no course must check before calling, as the "Roster" button's handler
    // does, or the instructor gets this alert.
    if (courseId.isEmpty()) {
        TWWindowControllerBase::showErrorWithMessage(localized(kCourseRosterFailedMessage));
        return;
    }
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    if (api == nullptr) {
        qCWarning(lcKeloDashboard, "The roster cannot load while signed out");
        return;
    }
    startSpinnerAnimationWithDelay();
    api->rosterWithCourseID(courseId,
        MainQueue::bound(this, [this, courseId](const KeloRosterPtr &roster, const VantryError &error) {
            // Ends the overlay on all three ways out: an error, a missing roster and a roster.
            endSpinnerAnimation();
            if (error) {
                reportCourseRequestFailure(
                    error, __LINE__, "rosterWithCourseID", courseId, kRosterFailedMessage);
                return;
            }
            if (roster == nullptr) {
                TWWindowControllerBase::showErrorWithMessage(localized(kCourseRosterNilMessage));
                return;
            }
            // Sent for whatever course was asked for; the handler connected in buildWindow drops
            // it if that course is no longer selected.
            emit rosterLoaded(roster, courseId);
        }));
}

void TWDashboardWindowController::updateAttendanceStateForSelectedCourse()
{
    // With an archived course selected, the course panel's attendance state is left as it is.
    if (m_model->isActiveCourseSelected())
        m_courseView->updateIsAttendanceSessionActiveState(m_model->isAttendanceActiveForSelectedCourse());
}

// ---- Attendance ----

void TWDashboardWindowController::updateAttendanceAnimationIsHiddenState(const Notification &notification)
{
    // A notification without this key reads as not active, because an invalid value converts to
    // false.
    const bool isActive = notification.userInfo.value(QString::fromLatin1(kAttendanceIsActiveKey)).toBool();
    const QString courseId
        = notification.userInfo.value(QString::fromLatin1(kAttendanceCourseIdKey)).toString();
    // The column takes a hidden flag, the opposite of active, hence the negation. It is told for
    // every course, selected or not.
    m_dashboardLeftViewController->updateAttendanceAnimationIsHiddenState(!isActive, courseId);
    // Another course's answer moves only its own row.
    if (isSelectedCourse(courseId))
        setAttendanceBannersShown(isActive);
}

void TWDashboardWindowController::setAttendanceBannersShown(bool shown)
{
    // All three panels are told, whether they show or not, so one that is switched to later
    // already has the state.
    m_courseView->updateIsAttendanceSessionActiveState(shown);
    m_sessionHistoryController->updateIsAttendanceSessionActiveState(shown);
    if (m_rosterViewController != nullptr)
        m_rosterViewController->updateIsAttendanceSessionActiveState(shown);
    emit attendanceBannersShownChanged(shown);
}

void TWDashboardWindowController::hideAttendanceUI()
{
    // The sessions helper is null until the window is built and again once the destructor has
    // released it, so each use asks first.
    if (AttendeesWindow *attendees
        = m_sessions != nullptr ? m_sessions->attendeesWindowController() : nullptr)
        attendees->updateIsWindowVisible(false);
    setAttendanceBannersShown(false);
}

void TWDashboardWindowController::updateAttendeesWindowCourseId(const QString &courseId)
{
    if (AttendeesWindow *attendees
        = m_sessions != nullptr ? m_sessions->attendeesWindowController() : nullptr)
        attendees->updateCourseId(courseId);
}

void TWDashboardWindowController::displayAttendeesWindow()
{
    AttendeesWindow *attendees = m_sessions != nullptr ? m_sessions->attendeesWindowController() : nullptr;
    if (attendees == nullptr)
        return;
    // Set up and placed while it may still be hidden, then shown, so it does not appear with old
    // contents or in its old place.
    attendees->setupUIState();
    if (QWidget *window = attendees->window())
        window->setGeometry(TWWindowFrameMemory::centeredWindowFrameFromParentDeepestScreen(
            m_sessions.get(), window, QGuiApplication::primaryScreen()));
    attendees->updateIsWindowVisible(true);
}

// ---- Notifications ----

void TWDashboardWindowController::createObservers()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Registers without a sender, so a post from any object is taken. All are held under this
    // object, and removeObservers drops them with one call.
    const auto observe
        = [this, &center](const char *name, std::function<void(const Notification &)> handler) {
              center.addObserver(this, QString::fromLatin1(name), nullptr, std::move(handler));
          };
    // Makes a handler that only sets the given mode. The model is looked up at each call, since it
    // may be replaced or missing by then.
    const auto showMode = [this](int mode) {
        return [this, mode](const Notification &) {
            if (m_model != nullptr)
                m_model->setSelectedViewMode(mode);
        };
    };
    observe(kCourseToolbarCourseButtonPressedNotification, showMode(COURSE_VIEW_MODE));
    observe(kCourseToolbarSessionHistoryButtonPressedNotification, [this](const Notification &) {
        if (m_model == nullptr)
            return;
        // Switching the mode shows the panel but loads nothing, so the load is asked for
        // separately. A second press in the same mode therefore fetches the history again.
        m_model->setSelectedViewMode(HISTORY_VIEW_MODE);
        loadCourseSessionHistoryForSelectedCourse();
    });
    observe(kCourseToolbarRosterButtonPressedNotification, [this](const Notification &) {
        if (m_model == nullptr)
            return;
        m_model->setSelectedViewMode(ROSTER_VIEW_MODE);
        // Without a selected course the load is left out; its empty id would bring up the roster
        // alert.
        if (m_model->selectedCourse() != nullptr)
            loadRosterWithCourseID(CourseDictionary::identifier(m_model->selectedCourse()));
    });
    // The gradebook link of this dashboard's own strip; another strip's request is not ours to answer.
    observe(kAskDashboardForCredentialsNotification, [this](const Notification &notification) {
        if (notification.object == nullptr || notification.object != m_toolbarViewController)
            return;
        // setModel does not reach the strip, so the present model is handed over before the launch
        // reads the selected course from it.
        m_toolbarViewController->updateDashboardController(m_model);
        m_toolbarViewController->loadAutologinToken();
    });
    observe(kShowDashboardProgressIndicatorNotification,
        [this](const Notification &) { startSpinnerAnimationWithDelay(); });
    observe(
        kHideDashboardProgressIndicatorNotification, [this](const Notification &) { endSpinnerAnimation(); });
    observe(kDashboardControlsShouldBeEnabledNotification, [this](const Notification &notification) {
        // A post without the key is ignored and not read as an order to turn the controls off.
        const QVariant enabled
            = notification.userInfo.value(QString::fromLatin1(kDashboardControlsEnabledKey));
        if (enabled.isValid())
            controlsShouldBeEnabled(enabled.toBool());
    });
    observeCourseWindowRequests();
    observe(kDeleteCourseButtonWasPressedNotification, [this](const Notification &) { deleteCourse(); });
    observe(kDisplayAttendeesWindowNotification, [this](const Notification &) { displayAttendeesWindow(); });
    // Only this window's own roster panel is listened to, because the row index in the
    // notification counts its rows.
    center.addObserver(this, QString::fromLatin1(kCourseRosterConflictWasPressedNotification),
        m_rosterViewController,
        [this](const Notification &notification) { openClickerConflictWindow(notification.userInfo); });
    // The roster lays its busy overlay out over this window's size.
    center.addObserver(m_rosterViewController, QString::fromLatin1(kDashboardWindowDidResizeNotification),
        this, [this](const Notification &notification) {
            m_rosterViewController->dashboardWindowDidResize(
                notification.userInfo.value(QString::fromLatin1(kParentWindowFrameKey)));
        });
}

void TWDashboardWindowController::openClickerConflictWindow(const QVariantMap &userInfo)
{
    // One conflict window at a time, and none while the controls are off.
    if (m_model == nullptr || !m_model->controlsShouldBeEnabled() || m_clickerConflictWindow != nullptr)
        return;
    const QList<TWCourseRosterTableAdapterPtr> &rows = m_rosterViewController->model()->participants();
    // A missing index would convert to 0 and pass for the first row, so the check below also asks
    // whether the value was there at all.
    const QVariant rowIndex = userInfo.value(QString::fromLatin1(kRowIndexKey));
    const int row = rowIndex.toInt();
    if (!KELO_SOFT_ASSERT(lcKeloDashboard(), rowIndex.isValid() && row >= 0 && row < rows.size()))
        return;
    auto viewModel = std::make_unique<TWClickerConflictViewModel>();
    viewModel->setConflictedStudents(viewModel->setupConflictedStudents(rows.at(row)->participantId, rows));
    auto *window = new TWClickerConflictWindowController(std::move(viewModel), m_window);
    // Stored before the window runs, so another press meanwhile finds it and is turned away by the
    // check above.
    m_clickerConflictWindow = window;
    window->runModal();
}

void TWDashboardWindowController::observeCourseWindowRequests()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const auto observe
        = [this, &center](const char *name, std::function<void(const Notification &)> handler) {
              center.addObserver(this, QString::fromLatin1(name), nullptr, std::move(handler));
          };
    // An index of -1 asks for a new course; 0 or more asks for the settings of the selected one.
    observe(kAddCourseLeftViewButtonWasPressedNotification,
        [this](const Notification &) { createCourse(-1, 0); });
    observe(kCourseSettingsButtonWasPressedNotification, [this](const Notification &) {
        if (m_model != nullptr)
            createCourse(m_model->selectedCourseIndex(), 0);
    });
    observe(kEditCourseNotification, [this](const Notification &notification) {
        // A course field that shows its value is no link to the settings.
        const auto *field = qobject_cast<const TWClickableTextField *>(notification.object);
        if ((field != nullptr && !field->isEnabled()) || m_model == nullptr)
            return;
        createCourse(m_model->selectedCourseIndex(), 0);
    });
}

void TWDashboardWindowController::createCourse(int courseIndex, int tab)
{
    // Only one course window exists at a time. A second request brings it to the front, even if it
    // asked for another course.
    if (m_courseWindow != nullptr) {
        m_courseWindow->courseWindow()->raise();
        m_courseWindow->courseWindow()->activateWindow();
        return;
    }
    if (m_model == nullptr || !m_courseWindowFactory)
        return;
    CourseWindowArguments arguments;
    // The index only tells a new course from an existing one; the course itself is the model's
    // selection. With 2 the window opens on the selected course, or not at all if none is
    // selected, and with -1 it opens without a course.
    if (courseIndex >= 0) {
        arguments.course = m_model->selectedCourse();
        if (arguments.course == nullptr)
            return;
    }
    // Without a known institution the id is left empty and the window opens all the same.
    if (const std::optional<VantryID> institution = m_model->institutionId())
        arguments.institutionId = institution->description();
    arguments.institutionName = m_model->institutionName();
    arguments.scoreSettings = KeloScoreSettings::scoreSettings();
    arguments.selectedTab = tab;
    m_courseWindow = m_courseWindowFactory(m_resolver, arguments);
    if (m_courseWindow == nullptr)
        return;
    // Bound to this one window's object, so another course window closing does not release this
    // one. courseWindowDidClose must name the same object to remove the observer.
    NotificationCenter::defaultCenter().addObserver(this,
        QString::fromLatin1(kClearCreateCourseControllerReferenceNotification), m_courseWindow->object(),
        [this](const Notification &) { courseWindowDidClose(); });
    // The window is application-modal; the dashboard's own controls stay off under it until it closes.
    controlsShouldBeEnabled(false);
}

void TWDashboardWindowController::courseWindowDidClose()
{
    // Done while the pointer is still held, since the observer is removed by the window's object.
    NotificationCenter::defaultCenter().removeObserver(this,
        QString::fromLatin1(kClearCreateCourseControllerReferenceNotification), m_courseWindow->object());
    // The window lives on until the queue deletes it; without its modality it no longer holds back
    // the dashboard in the meantime.
    if (QWidget *window = m_courseWindow->courseWindow())
        window->setWindowModality(Qt::NonModal);
    controlsShouldBeEnabled(true);
    // It is still closing: let it go once its close is over.
    CourseWindow *closing = m_courseWindow.release();
    // The member is already null here, so a new course window may open before the old one is
    // deleted. The raw pointer is the only one left, and this call owns it.
    MainQueue::async([closing] { delete closing; });
}

// ---- Deleting a course ----

Alert TWDashboardWindowController::deleteCourseAlert()
{
    Alert alert;
    alert.messageText = localized(kDeleteCourseMessage);
    alert.informativeText = localized(kDeleteCourseInformative);
    // The order matters: deleteCourse takes answer 0, the first button, as the consent.
    alert.buttons = { localized(kDeleteCourseDefault), localized(kDeleteCourseAlternate) };
    // The first button ("OK") deletes the course the instructor built; Return keeps it.
    alert.destructiveButton = 0;
    return alert;
}

void TWDashboardWindowController::deleteCourse()
{
    // Anything but the first button leaves the course alone.
    if (AlertPresenter::current().runModal(deleteCourseAlert()) == 0)
        deleteSelectedCourse();
}

void TWDashboardWindowController::deleteSelectedCourse()
{
    if (m_model == nullptr)
        return;
    const int index = m_model->selectedCourseIndex();
    // The index is -1 when nothing is selected, for instance while the add-course or the profile
    // panel shows.
    if (index < 0) {
        qCWarning(lcKeloDashboard, "Error: Attempted to delete course when no course was selected");
        return;
    }
    if (index >= m_model->coursesCount()) {
        qCWarning(lcKeloDashboard, "Error: Attempted to delete course at an out of range index");
        return;
    }
    // Put in lower case once and used so for both the request and the search afterwards, where
    // each course's id is lowered too.
    const QString courseId = CourseDictionary::identifier(m_model->selectedCourse()).toLower();
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    if (api == nullptr || courseId.isEmpty()) {
        TWWindowControllerBase::showErrorWithMessage(localized(kDeleteCourseFailedMessage));
        return;
    }
    // The course leaves the lists only after the service has confirmed; on an error they stay as
    // they are. The id is captured, because the selection may differ when the reply comes.
    api->deleteCourseWithCourseID(
        courseId, MainQueue::bound(this, [this, courseId](const RestResult &, const VantryError &error) {
            if (error) {
                reportCourseRequestFailure(
                    error, __LINE__, "deleteCourseWithCourseID", courseId, kDeleteCourseFailedMessage);
                return;
            }
            selectedCourseWasDeleted(courseId);
        }));
}

void TWDashboardWindowController::selectedCourseWasDeleted(const QString &courseId)
{
    if (m_model == nullptr)
        return;
    // Works on a copy, which is then set on the model as a whole. Only the first match is removed,
    // and a course no longer in the list leaves the copy as it was.
    const auto withoutCourse = [&courseId](CourseDictionaryList courses) {
        const auto found
            = std::find_if(courses.begin(), courses.end(), [&courseId](const JsonDictPtr &course) {
                  return CourseDictionary::identifier(course).toLower() == courseId;
              });
        if (found != courses.end())
            courses.erase(found);
        return courses;
    };
    // Only the list selected now is searched, and the column is told to clean up its table for the
    // same list.
    if (m_model->isActiveCourseSelected()) {
        m_model->setActiveCourses(withoutCourse(m_model->activeCourses()));
        m_dashboardLeftViewController->cleanupAfterActiveCourseWasDeleted(courseId);
    } else if (m_model->isArchivedCourseSelected()) {
        m_model->setArchivedCourses(withoutCourse(m_model->archivedCourses()));
        m_dashboardLeftViewController->cleanupAfterArchiveCourseWasDeleted(courseId);
    }
    // Without archived courses the selection goes over to the active list. This has to come before
    // the index is set, because selectedCourseIndexChanged uses the flags to pick the table.
    if (m_model->archivedCourses().isEmpty()) {
        m_model->setIsActiveCourseSelected(true);
        m_model->setIsArchivedCourseSelected(false);
    }
    // After the only archived course is deleted, the first active course is selected, if there is
    // one. With no course left the add-course panel comes up, unless the instructor is in the
    // profile, which stays open.
    if (m_model->coursesCount() > 0)
        m_model->setSelectedCourseIndex(0);
    else if (m_model->selectedViewMode() != PROFILE_VIEW_MODE)
        m_model->setSelectedViewMode(ADD_COURSE_VIEW_MODE);
}

void TWDashboardWindowController::removeObservers()
{
    // Drops everything registered under this object, including the observers bound to the model or
    // to an open course window.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_courseView != nullptr)
        NotificationCenter::defaultCenter().removeObserver(m_courseView);
    // This one was registered under the roster panel, so the call for this object does not cover
    // it. Only the resize notification is removed; the panel's other observers stay.
    if (m_rosterViewController != nullptr)
        NotificationCenter::defaultCenter().removeObserver(
            m_rosterViewController, QString::fromLatin1(kDashboardWindowDidResizeNotification));
}

// ---- Controls ----

void TWDashboardWindowController::startSpinnerAnimationWithDelay()
{
    // Turning the controls off raises the invisible blocking overlay, so the progress overlay must
    // be raised after it to be on top. Both take effect at once, without a timer.
    controlsShouldBeEnabled(false);
    m_overlayView->show();
    m_overlayView->raise();
}

void TWDashboardWindowController::endSpinnerAnimation()
{
    // The overlay is either on or off and counts nothing here: any call takes it down and turns
    // the controls on, however many calls showed it.
    m_overlayView->hide();
    controlsShouldBeEnabled(true);
}

void TWDashboardWindowController::controlsShouldBeEnabled(bool enabled)
{
    // The model keeps the flag as well, for checks such as the one that opens the clicker conflict
    // window.
    if (m_model != nullptr)
        m_model->setControlsShouldBeEnabled(enabled);
    m_viewButton->setEnabled(enabled);
    m_addCourseButton->setEnabled(enabled);
    m_accountButton->setEnabled(enabled);
    m_dashboardLeftViewController->updateAddCourseButtonIsEnabledState(enabled);
    m_courseView->controlsShouldBeEnabled(enabled);
    m_dashboardLeftViewController->updateTableisEnabledState(enabled);
    m_manageProfileView->setEnabled(enabled);
    m_isHistoryControlsDisabled = !enabled;
    m_sessionHistoryController->updateIsControlsEnabled(!enabled);
    m_addCourseView->addNewCourseButton()->setEnabled(enabled);
    m_refreshButton->setEnabled(enabled);
    // Catches the clicks on everything not switched off one by one above. It is raised each time,
    // because a widget raised since then would lie over it.
    m_blockingOverlay->setVisible(!enabled);
    if (!enabled)
        m_blockingOverlay->raise();
}

void TWDashboardWindowController::setupCoursesTableAdapters(
    const CourseDictionaryList &activeCourses, const CourseDictionaryList &archivedCourses)
{
    m_dashboardLeftViewController->setupCoursesTableAdapters(activeCourses, archivedCourses);
}

void TWDashboardWindowController::updateAfterTableRowSelected(int row)
{
    m_courseList->updateAfterTableRowSelected(row);
}

void TWDashboardWindowController::toggleSlidePanel()
{
    // Only the flag is flipped; the splitter, the window's width and the menu's tick follow in
    // sidebarExpandedChanged.
    if (m_model != nullptr)
        m_model->setSidebarExpanded(!m_model->sidebarExpanded());
}

int TWDashboardWindowController::splitViewConstrainMinCoordinate(int dividerIndex) const
{
    if (dividerIndex != 0)
        return 0;
    // An open column cannot be dragged below 100; a hidden one may stay at 0.
    return m_model != nullptr && m_model->sidebarExpanded() ? kDividerMinimumExpanded : 0;
}

int TWDashboardWindowController::splitViewConstrainMaxCoordinate(int dividerIndex) const
{
    if (dividerIndex != 0)
        return 0;
    // The panels keep their 640 and the column never passes 400: a window 1024 wide allows
    // min(384, 400) = 384, one 1200 wide min(560, 400) = 400.
    return std::min(m_window->width() - kPanelsMinimumWidth, kDividerMaximum);
}

bool TWDashboardWindowController::splitViewShouldAdjustSizeOfSubview(const QWidget *subview) const
{
    // Every part but the course column may change its width along with the window.
    return subview != m_dashboardLeftViewController->view();
}

void TWDashboardWindowController::splitViewDidResizeSubviews()
{
    // The window's minimum follows the column: with 200 it is 200 + 640 = 840 wide, with a hidden
    // column 640. Without this the window could be made too narrow for both.
    const int column = m_splitView->sizes().value(0);
    m_window->setMinimumSize(
        column == 0 ? kPanelsMinimumWidth : column + kPanelsMinimumWidth, kMinimumHeight);
}

// The close event has already been refused when this runs, so the window stays up until the quit
// action ends the program. If no such action is set, nothing happens.
void TWDashboardWindowController::windowCloseRequestedByUser()
{
    // Quitting asks first when a session is live, and ends it on the service.
    if (const auto &quit = ApplicationMenu::actions().quit)
        quit();
}

bool TWDashboardWindowController::windowShouldClose() const
{
    // Any one of the three keeps the window from closing: a polling session, a quizzing session or
    // an open results collection.
    return m_courseSessionToolbar == nullptr && m_quizzingSessionWindowController == nullptr
        && m_resultsCollectionController == nullptr;
}

void TWDashboardWindowController::windowWillClose(QWidget *closingWindow)
{
    if (closingWindow == m_window) {
        if (m_model != nullptr)
            m_model->setIsWindowVisible(false);
        TWWindowFrameMemory::saveFrame(this, m_window);
    }
    // The session and course windows' branches arrive with the windows themselves.
}

// ---- Application ----

bool TWDashboardWindowController::applicationShouldTerminate()
{
    // With no session live there is nothing to ask about, and the program may end at once.
    if (m_courseSessionToolbar == nullptr && m_quizzingSessionWindowController == nullptr)
        return true;
    // The floating session windows are lowered before the question, so they do not cover it.
    postWindowLevel(this, kNormalWindowLevel);
    const int answer = AlertPresenter::current().runModal(quitAlert());
    // Answer 1 is the second button, "quit", in the order quitAlert gives. Any other answer keeps
    // the program running, and the session windows go back to their floating level.
    if (answer == 1)
        return true;
    postWindowLevel(this, kStatusWindowLevel);
    return false;
}

Alert TWDashboardWindowController::quitAlert()
{
    Alert alert;
    alert.messageText = localized(kQuitAlertMessage);
    alert.informativeText = localized(kQuitAlertInformative);
    alert.buttons = { localized(kQuitAlertDontQuit), localized(kQuitAlertQuit) };
    // Dismissed, the session goes on.
    alert.cancelButton = 0;
    // Asked from a live session, the question stands above its floating toolbar, or the toolbar covers it.
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}

// Exactly one branch takes the callback. A live session gets it and ends itself, polling asked
// before quizzing; without a session it is called at once, so the caller need not tell the cases
// apart.
void TWDashboardWindowController::endLiveSessionForTermination(const std::function<void()> &done)
{
    if (MasterToolbarWindow *toolbar = m_sessions != nullptr ? m_sessions->courseSessionToolbar() : nullptr)
        toolbar->endSessionForTermination(done);
    else if (QuizzingSessionWindow *quizzing
        = m_sessions != nullptr ? m_sessions->quizzingSessionWindowController() : nullptr)
        quizzing->endSessionForTermination(done);
    else
        done();
}

bool TWDashboardWindowController::handlesApplicationReopen()
{
    // During a session the dashboard stays as it is, because the session's windows have taken its
    // place. The answer is true either way: the request has been dealt with.
    if (m_courseSessionToolbar == nullptr && m_quizzingSessionWindowController == nullptr) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    return true;
}

void TWDashboardWindowController::isMoviraGatewayConnectedUpdated(bool connected)
{
    // The course panel follows the base station through the gateway port itself.
    Q_UNUSED(connected);
}

void TWDashboardWindowController::initializeWithProfile(const KeloProfileV2Ptr &profile)
{
    m_profile->initializeWithProfile(profile);
    // Signed out, the user's settings are skipped, but the course list is still asked for.
    if (const auto api = m_resolver.getFacilitatorCredentialedRestApiService())
        m_model->getUserSettings(*api);
    getAllCourses();
}

void TWDashboardWindowController::refresh()
{
    // Only the panel in view is fetched again, be it the history, the roster or the profile; the
    // course list is fetched in every mode.
    loadSelectedCoursePanel();
    if (m_model != nullptr && m_model->selectedViewMode() == PROFILE_VIEW_MODE)
        m_profile->getProfile();
    getAllCourses();
}

void TWDashboardWindowController::getAllCourses()
{
    m_courseList->getAllCourses();
}

void TWDashboardWindowController::coursesDidLoad(const JsonDictPtr &reply)
{
    // Without credentials the list is still handed on, with a default user id in place of the real
    // one.
    const auto credentialsService = m_resolver.getCredentialService();
    const auto credentials = credentialsService != nullptr ? credentialsService->credentials() : nullptr;
    m_courseList->coursesDidLoad(
        reply, credentials != nullptr ? credentials->userID() : VantryID(), m_model->selectedCourseIndex());
}

std::optional<VantryID> TWDashboardWindowController::startPollCourseId() const
{
    return m_courseList->startPollCourseId();
}

std::optional<VantryID> TWDashboardWindowController::startQuizCourseId() const
{
    return m_courseList->startQuizCourseId();
}

void TWDashboardWindowController::setStartQuizCourseId(const std::optional<VantryID> &id)
{
    m_courseList->setStartQuizCourseId(id);
}

bool TWDashboardWindowController::isInitialized() const
{
    return m_courseList->isInitialized();
}

void TWDashboardWindowController::signOut()
{
    // The exchange empties the member before the sign-out starts, so this window can no longer
    // report to the delegate, and a second sign-out would pass null. The window is hidden through
    // the callback, not here.
    AccountSignOut::instructorSignedOut(
        m_resolver, std::exchange(m_delegate, nullptr), [this] { m_window->hide(); });
}

QString TWDashboardWindowController::instructorEmail() const
{
    return m_profile->instructorEmail();
}

QString TWDashboardWindowController::instructorRemoteID() const
{
    return m_profile->instructorRemoteID();
}
