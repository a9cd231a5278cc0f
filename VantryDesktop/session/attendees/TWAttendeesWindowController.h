#pragma once
// The attendees window: the students of the course for a live polling session, a live quizzing session or a
// course attendance session the service runs. A title bar, two drawer headers (attending and not attending,
// with their counts) while attendance runs, the "Class Progress" bar while a quizzing session runs, the
// attendee table, and a veil while another window of the session asks the instructor something.
//
// The dashboard makes exactly one and keeps it; the live sessions are handed it and feed it. Main thread
// only; the owner calls cleanup() before letting it go.

#include "live/ParticipantNotifications.h"
#include "session/attendees/AttendeesWindow.h"
#include "session/attendees/TWAttendeesWindowModel.h"

#include "widgets/TWDrawerViewController.h"
#include "widgets/TWWindowTitleViewController.h"

#include "observation/Observation.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class FacilitatorSocketApi;
class TWAttendeesTableViewController;
class TWCustomWindowFrameView;
class TWDependencyResolver;
class TWProgressViewController;
struct Notification;

inline constexpr char kAttendanceIsActiveKey[] = "isActive"; // bool
inline constexpr char kAttendanceCourseIdKey[] = "courseId"; // QString
// A QList<TWAttendanceSessionParticipantV1Ptr>.
inline constexpr char kAttendanceParticipantsKey[] = "participants";
inline constexpr char kAttendeesWindowTitle[] = "Attendees";
inline constexpr char kAttendingDrawerId[] = "attending";
inline constexpr char kNotAttendingDrawerId[] = "notAttending";

class TWAttendeesWindowController : public QObject,
                                    public AttendeesWindow,
                                    public TWWindowTitleDelegate,
                                    public TWDrawerDelegate {
    Q_OBJECT
public:
    // The sizes of the window and its parts (points).
    static constexpr int kWindowWidth = 300;
    static constexpr int kTitleHeight = 24;
    static constexpr int kContentHeight = 362;
    static constexpr int kDrawerHeight = 24;

    // What one lay-out sets: the not-attending header's distance from the bottom, the table's top and height,
    // and which of the table and the progress bar are hidden.
    struct Layout {
        double notAttendingDrawerBottom = 0;
        double tableTop = 0;
        bool tableHidden = false;
        bool progressHidden = true;
        double tableHeight = 0;
        bool operator==(const Layout &) const = default;
    };

    // The socket API is not kept alive by the window and may be empty (the dashboard's window); the REST
    // service comes from resolver, which must outlive the window.
    TWAttendeesWindowController(TWPollingSessionModel *pollingSessionModel,
        const TWAttendeesQuizzingSessionPtr &quizzingSessionModel, bool isAttendanceSessionActive,
        std::weak_ptr<FacilitatorSocketApi> socketApi, TWDependencyResolver &resolver,
        QObject *parent = nullptr);
    ~TWAttendeesWindowController() override;

    TWAttendeesWindowModel *model() const { return m_model; }
    TWDrawerViewController *attendingDrawerViewController() const { return m_attendingDrawerViewController; }
    TWDrawerViewController *notAttendingDrawerViewController() const
    {
        return m_notAttendingDrawerViewController;
    }
    TWProgressViewController *progressViewController() const { return m_progressViewController; }
    TWAttendeesTableViewController *attendeesTableViewController() const
    {
        return m_attendeesTableViewController;
    }
    TWWindowTitleViewController *titleViewController() const { return m_titleViewController; }
    QWidget *blockingOverlayView() const { return m_blockingOverlayView; }
    // The last lay-out applied, and where the progress bar's top was put (from the window's top).
    const Layout &currentLayout() const { return m_layout; }
    double progressViewTop() const { return m_progressViewTop; }
    bool isWindowMovable() const { return m_isWindowMovable; }
    double blockingOverlayAlpha() const { return m_blockingOverlayAlpha; }

    // ---- AttendeesWindow ----
    QWidget *window() const override;
    QObject *object() override { return this; }
    void setupUIState() override;
    void updateIsWindowVisible(bool visible) override;
    bool getIsWindowVisible() const override;
    void updateCourseId(const QString &courseId) override;
    void updateIsAttendanceSessionActiveState(bool active, const QString &attendanceSessionId) override;
    bool getIsAttendanceSessionActive() const override;
    void updatePollingSessionModel(TWPollingSessionModel *model) override;
    void checkAttendanceStatus() override;
    void cleanupAttendanceSessionAttendees() override;
    void cleanup() override;
    void loadAttendanceInfo() override;
    void updateAfterAttendanceSessionCheckinEventsDidOccur(
        const QList<TWAttendanceSessionCheckinEventV1Ptr> &checkIns) override;
    void updateAfterPollingSessionAttendeeDidJoin(
        const TWPollingSessionAttendeeAdapterPtr &attendee) override;
    void updateAfterPollingSessionAttendeesDidLeave(
        const QList<TWPollingSessionAttendeeAdapterPtr> &attendees) override;
    void cleanupPollingSessionState() override;
    void updateQuizzingSessionModel(const TWAttendeesQuizzingSessionPtr &model) override;
    void updateQuizzingSessionAttendees() override;
    void refreshTable() override;
    void cleanupQuizzingSessionState() override;
    void updateIsBlockingOverlayHidden(bool hidden) override;
    void updateBlockingOverlayAlpha(double alpha) override;
    void updateIsWindowMovable(bool movable) override;

    bool getIsNotAttendingDrawerIsCollapsedState() const;
    void setupAfterPollingSessionDidEnd();
    void setupAfterQuizzingSessionDidEnd();
    void resetDrawerImageStates();
    void updateAttendeesTableModelDrawerCollapsedStates();

    // The handlers of the observed notifications; posts for another course are ignored.
    void updateAfterCheckingAttendanceSessionStatus(const Notification &notification);
    void updateAfterAttendanceInfoDidLoad(const Notification &notification);

    // ---- Delegates ----
    void closeButtonWasPressed(QObject *sender) override;
    void drawerViewWasClicked(TWClickableView *clickArea) override;

    // The lay-out after a drawer click or an attendance change, as the drawer and session states give it;
    // nothing when attendance runs with both drawers open.
    static std::optional<Layout> layoutForState(
        bool attendanceRuns, bool attendingCollapsed, bool notAttendingCollapsed, bool quizzingAttached);
    // The lay-out when a session is attached or detached.
    static Layout setupLayout(bool attendanceRuns, bool quizzingAttached);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    void bindModel();
    void updateUI();
    void updateViews(const Layout &layout);
    void updateToolbarAttendeesCount();
    void updateDrawerLabels();
    void updateAfterAttendanceSessionStatusDidUpdate();
    void updateAfterAttendanceInfoDidUpdate();
    bool isForThisCourse(const Notification &notification) const;
    void createQuizzingSessionModelObservers();
    void removeQuizzingSessionModelObservers();
    // The window movable, the veil hidden and clear, the status level, the drawers re-laid.
    void resetAfterSessionEnded();
    // Empties the lists when a new session is attached.
    void dropRowsOfEarlierSessions();
    // A live session's floating window (a tool window at the status level, with the session's others) while a
    // polling or quizzing session is attached; an ordinary window otherwise, which the dashboard goes above
    // when clicked.
    void updateWindowKind(bool sessionAttached);
    void windowWillClose();

    TWAttendeesWindowModel *m_model = nullptr;
    std::weak_ptr<FacilitatorSocketApi> m_socketApi;
    TWDependencyResolver &m_resolver;
    QPointer<QWidget> m_window;
    TWCustomWindowFrameView *m_rootView = nullptr;
    QWidget *m_contentView = nullptr;
    QWidget *m_blockingOverlayView = nullptr;
    TWWindowTitleViewController *m_titleViewController = nullptr;
    TWDrawerViewController *m_attendingDrawerViewController = nullptr;
    TWDrawerViewController *m_notAttendingDrawerViewController = nullptr;
    TWProgressViewController *m_progressViewController = nullptr;
    TWAttendeesTableViewController *m_attendeesTableViewController = nullptr;
    std::vector<Observation> m_quizzingObservations;
    Layout m_layout;
    double m_progressViewTop = 0;
    double m_blockingOverlayAlpha = 1.0;
    bool m_isWindowMovable = true;
    bool m_cleanedUp = false;
};
