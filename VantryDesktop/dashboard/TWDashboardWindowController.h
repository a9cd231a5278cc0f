#pragma once
// The main window after sign-in: the top bar, the course column and the panels one of which shows by the
// model's view mode, the spinner and the blocking overlay; it routes the dashboard's notifications, owns the
// session windows while they run and asks before quitting over a running session.

#include "account/DashboardWindow.h"
#include "courses/window/CourseWindow.h"
#include "dashboard/DashboardWindowHost.h"
#include "dashboard/TWDashboardModel.h"

#include "alerts/AlertPresenter.h"
#include "records/KeloRoster.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QLabel;
class TWAccountProfileController;
class QMenu;
class QMenuBar;
class QSplitter;
class QToolButton;
class QWidget;
class TWAddCourseView;
class TWDashboardCourseListController;
class TWCourseRosterViewController;
class TWCourseView;
class TWDashboardLeftViewController;
class TWDashboardPastSessions;
class TWDashboardSessions;
class TWDashboardToolbarViewController;
class TWProgressIndicatorView;
class TWSessionHistoryViewController;

inline constexpr char kDashboardWindowDidResizeNotification[] = "dashboardWindowDidResize";
inline constexpr char kParentWindowFrameKey[] = "parentWindowFrame";
inline constexpr char kShowCourses[] = "Show Courses";
inline constexpr char kSessionHistoryFailedMessage[] = "Session history failed to load";
inline constexpr char kCourseRosterFailedMessage[] = "Course roster failed to load";
inline constexpr char kRosterFailedMessage[] = "Roster failed to load";
inline constexpr char kCourseRosterNilMessage[] = "Course roster is nil";
inline constexpr char kDeleteCourseMessage[] = "Are you sure you want to delete this course?";
inline constexpr char kDeleteCourseDefault[] = "OK";
inline constexpr char kDeleteCourseAlternate[] = "Cancel";
inline constexpr char kDeleteCourseInformative[]
    = "The course will be removed from your course list and archived on our servers. Students will still "
      "have access to the course on their devices but will not be able to join sessions.";
inline constexpr char kDeleteCourseFailedMessage[] = "Unable to delete course";
inline constexpr char kQuitAlertMessage[] = "Quit KELO Dedezeraz?";
inline constexpr char kQuitAlertDontQuit[] = "Don't Quit";
inline constexpr char kQuitAlertQuit[] = "Quit KELO Dedezeraz";
inline constexpr char kQuitAlertInformative[]
    = "Quitting KELO Dedezeraz will end the current session. All unsaved data will be lost.";

// Why the Session menu's start (Ctrl+Shift+S) cannot start a polling session now.
inline constexpr char kNoSessionNoCourseMessage[] = "Choose a course to start a polling session for.";
inline constexpr char kNoSessionArchivedMessage[]
    = "This course is archived. Unarchive it to start a polling session.";
inline constexpr char kNoSessionUnderWayMessage[]
    = "A session is under way. End it before you start another one.";
inline constexpr char kNoSessionBusyMessage[]
    = "The course cannot start a polling session while the dashboard is busy. Try again in a moment.";

class TWDashboardWindowController : public QObject, public DashboardWindow, public DashboardWindowHost {
    Q_OBJECT
public:
    TWDashboardWindowController(DashboardWindowDelegate *delegate, TWDependencyResolver &resolver);
    TWDashboardWindowController(
        const VantryID &startPollCourseId, DashboardWindowDelegate *delegate, TWDependencyResolver &resolver);
    ~TWDashboardWindowController() override;

    static DashboardWindowFactory factory();

    QWidget *window() override { return m_window; }
    void initializeWithProfile(const KeloProfileV2Ptr &profile) override;
    bool applicationShouldTerminate() override;
    // The question Quit asks while a session runs.
    static Alert quitAlert();
    // The question Delete asks about the selected course.
    static Alert deleteCourseAlert();
    void endLiveSessionForTermination(const std::function<void()> &done) override;
    bool handlesApplicationReopen() override;
    void isMoviraGatewayConnectedUpdated(bool connected) override;

    TWDashboardModel *model() const { return m_model; }
    // Observes the model's keys and notifications; nil drops the old one after telling it to clean up.
    void setModel(TWDashboardModel *model);

    // The course lists, their selection and the first load's report.
    TWDashboardCourseListController *courseListController() const { return m_courseList; }
    std::optional<VantryID> startPollCourseId() const;
    std::optional<VantryID> startQuizCourseId() const;
    void setStartQuizCourseId(const std::optional<VantryID> &id);
    bool isInitialized() const;
    QString instructorEmail() const;
    QString instructorRemoteID() const override;
    // The instructor's profile: the account button's title, the avatar, the profile panel and its editor.
    TWAccountProfileController *profileController() const { return m_profile; }

    // What the session windows leave here while they run: their presence is what counts.
    QObject *courseSessionToolbar() const { return m_courseSessionToolbar; }
    void setCourseSessionToolbar(QObject *toolbar) override { m_courseSessionToolbar = toolbar; }
    QObject *quizzingSessionWindowController() const { return m_quizzingSessionWindowController; }
    void setQuizzingSessionWindowController(QObject *controller) override
    {
        m_quizzingSessionWindowController = controller;
    }
    QObject *resultsCollectionController() const { return m_resultsCollectionController; }
    void setResultsCollectionController(QObject *controller) { m_resultsCollectionController = controller; }

    // Starts the sessions and owns their windows and the attendees window.
    TWDashboardSessions *sessions() const { return m_sessions.get(); }
    // The past sessions opened from the history.
    TWDashboardPastSessions *pastSessions() const { return m_pastSessions.get(); }
    // The open course window, or none.
    CourseWindow *courseWindow() const { return m_courseWindow.get(); }
    TWCourseView *courseView() const override { return m_courseView; }
    TWAddCourseView *addCourseView() const { return m_addCourseView; }
    QWidget *manageProfileView() const { return m_manageProfileView; }
    QWidget *sessionHistoryView() const { return m_sessionHistoryView; }
    TWSessionHistoryViewController *sessionHistoryController() const { return m_sessionHistoryController; }
    QWidget *rosterView() const { return m_rosterView; }
    TWCourseRosterViewController *rosterViewController() const { return m_rosterViewController; }
    TWProgressIndicatorView *overlayView() const { return m_overlayView; }
    QWidget *blockingOverlay() const { return m_blockingOverlay; }
    QToolButton *viewButton() const { return m_viewButton; }
    QToolButton *addCourseButton() const { return m_addCourseButton; }
    QToolButton *refreshButton() const { return m_refreshButton; }
    QToolButton *accountButton() const { return m_accountButton; }
    QLabel *accountAvatarImageView() const { return m_accountAvatarImageView; }
    QMenu *viewMenu() const { return m_viewMenu; }
    QMenu *accountMenu() const { return m_accountMenu; }
    QSplitter *splitView() const { return m_splitView; }
    TWDashboardLeftViewController *dashboardLeftViewController() const
    {
        return m_dashboardLeftViewController;
    }
    TWDashboardToolbarViewController *courseToolbarViewController() const { return m_toolbarViewController; }
    // While the dashboard is disabled the history panel is told so (its own flag is the negation).
    bool isHistoryControlsDisabled() const { return m_isHistoryControlsDisabled; }

    void startSpinnerAnimationWithDelay() override;
    void endSpinnerAnimation() override;
    void controlsShouldBeEnabled(bool enabled) override;
    void toggleSlidePanel();
    // The column's delete button: asks first, then deletes the selected course on the service and drops
    // it from its list.
    void deleteCourse();
    // The account menu's Sign Out: drops the credentials and hands back to the login window.
    void signOut();
    // Reloads the history or the roster in view, then the course list.
    void refresh();
    // Asks the service for the selected course's sessions and hands them to the history panel.
    void loadCourseSessionHistoryForSelectedCourse();
    // Asks the service for a course's roster; what arrives goes out with rosterLoaded.
    void loadRosterWithCourseID(const QString &courseId);
    // A course list reply ({"courses": [service records]}) for the signed-in instructor.
    void coursesDidLoad(const JsonDictPtr &reply);

    // The divider's limits and the window's minimum size, as the split view asks for them.
    int splitViewConstrainMinCoordinate(int dividerIndex) const;
    int splitViewConstrainMaxCoordinate(int dividerIndex) const;
    bool splitViewShouldAdjustSizeOfSubview(const QWidget *subview) const;
    void splitViewDidResizeSubviews();
    // The user closed the window: that is quitting (the application menu's Quit), which asks first
    // when a session is live.
    void windowCloseRequestedByUser();
    bool windowShouldClose() const;
    void windowWillClose(QWidget *closingWindow) override;

    void createObservers();
    void removeObservers();

    // The attendance news of the model: the course's row indicator, and the banners when it is the
    // selected course.
    void updateAttendanceAnimationIsHiddenState(const Notification &notification);
    void hideAttendanceUI() override;
    void updateAttendeesWindowCourseId(const QString &courseId) override;
    // The attendance banner's "View Attendees": the attendees window in the middle of the main screen.
    void displayAttendeesWindow();

signals:
    // A roster the service sent for the course of that id (for the roster panel).
    void rosterLoaded(const KeloRosterPtr &roster, const QString &courseId);
    // The selected course's attendance banners show or hide (the roster panel's follows this).
    void attendanceBannersShownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What only the helpers ask for: the course column's tables, and the course list's selection of a row.
    void setupCoursesTableAdapters(
        const CourseDictionaryList &activeCourses, const CourseDictionaryList &archivedCourses) override;
    void updateAfterTableRowSelected(int row) override;

    void buildWindow();
    void buildTopBar(QWidget *frameView);
    // The menu whose keys start a session for the chosen course, the keyboard's way to the session buttons.
    void addSessionMenu(QMenuBar *menuBar);
    // The Session menu's start: a polling session for the chosen course, from any tab, or the reason why not
    // in an alert.
    void startPollingSessionFromMenu();
    QString whyNoPollingSessionStarts() const;
    void connectProfile();
    void observeModelKeys();
    void sidebarExpandedChanged();
    void selectedCourseIndexChanged();
    void selectedCourseChanged();
    void selectedViewModeChanged();
    void updateAttendanceStateForSelectedCourse();
    void setAttendanceBannersShown(bool shown);
    // The history or the roster of the selected course, whichever is in view.
    void loadSelectedCoursePanel();
    bool isSelectedCourse(const QString &courseId) const;
    // The roster panel's conflict icon of a row was pressed: the clicker conflict window for that row.
    void openClickerConflictWindow(const QVariantMap &userInfo);
    void getAllCourses();
    void layoutOverlays();
    // The course window: a new course (course < 0) or the selected course's settings at a pane. One at a
    // time.
    void createCourse(int courseIndex, int tab);
    void observeCourseWindowRequests();
    void courseWindowDidClose();
    void deleteSelectedCourse();
    void selectedCourseWasDeleted(const QString &courseId);

    DashboardWindowDelegate *m_delegate;
    TWDependencyResolver &m_resolver;
    QPointer<TWDashboardModel> m_model;
    TWAccountProfileController *m_profile = nullptr;
    bool m_isHistoryControlsDisabled = false;
    QPointer<QObject> m_courseSessionToolbar;
    QPointer<QObject> m_quizzingSessionWindowController;
    QPointer<QWidget> m_clickerConflictWindow;
    QPointer<QObject> m_resultsCollectionController;

    QPointer<QWidget> m_window;
    QWidget *m_topToolbarView = nullptr;
    QToolButton *m_viewButton = nullptr;
    QToolButton *m_addCourseButton = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QToolButton *m_accountButton = nullptr;
    QLabel *m_accountAvatarImageView = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_accountMenu = nullptr;
    QAction *m_showCoursesAction = nullptr;
    QSplitter *m_splitView = nullptr;
    QWidget *m_containerView = nullptr;
    TWDashboardLeftViewController *m_dashboardLeftViewController = nullptr;
    TWDashboardToolbarViewController *m_toolbarViewController = nullptr;
    TWAddCourseView *m_addCourseView = nullptr;
    QWidget *m_manageProfileView = nullptr;
    TWCourseView *m_courseView = nullptr;
    QWidget *m_sessionHistoryView = nullptr;
    TWSessionHistoryViewController *m_sessionHistoryController = nullptr;
    QWidget *m_rosterView = nullptr;
    TWCourseRosterViewController *m_rosterViewController = nullptr;
    TWProgressIndicatorView *m_overlayView = nullptr;
    QWidget *m_blockingOverlay = nullptr;
    QObject m_modelContext;
    TWDashboardCourseListController *m_courseList = nullptr;
    std::unique_ptr<TWDashboardSessions> m_sessions;
    std::unique_ptr<TWDashboardPastSessions> m_pastSessions;
    CourseWindowFactory m_courseWindowFactory;
    std::unique_ptr<CourseWindow> m_courseWindow;
};
