/*
 * Builds the attendees window and keeps its parts in step: title, two drawers, table, progress bar
 * and a veil over them. The window model holds the state; its flags are bound to the visibility of
 * the parts, while updateViews places them by a Layout chosen from attendance, drawers and quiz.
 * Attendance arrives in two steps, a status check and then a load of participants, each passed on
 * as a notification that counts if it names this window's course. Attaching a different session
 * drops the earlier rows; ending one cleans it up, detaches it and has the table convert its rows.
 * cleanup() has to run before the parts are destroyed, and the destructor sees to that.
 */
#include "session/attendees/TWAttendeesWindowController.h"

#include "session/SessionLog.h"
#include "session/TWPollingSessionModel.h"
#include "session/attendees/TWAttendeesTableViewController.h"
#include "session/attendees/TWProgressViewController.h"

#include "frame/TWDependencyResolver.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "frame/telemetry/KeloFennicPayloadIdentifiers.h"
#include "frame/telemetry/KeloFennicSocketErrorPayload.h"
#include "frame/telemetry/TWFennic.h"
#include "widgets/TWBlockingOverlay.h"
#include "widgets/TWColor.h"
#include "widgets/TWCustomWindowFrameView.h"
#include "widgets/TWWindowFrameMemory.h"

#include "realtime/FacilitatorSocketApi.h"
#include "records/KeloCourse.h"
#include "records/TWAttendanceSessionParticipantV1.h"
#include "records/TWCourseAttendanceInfoV1.h"
#include "records/TWCourseAttendanceSessionStatusV1.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include "alerts/WindowLevels.h"
#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"
#include "notifications/NotificationCenter.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

using namespace Qt::Literals::StringLiterals;

namespace {

// The progress bar's top, from the window's top, without and with attendance running (the drawer above it).
constexpr double kProgressViewTop = 26.0;
constexpr double kProgressViewTopWithAttendance = 51.0;
const QString kIdKey = u"id"_s;

// The id travels with the drawer's click area and comes back in drawerViewWasClicked, which tells
// the two drawers apart by it.
QVariantMap drawerUserInfo(const char *id)
{
    return { { kIdKey, QString::fromLatin1(id) } };
}

// An empty course id is logged as the payload's marker for a missing one, so that the entry does
// not carry a blank field.
void logHttpError(const VantryError &error, const QString &context, const QString &courseId)
{
    KeloFennicHttpErrorPayload payload(error);
    payload.setLogInfo(context);
    payload.setCourseId(
        courseId.isEmpty() ? QString::fromLatin1(KeloFennicPayloadIdentifiers::kMissing) : courseId);
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
}

} // namespace

// The window model is made first because the parts built in windowDidLoad read their starting
// state from it. The socket is held weakly: loadAttendanceInfo locks it for each request and uses
// REST when there is none.
TWAttendeesWindowController::TWAttendeesWindowController(TWPollingSessionModel *pollingSessionModel,
    const TWAttendeesQuizzingSessionPtr &quizzingSessionModel, bool isAttendanceSessionActive,
    std::weak_ptr<FacilitatorSocketApi> socketApi, TWDependencyResolver &resolver, QObject *parent)
    : QObject(parent)
    , m_model(new TWAttendeesWindowModel(
          pollingSessionModel, quizzingSessionModel, isAttendanceSessionActive, this))
    , m_socketApi(std::move(socketApi))
    , m_resolver(resolver)
{
    if (quizzingSessionModel != nullptr)
        createQuizzingSessionModelObservers();
    windowDidLoad();
}

// The parts are cleaned up while their widgets still exist, then the window goes and takes the
// widgets inside it along. The table's controller, a child of this object, is destroyed later and
// finds its view already null. The guarded pointer makes the delete harmless if the window is
// gone.
TWAttendeesWindowController::~TWAttendeesWindowController()
{
    cleanup();
    delete m_window.data();
}

// ---- Building ----

void TWAttendeesWindowController::windowDidLoad()
{
    m_window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    m_window->setObjectName(u"attendeesWindow"_s);
    m_window->setWindowTitle(QString::fromLatin1(kAttendeesWindowTitle));
    m_window->setFixedSize(kWindowWidth, kTitleHeight + kContentHeight);
    // This filter catches the window's close event; the one installed on the root view below
    // catches the mouse moves that would drag the window. Both end up in eventFilter.
    m_window->installEventFilter(this);

    m_rootView = new TWCustomWindowFrameView(m_window->rect(), m_window);
    m_rootView->setObjectName(u"rootView"_s);
    m_rootView->setBIsResizable(false);
    QPalette palette = m_rootView->palette();
    palette.setColor(QPalette::Window, TWColor::colorwithHexString(u"b8b8b8"_s, 1.0));
    m_rootView->setPalette(palette);
    m_rootView->setAutoFillBackground(true);
    m_rootView->installEventFilter(this);

    m_titleViewController
        = new TWWindowTitleViewController(QString::fromLatin1(kAttendeesWindowTitle), this, this);
    m_titleViewController->view()->setParent(m_rootView);
    m_titleViewController->view()->setGeometry(0, 0, kWindowWidth, kTitleHeight);

    m_contentView = new QWidget(m_rootView);
    m_contentView->setObjectName(u"contentView"_s);
    m_contentView->setGeometry(0, kTitleHeight, kWindowWidth, kContentHeight);

    const QColor drawerBackground = TWColor::colorwithHexString(u"dbdbdb"_s, 1.0);
    // Made before the drawers are labelled, because updateDrawerLabels asks the table for both
    // counts.
    m_attendeesTableViewController = new TWAttendeesTableViewController(m_model->pollingSessionModel(),
        m_model->quizzingSessionModel(), m_model->isAttendanceSessionActive(), this);
    m_attendeesTableViewController->view()->setParent(m_contentView);
    m_attendingDrawerViewController
        = new TWDrawerViewController(m_model->attendingString(), this, m_model->isAttendingDrawerCollapsed(),
            drawerBackground, Qt::black, drawerUserInfo(kAttendingDrawerId), this);
    m_notAttendingDrawerViewController = new TWDrawerViewController(m_model->notAttendingString(), this,
        m_model->isNotAttendingDrawerCollapsed(), drawerBackground, Qt::black,
        drawerUserInfo(kNotAttendingDrawerId), this);
    // Both drawers start at the top. updateViews moves the not-attending one to its place, while
    // the attending one stays here.
    for (TWDrawerViewController *drawer :
        { m_attendingDrawerViewController, m_notAttendingDrawerViewController }) {
        drawer->view()->setParent(m_contentView);
        drawer->view()->setFixedHeight(kDrawerHeight);
        drawer->view()->setGeometry(0, 0, kWindowWidth, kDrawerHeight);
    }
    // The headers count the lists under them, whatever changed the lists: a quiz's participants, a poll's
    // joins and leaves, attendance, the end of a session.
    connect(m_attendeesTableViewController, &TWAttendeesTableViewController::listsChanged, this,
        &TWAttendeesWindowController::updateDrawerLabels);
    // The table was built before the signal was connected, so the first count is made by hand.
    updateDrawerLabels();
    m_progressViewController = new TWProgressViewController(m_model->quizzingSessionModel(),
        QString::fromLatin1(kClassProgressLabel), TWColor::colorwithHexString(u"e9e9e9"_s, 1.0), this);
    m_progressViewController->rootView()->setParent(m_rootView);

    m_blockingOverlayView = TWBlockingOverlay::createBlockingOverlayWithFrame(m_rootView->rect());
    m_blockingOverlayView->setParent(m_rootView);
    m_blockingOverlayView->raise();

    // Comes after all the parts exist, because binding applies each flag at once to the part it
    // governs.
    bindModel();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // No sender is named for either notification; isForThisCourse sorts them by the course id they
    // carry rather than by who posted them.
    center.addObserver(this, QString::fromLatin1(kDidCheckAttendanceSessionStatusNotification), nullptr,
        [this](
            const Notification &notification) { updateAfterCheckingAttendanceSessionStatus(notification); });
    center.addObserver(this, QString::fromLatin1(kDidLoadAttendanceInfoNotification), nullptr,
        [this](const Notification &notification) { updateAfterAttendanceInfoDidLoad(notification); });
    setupUIState();
}

// The parts are shown and hidden by the model's flags of the same names, and by nothing else.
void TWAttendeesWindowController::bindModel()
{
    // Connects and then applies once, so a part shows the flag's present value without waiting for
    // a first change. Code that wants to show or hide a part sets the flag on the model; a direct
    // call on the widget would be undone at the flag's next change.
    const auto bind = [this](void (TWAttendeesWindowModel::*signal)(), std::function<void()> apply) {
        connect(m_model, signal, this, apply);
        apply();
    };
    bind(&TWAttendeesWindowModel::isWindowVisibleChanged, [this] {
        if (m_window != nullptr)
            m_window->setVisible(m_model->isWindowVisible());
    });
    bind(&TWAttendeesWindowModel::isAttendingDrawerHiddenChanged,
        [this] { m_attendingDrawerViewController->view()->setHidden(m_model->isAttendingDrawerHidden()); });
    bind(&TWAttendeesWindowModel::isNotAttendingDrawerHiddenChanged, [this] {
        m_notAttendingDrawerViewController->view()->setHidden(m_model->isNotAttendingDrawerHidden());
    });
    bind(&TWAttendeesWindowModel::isProgressViewHiddenChanged,
        [this] { m_progressViewController->rootView()->setHidden(m_model->isProgressViewHidden()); });
    bind(&TWAttendeesWindowModel::isTableViewHiddenChanged,
        [this] { m_attendeesTableViewController->view()->setHidden(m_model->isTableViewHidden()); });
    bind(&TWAttendeesWindowModel::isBlockingOverlayHiddenChanged,
        [this] { m_blockingOverlayView->setHidden(m_model->isBlockingOverlayHidden()); });
}

QWidget *TWAttendeesWindowController::window() const
{
    return m_window;
}

// ---- Laying out ----

TWAttendeesWindowController::Layout TWAttendeesWindowController::setupLayout(
    bool attendanceRuns, bool quizzingAttached)
{
    // Describes the window with the attending list open. Top and height are paired so that the
    // table ends at nearly the same place with and without the progress bar: 62 + 276 = 338 and 24
    // + 313 = 337 with attendance, 37 + 324 = 361 and 0 + 362 = 362 without. The smaller sums
    // leave room for the not-attending drawer below.
    Layout layout;
    layout.progressHidden = !quizzingAttached;
    if (attendanceRuns) {
        layout.tableTop = quizzingAttached ? 62 : 24;
        layout.tableHeight = quizzingAttached ? 276 : 313;
    } else {
        layout.tableTop = quizzingAttached ? 37 : 0;
        layout.tableHeight = quizzingAttached ? 324 : 362;
    }
    return layout;
}

std::optional<TWAttendeesWindowController::Layout> TWAttendeesWindowController::layoutForState(
    bool attendanceRuns, bool attendingCollapsed, bool notAttendingCollapsed, bool quizzingAttached)
{
    // The values stand for the not-attending drawer's distance from the bottom, the table's top,
    // whether the table is hidden, whether the progress bar is hidden, and the table's height.
    // Without attendance the drawers' states play no part.
    if (!attendanceRuns)
        return Layout { 312, quizzingAttached ? 37.0 : 0.0, false, !quizzingAttached, 362 };
    // The attending list is open: the not-attending drawer sits at the very bottom, and the table
    // lies between the two headers, starting at 62 instead of 24 when the progress bar needs the
    // space.
    if (!attendingCollapsed && notAttendingCollapsed)
        return quizzingAttached ? Layout { 0, 62, false, false, 276 } : Layout { 0, 24, false, true, 313 };
    // The not-attending list is open: its drawer moves up by 312 to lie near the attending one,
    // with the table below both. The progress bar is hidden even during a quiz, since this list
    // has no progress to show.
    if (attendingCollapsed && !notAttendingCollapsed)
        return Layout { 312, 50, false, true, 313 };
    if (attendingCollapsed && notAttendingCollapsed)
        return Layout { 312, 50, true, true, quizzingAttached ? 276.0 : 313.0 };
    // Both lists open has no layout, because there is one table for the two of them; updateUI then
    // leaves the views where they are.
    return std::nullopt;
}

void TWAttendeesWindowController::updateViews(const Layout &layout)
{
    m_layout = layout;
    // The layout measures from the bottom while Qt counts down from the top, so the distance and
    // the drawer's own height are taken off the content height. A distance of 0 puts the drawer
    // flush with the bottom edge, and 312 lifts it by that much.
    const int notAttendingTop = kContentHeight - qRound(layout.notAttendingDrawerBottom) - kDrawerHeight;
    m_notAttendingDrawerViewController->view()->setGeometry(0, notAttendingTop, kWindowWidth, kDrawerHeight);
    m_attendeesTableViewController->updateTableTopConstraintConstant(layout.tableTop);
    m_progressViewTop
        = m_model->isAttendanceSessionActive() ? kProgressViewTopWithAttendance : kProgressViewTop;
    m_progressViewController->rootView()->move(0, qRound(m_progressViewTop));
    // Visibility goes through the model, whose bound signals hide or show the widgets; the
    // progress controller is told separately as well.
    m_model->setIsTableViewHidden(layout.tableHidden);
    m_model->setIsProgressViewHidden(layout.progressHidden);
    m_progressViewController->updateHiddenState(layout.progressHidden);
    m_attendeesTableViewController->updateTableHeight(layout.tableHeight);
    // The table's own margin holds its top; the headers, the bar and the veil lie over it.
    m_attendeesTableViewController->view()->setGeometry(
        0, 0, kWindowWidth, qRound(layout.tableTop + layout.tableHeight));
    // The stacking is settled again with each layout. The table's view starts at 0 and reaches
    // under the headers, so it goes to the back; the veil is raised last so that it also covers
    // the progress bar, which was raised just before.
    m_attendeesTableViewController->view()->lower();
    m_progressViewController->rootView()->raise();
    m_blockingOverlayView->raise();
}

// Brings the window back to the attending list: it is opened when both drawers are collapsed, or
// when a session is attached while the not-attending list is open. toggleDrawer takes no state, so
// it belongs only where a drawer really changes; an extra call would leave the drawer showing the
// opposite of the model.
void TWAttendeesWindowController::setupUIState()
{
    const bool sessionAttached = m_model->isPollingSessionActive() || m_model->isQuizzingSessionActive();
    if (m_model->isNotAttendingDrawerCollapsed() && m_model->isAttendingDrawerCollapsed()) {
        m_model->setIsAttendingDrawerCollapsed(false);
        m_attendingDrawerViewController->toggleDrawer();
        m_attendeesTableViewController->updateIsAttendingDrawerCollapsedState(false);
    } else if (!m_model->isNotAttendingDrawerCollapsed() && sessionAttached) {
        m_model->setIsAttendingDrawerCollapsed(false);
        m_attendingDrawerViewController->toggleDrawer();
        m_notAttendingDrawerViewController->toggleDrawer();
        m_attendeesTableViewController->updateIsAttendingDrawerCollapsedState(false);
        m_attendeesTableViewController->updateIsNotAttendingDrawerCollapsedState(true);
    }
    updateWindowKind(sessionAttached);
    updateToolbarAttendeesCount();
    updateViews(setupLayout(m_model->isAttendanceSessionActive(), m_model->isQuizzingSessionActive()));
}

void TWAttendeesWindowController::updateUI()
{
    if (const auto layout
        = layoutForState(m_model->isAttendanceSessionActive(), m_model->isAttendingDrawerCollapsed(),
            m_model->isNotAttendingDrawerCollapsed(), m_model->isQuizzingSessionActive()))
        updateViews(*layout);
}

// ---- Simple operations ----

void TWAttendeesWindowController::updateIsWindowVisible(bool visible)
{
    m_model->setIsWindowVisible(visible);
}

bool TWAttendeesWindowController::getIsWindowVisible() const
{
    return m_model->isWindowVisible();
}

void TWAttendeesWindowController::updateCourseId(const QString &courseId)
{
    m_model->setCourseId(courseId);
}

bool TWAttendeesWindowController::getIsAttendanceSessionActive() const
{
    return m_model->isAttendanceSessionActive();
}

bool TWAttendeesWindowController::getIsNotAttendingDrawerIsCollapsedState() const
{
    return m_model->isNotAttendingDrawerCollapsed();
}

// Takes the state from the caller without asking the service. It stores the id for a later
// loadAttendanceInfo but loads no participants itself.
void TWAttendeesWindowController::updateIsAttendanceSessionActiveState(
    bool active, const QString &attendanceSessionId)
{
    m_model->setAttendanceSessionId(attendanceSessionId);
    m_model->setIsAttendanceSessionActive(active);
    updateAfterAttendanceSessionStatusDidUpdate();
}

void TWAttendeesWindowController::cleanupAttendanceSessionAttendees()
{
    m_attendeesTableViewController->cleanupAttendanceSessionAttendees();
}

void TWAttendeesWindowController::updateIsBlockingOverlayHidden(bool hidden)
{
    m_model->setIsBlockingOverlayHidden(hidden);
}

// The effect is created on the first call and reused afterwards; the overlay owns it. Opacity does
// not decide whether the overlay is there: at 0.0 it can still lie over the window until the
// model's hidden flag is set.
void TWAttendeesWindowController::updateBlockingOverlayAlpha(double alpha)
{
    m_blockingOverlayAlpha = alpha;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_blockingOverlayView->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(m_blockingOverlayView);
        m_blockingOverlayView->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

// Only remembered here; eventFilter reads it when the mouse moves over the root view.
void TWAttendeesWindowController::updateIsWindowMovable(bool movable)
{
    m_isWindowMovable = movable;
}

void TWAttendeesWindowController::refreshTable()
{
    m_attendeesTableViewController->refreshTable();
}

void TWAttendeesWindowController::updateQuizzingSessionAttendees()
{
    m_attendeesTableViewController->updateQuizzingSessionAttendees();
}

void TWAttendeesWindowController::setupAfterPollingSessionDidEnd()
{
    m_attendeesTableViewController->setupAfterPollingSessionDidEnd();
}

void TWAttendeesWindowController::setupAfterQuizzingSessionDidEnd()
{
    m_attendeesTableViewController->setupAfterQuizzingSessionDidEnd();
}

void TWAttendeesWindowController::resetDrawerImageStates()
{
    m_attendingDrawerViewController->resetDrawerImageState();
    m_notAttendingDrawerViewController->resetDrawerImageState();
}

// The table's model keeps its own copy of the drawers' states and picks the list to show from it,
// so the copy has to be renewed after the window model's states change. Each of the two calls
// reloads the table.
void TWAttendeesWindowController::updateAttendeesTableModelDrawerCollapsedStates()
{
    m_attendeesTableViewController->updateIsAttendingDrawerCollapsedState(
        m_model->isAttendingDrawerCollapsed());
    m_attendeesTableViewController->updateIsNotAttendingDrawerCollapsedState(
        m_model->isNotAttendingDrawerCollapsed());
}

// ---- Counts and labels ----

void TWAttendeesWindowController::updateToolbarAttendeesCount()
{
    // The notification's name tells the receiver which kind of session the count belongs to, and
    // polling wins if both are attached. With no session nothing is posted. The count is that of
    // the attending rows, not of the session's own list.
    const char *name = m_model->isPollingSessionActive() ? kPollingSessionAttendeesCountDidUpdateNotification
        : m_model->isQuizzingSessionActive()             ? kQuizzingParticipantsCountShouldUpdateNotification
                                                         : nullptr;
    if (name == nullptr)
        return;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this,
        { { QString::fromLatin1(kAttendeesCountKey),
            qlonglong(m_attendeesTableViewController->getAttendingCount()) } });
}

void TWAttendeesWindowController::updateDrawerLabels()
{
    // The counts are stored first, and the labels are then read back from the model as finished
    // strings.
    m_model->setAttendingCount(m_attendeesTableViewController->getAttendingCount());
    m_model->setNotAttendingCount(m_attendeesTableViewController->getNotAttendingCount());
    m_attendingDrawerViewController->updateLabelWithString(m_model->attendingString());
    m_notAttendingDrawerViewController->updateLabelWithString(m_model->notAttendingString());
}

// ---- Drawers ----

void TWAttendeesWindowController::drawerViewWasClicked(TWClickableView *clickArea)
{
    // A click area that is missing or carries no known id changes no drawer and just lays the
    // window out again.
    const QString id = clickArea != nullptr ? clickArea->userInfo().value(kIdKey).toString() : QString();
    const QString attendingId = m_attendingDrawerViewController->getUserInfo().value(kIdKey).toString();
    const QString notAttendingId = m_notAttendingDrawerViewController->getUserInfo().value(kIdKey).toString();
    if (id == attendingId) {
        // Opening one drawer closes the other, so an open neighbour is toggled along with it.
        // Clicking the attending drawer while it is already open collapses it; with the other
        // collapsed too, layoutForState then hides the table.
        if (!m_model->isNotAttendingDrawerCollapsed())
            m_notAttendingDrawerViewController->toggleDrawer();
        m_attendingDrawerViewController->toggleDrawer();
        m_model->setIsAttendingDrawerCollapsed(!m_model->isAttendingDrawerCollapsed());
    } else if (id == notAttendingId) {
        if (!m_model->isAttendingDrawerCollapsed())
            m_attendingDrawerViewController->toggleDrawer();
        m_notAttendingDrawerViewController->toggleDrawer();
        m_model->setIsNotAttendingDrawerCollapsed(!m_model->isNotAttendingDrawerCollapsed());
    } else {
        updateUI();
        return;
    }
    // The table has to learn the new states before the layout is applied, or it would be placed
    // for one list while still showing the other.
    updateAttendeesTableModelDrawerCollapsedStates();
    updateUI();
}

// ---- Attendance ----

void TWAttendeesWindowController::checkAttendanceStatus()
{
    // The id is copied now and travels with the request, so that the reply can be compared with
    // the course shown when it arrives.
    const QString courseId = m_model->courseId();
    const std::optional<VantryID> identifier = VantryID::identifierFromString(courseId);
    const std::shared_ptr<FacilitatorCredentialedRestApi> api
        = m_resolver.getFacilitatorCredentialedRestApiService();
    // An id that cannot be parsed or a missing service ends the check quietly, and the window
    // keeps the attendance state it had.
    if (!identifier || api == nullptr) {
        qCInfo(lcKeloSession, "No attendance check: %s", !identifier ? "no course" : "not signed in");
        return;
    }
    api->attendanceStatusForCourseWithCourseId(*identifier,
        MainQueue::bound(this,
            [this, courseId](const TWCourseAttendanceSessionStatusV1Ptr &status, const VantryError &error) {
                // A failed or empty reply is logged and changes nothing; in particular, it does
                // not count as attendance being off.
                if (error || status == nullptr) {
                    logHttpError(
                        error, fennicApplicationContext(__LINE__, "checkAttendanceStatus"), courseId);
                    return;
                }
                // A reply for a course the window no longer shows must not switch this course's attendance.
                if (courseId.compare(m_model->courseId(), Qt::CaseInsensitive) == 0) {
                    m_model->setIsAttendanceSessionActive(status->active());
                    m_model->setAttendanceSessionId(status->attendanceId());
                }
                // Posted even when the window has moved on to another course, because the course
                // id goes with it and receivers can judge for themselves. This window receives it
                // too and updates its drawers and table in
                // updateAfterCheckingAttendanceSessionStatus.
                NotificationCenter::defaultCenter().post(
                    QString::fromLatin1(kDidCheckAttendanceSessionStatusNotification), m_model,
                    { { QString::fromLatin1(kAttendanceIsActiveKey), status->active() },
                        { QString::fromLatin1(kAttendanceCourseIdKey), courseId } });
                // loadAttendanceInfo takes the attendance id from the model, and that id was
                // stored above only for a matching course. For any other course the load would ask
                // with an id that has nothing to do with this reply.
                if (status->active() && courseId.compare(m_model->courseId(), Qt::CaseInsensitive) == 0)
                    loadAttendanceInfo();
            }));
}

// Asks for the participants of the attendance session stored in the model and posts them as a
// notification instead of applying them here. It gives up without a change when there is no
// service or no usable id.
void TWAttendeesWindowController::loadAttendanceInfo()
{
    // Locking gives a strong pointer that keeps the socket alive until the request has been handed
    // over.
    const std::shared_ptr<FacilitatorSocketApi> socketApi = m_socketApi.lock();
    // The dashboard's window has no socket of its own: it asks over REST, so that a session it is handed
    // shows the attendance of that session's time, not what an earlier one left in the lists.
    const std::shared_ptr<FacilitatorCredentialedRestApi> restApi
        = socketApi == nullptr ? m_resolver.getFacilitatorCredentialedRestApiService() : nullptr;
    if (socketApi == nullptr && restApi == nullptr)
        return;
    const std::optional<VantryID> attendanceId
        = VantryID::identifierFromString(m_model->attendanceSessionId());
    if (!attendanceId) {
        qCWarning(lcKeloSession, "No attendance info: the attendance session has no identifier");
        return;
    }
    const QString courseId = m_model->courseId();
    // Copied into the reply's handler, because a failure is logged with a different payload for
    // the socket than for REST.
    const bool overSocket = socketApi != nullptr;
    auto loaded = MainQueue::bound(this,
        [this, courseId, overSocket](const TWCourseAttendanceInfoV1Ptr &info, const VantryError &error) {
            if (error || info == nullptr) {
                if (overSocket) {
                    KeloFennicSocketErrorPayload payload(error);
                    payload.setApplicationContext(fennicApplicationContext(__LINE__, "loadAttendanceInfo"));
                    KeloFennicSocketErrorPayload::logSocketErrorInFennicWithInfo(payload);
                } else {
                    logHttpError(error, fennicApplicationContext(__LINE__, "loadAttendanceInfo"), courseId);
                }
                return;
            }
            // Copied into a QList because the receiver takes exactly this type back out of the
            // QVariant; another container type would come out there as an empty list.
            const QList<TWAttendanceSessionParticipantV1Ptr> participants(
                info->participants().begin(), info->participants().end());
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kDidLoadAttendanceInfoNotification),
                m_model,
                { { QString::fromLatin1(kAttendanceParticipantsKey), QVariant::fromValue(participants) },
                    { QString::fromLatin1(kAttendanceCourseIdKey), courseId } });
        });
    // One branch runs, so the handler is moved once.
    if (overSocket)
        socketApi->attendanceInfoWithAttendanceId(*attendanceId, std::move(loaded));
    else
        restApi->attendanceInfoWithAttendanceId(*attendanceId, std::move(loaded));
}

// A notification without a course id is refused. The comparison ignores case, so "AB12" and "ab12"
// are the same course.
bool TWAttendeesWindowController::isForThisCourse(const Notification &notification) const
{
    const QVariant courseId = notification.userInfo.value(QString::fromLatin1(kAttendanceCourseIdKey));
    return courseId.isValid() && courseId.toString().toLower() == m_model->courseId().toLower();
}

void TWAttendeesWindowController::updateAfterCheckingAttendanceSessionStatus(const Notification &notification)
{
    if (!isForThisCourse(notification))
        return;
    // The notification carries the flag and the course but no attendance id, so the stored id is
    // left as it is.
    m_model->setIsAttendanceSessionActive(
        notification.userInfo.value(QString::fromLatin1(kAttendanceIsActiveKey)).toBool());
    updateAfterAttendanceSessionStatusDidUpdate();
}

void TWAttendeesWindowController::updateAfterAttendanceInfoDidLoad(const Notification &notification)
{
    if (!isForThisCourse(notification))
        return;
    // Participants that are missing or of another type read as an empty list here, not as an
    // error.
    const auto participants = notification.userInfo.value(QString::fromLatin1(kAttendanceParticipantsKey))
                                  .value<QList<TWAttendanceSessionParticipantV1Ptr>>();
    // Loaded information is a full state: the earlier attendance rows are cleared and the lists
    // built anew, so nobody who is absent from the reply stays in the table.
    m_attendeesTableViewController->cleanupAttendanceSessionAttendees();
    m_attendeesTableViewController->setupAttendeesAdapters(participants, true);
    m_progressViewController->reset();
    updateAfterAttendanceInfoDidUpdate();
}

// Check-ins are additions, hence false for the full state: rows already there stay. Null events
// are skipped. The events are not compared with the course shown, so the caller has to pass those
// of this window's attendance session.
void TWAttendeesWindowController::updateAfterAttendanceSessionCheckinEventsDidOccur(
    const QList<TWAttendanceSessionCheckinEventV1Ptr> &checkIns)
{
    QList<TWAttendanceSessionParticipantV1Ptr> participants;
    for (const TWAttendanceSessionCheckinEventV1Ptr &checkIn : checkIns)
        if (checkIn != nullptr)
            participants.append(
                TWAttendanceSessionParticipantV1::attendanceParticipantFromAttendanceSessionCheckinEvent(
                    checkIn));
    m_attendeesTableViewController->setupAttendeesAdapters(participants, false);
    updateAfterAttendanceInfoDidUpdate();
}

void TWAttendeesWindowController::updateAfterAttendanceSessionStatusDidUpdate()
{
    // Stored again so that the drawers' hidden flags follow it.
    m_model->setIsAttendanceSessionActive(m_model->isAttendanceSessionActive());
    // With the not-attending list open the attending one must be collapsed, because layoutForState
    // has no layout for both being open and updateUI would then move nothing.
    if (!m_model->isNotAttendingDrawerCollapsed())
        m_model->setIsAttendingDrawerCollapsed(true);
    m_attendeesTableViewController->updateAttendanceSessionActiveState(m_model->isAttendanceSessionActive());
    updateToolbarAttendeesCount();
    updateUI();
}

// The common end of a full load and of check-ins, to be called once the table holds the new rows:
// the labels and the toolbar's count are read from the table.
void TWAttendeesWindowController::updateAfterAttendanceInfoDidUpdate()
{
    updateDrawerLabels();
    m_attendeesTableViewController->refreshTable();
    updateToolbarAttendeesCount();
    updateUI();
}

// ---- Polling session ----

void TWAttendeesWindowController::updatePollingSessionModel(TWPollingSessionModel *model)
{
    // Rows are dropped only for a session that differs from the attached one. Passing the same
    // session again keeps them, and so does passing null, which lets the rows of an ended session
    // live on as attendance rows.
    if (model != nullptr && model != m_model->pollingSessionModel())
        dropRowsOfEarlierSessions();
    m_model->setPollingSessionModel(model);
    // The attendance shown is the running session's course's, as with a quizzing session.
    if (model != nullptr && model->course() != nullptr && !model->course()->identifier().isEmpty())
        m_model->setCourseId(model->course()->identifier());
    m_attendeesTableViewController->updatePollingSessionModel(model);
    // With the not-attending list open the layout is left alone, so attaching a session does not
    // pull the user away from that list.
    if (m_model->isNotAttendingDrawerCollapsed())
        setupUIState();
}

void TWAttendeesWindowController::updateAfterPollingSessionAttendeeDidJoin(
    const TWPollingSessionAttendeeAdapterPtr &attendee)
{
    m_attendeesTableViewController->updateAfterPollingSessionAttendeeDidJoin(attendee);
    if (m_model->isAttendanceSessionActive())
        updateDrawerLabels();
    // Posted after the table has taken the attendee in, because the number comes from the table's
    // attending rows.
    updateToolbarAttendeesCount();
}

void TWAttendeesWindowController::updateAfterPollingSessionAttendeesDidLeave(
    const QList<TWPollingSessionAttendeeAdapterPtr> &attendees)
{
    m_attendeesTableViewController->updateAfterPollingSessionAttendeesDidLeave(attendees);
    if (m_model->isAttendanceSessionActive())
        updateDrawerLabels();
    updateToolbarAttendeesCount();
}

void TWAttendeesWindowController::dropRowsOfEarlierSessions()
{
    // The one window serves every session of the dashboard: a session's rows (those an ended session left as
    // attending, and the attendance loaded before it) never stand for the next one. The session's start loads
    // the attendance anew (checkAttendanceStatus).
    m_attendeesTableViewController->cleanupAttendanceSessionAttendees();
    m_progressViewController->reset();
}

void TWAttendeesWindowController::cleanupPollingSessionState()
{
    // The session is cleaned up while the window model still hands it out. It is then detached
    // from the window model before resetAfterSessionEnded, which asks that model whether a session
    // is still attached.
    if (TWPollingSessionModel *polling = m_model->pollingSessionModel())
        polling->cleanup();
    m_model->setPollingSessionModel(nullptr);
    m_attendeesTableViewController->updatePollingSessionModel(nullptr);
    resetAfterSessionEnded();
    m_attendeesTableViewController->setupAfterPollingSessionDidEnd();
}

// Undoes what a session may have imposed on the window: the veil and the block on moving it. The
// kind is worked out from the flags and not simply set to the plain one, because the other sort of
// session may still be attached.
void TWAttendeesWindowController::resetAfterSessionEnded()
{
    updateIsWindowMovable(true);
    updateBlockingOverlayAlpha(0.0);
    m_model->setIsBlockingOverlayHidden(true);
    updateWindowKind(m_model->isPollingSessionActive() || m_model->isQuizzingSessionActive());
    if (m_model->isNotAttendingDrawerCollapsed())
        setupUIState();
}

// With a session attached the window is a tool window at the status level; otherwise it is an
// ordinary window at the normal level.
void TWAttendeesWindowController::updateWindowKind(bool sessionAttached)
{
    if (m_window == nullptr)
        return;
    const Qt::WindowType kind = sessionAttached ? Qt::Tool : Qt::Window;
    // Laid into another window (the screenshot gallery's), it is no window of its own to change.
    if (m_window->windowType() != kind && m_window->parentWidget() == nullptr) {
        // A new kind makes the native window anew, hidden: it keeps its place and comes back as it was.
        const bool visible = m_window->isVisible();
        const QRect geometry = m_window->geometry();
        // Only the type bits are exchanged. The other flags, such as the frameless hint given at
        // creation, pass through the mask unchanged.
        m_window->setWindowFlags((m_window->windowFlags() & ~Qt::WindowType_Mask) | kind);
        m_window->setGeometry(geometry);
        if (visible)
            m_window->show();
    }
    // Comes after the change of kind, which makes a new native window, and also runs when the kind
    // stayed the same.
    WindowLevels::current().setWindowLevel(
        m_window, sessionAttached ? kStatusWindowLevel : kNormalWindowLevel);
}

// ---- Quizzing session ----

void TWAttendeesWindowController::updateQuizzingSessionModel(const TWAttendeesQuizzingSessionPtr &model)
{
    if (model != nullptr && model != m_model->quizzingSessionModel())
        dropRowsOfEarlierSessions();
    // The observations of the earlier quiz end before the model changes. The new ones are created
    // after it, because createQuizzingSessionModelObservers reads the quiz from the model.
    removeQuizzingSessionModelObservers();
    m_model->setQuizzingSessionModel(model);
    if (model != nullptr)
        m_model->setCourseId(model->courseIdentifier());
    createQuizzingSessionModelObservers();
    m_attendeesTableViewController->updateQuizzingSessionModel(model);
    m_progressViewController->updateQuizzingSessionModel(model);
    if (m_model->isNotAttendingDrawerCollapsed())
        setupUIState();
}

void TWAttendeesWindowController::cleanupQuizzingSessionState()
{
    // Ended first so that changes the quiz makes during its own clean-up no longer reach the table
    // or the progress bar. The local pointer below keeps the quiz alive while cleanup() runs.
    removeQuizzingSessionModelObservers();
    if (const TWAttendeesQuizzingSessionPtr quizzing = m_model->quizzingSessionModel())
        quizzing->cleanup();
    m_model->setQuizzingSessionModel(nullptr);
    m_attendeesTableViewController->updateQuizzingSessionModel(nullptr);
    m_progressViewController->updateQuizzingSessionModel(nullptr);
    m_progressViewController->reset();
    resetAfterSessionEnded();
    m_attendeesTableViewController->setupAfterQuizzingSessionDidEnd();
}

// Does nothing without a quiz or when the quiz offers no observable object. The observations are
// kept in m_quizzingObservations, and clearing that list ends them, so removal has to precede a
// second call or each change would be handled twice.
void TWAttendeesWindowController::createQuizzingSessionModelObservers()
{
    const TWAttendeesQuizzingSessionPtr &quizzing = m_model->quizzingSessionModel();
    QObject *observable = quizzing != nullptr ? quizzing->observable() : nullptr;
    if (observable == nullptr)
        return;
    // The inner callback holds its own copy of apply, because it outlives both this helper and the
    // function around it.
    const auto follow = [&](const char *key, std::function<void(const QVariant &)> apply) {
        m_quizzingObservations.push_back(observe(
            observable, QString::fromLatin1(key),
            [apply](const KeyValueChange &change) { apply(change.newValue); },
            ObservingOption::New | ObservingOption::NotNull, this));
    };
    // These three affect the text, colour or rows of the table as a whole, so it is reloaded; the
    // reload also makes the drawer headers count again.
    for (const char *key :
        { kQuizzingIsQuizActiveKey, kQuizzingIsQuizCompleteKey, kQuizzingAllParticipantsCountKey })
        follow(key, [this](const QVariant &) { refreshTable(); });
    follow(kQuizzingEffectiveTotalQuestionsKey, [this](const QVariant &value) {
        m_progressViewController->updateProgressBarMaxValue(value.toDouble());
    });
    follow(kQuizzingEffectiveAnsweredQuestionsKey, [this](const QVariant &value) {
        m_progressViewController->updateProgressBarValue(value.toDouble());
    });
    // While the quiz's settings window is open this window cannot be dragged; it becomes movable
    // again when that one closes.
    follow(kQuizzingIsSessionSettingsWindowVisibleKey,
        [this](const QVariant &value) { updateIsWindowMovable(!value.toBool()); });
}

void TWAttendeesWindowController::removeQuizzingSessionModelObservers()
{
    m_quizzingObservations.clear();
}

// ---- Closing ----

void TWAttendeesWindowController::closeButtonWasPressed(QObject *)
{
    // close() sends a close event, which eventFilter turns into windowWillClose, so this button
    // and any other way of closing share one path.
    if (m_window != nullptr)
        m_window->close();
}

void TWAttendeesWindowController::windowWillClose()
{
    // The frame is saved first, while the window still stands where the user left it.
    TWWindowFrameMemory::saveFrame(this, m_window);
    // A window the user closed stays closed: a reconnect shows again only what was visible.
    m_model->setIsWindowVisible(false);
}

// The close event is noted and passed on, so the window does close. A mouse move over the root
// view is swallowed while the window may not move, before the frame view can see it.
bool TWAttendeesWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == m_window)
        windowWillClose();
    // Not movable: the drag that would move the window goes nowhere.
    else if (event->type() == QEvent::MouseMove && !m_isWindowMovable && watched == m_rootView)
        return true;
    return QObject::eventFilter(watched, event);
}

void TWAttendeesWindowController::cleanup()
{
    // The destructor calls this too, so an owner may call it earlier and the second run does
    // nothing.
    if (m_cleanedUp)
        return;
    m_cleanedUp = true;
    // The headers go first: the table's own clean-up empties its lists.
    disconnect(m_attendeesTableViewController, nullptr, this, nullptr);
    // The quiz's observations end before the progress bar and the table they drive are cleaned up.
    removeQuizzingSessionModelObservers();
    m_titleViewController->cleanup();
    m_attendingDrawerViewController->cleanup();
    m_notAttendingDrawerViewController->cleanup();
    m_progressViewController->cleanup();
    m_attendeesTableViewController->cleanup();
    // The window model goes after the controllers that were built from its state. The window
    // itself stays until the destructor deletes it.
    m_model->cleanup();
    NotificationCenter::defaultCenter().removeObserver(this);
}
