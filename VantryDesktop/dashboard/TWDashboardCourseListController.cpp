/*
 * Keeps the model's active and archived course lists and its selection in step with the service,
 * the table clicks, the arrow keys and course edits. A load runs from getAllCourses through
 * coursesDidLoad to replaceLists; clicks and keys end in updateAfterTableRowSelected; edits and
 * archiving go through moveCourse and editCourseWithDictionary. Changes are stored in the model
 * first, and rebuildTables then hands its lists to the tables. Searches by id look only in the
 * list flagged as selected, so the flags must be right before a course is looked up.
 */
#include "dashboard/TWDashboardCourseListController.h"

#include "dashboard/CourseDictionary.h"
#include "dashboard/DashboardLog.h"
#include "dashboard/DashboardWindowHost.h"
#include "dashboard/LastSelectedCourseStore.h"
#include "dashboard/TWCoursesTableViewController.h"
#include "dashboard/TWDashboardAttendanceCheck.h"
#include "dashboard/TWDashboardLeftViewController.h"
#include "dashboard/TWDashboardModel.h"

#include "courses/TWCourseView.h"
#include "frame/TWDependencyResolver.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "widgets/TWWindowControllerBase.h"

#include "service/CredentialsService.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include "dispatch/MainQueue.h"
#include "notifications/NotificationCenter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

QString localized(const char *text)
{
    return QCoreApplication::translate("TWDashboardWindowController", text);
}

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A missing entry, or one that does not hold a course, comes back as a null pointer, which the
// callers test for.
JsonDictPtr courseOf(const QVariantMap &userInfo, const char *name)
{
    return qvariant_cast<JsonDictPtr>(userInfo.value(key(name)));
}

// The index of the first entry with that id (ignoring letter case), or -1.
qsizetype indexOfCourse(const CourseDictionaryList &list, const QString &identifier)
{
    for (qsizetype index = 0; index < list.size(); ++index) {
        if (CourseDictionary::hasIdentifier(list.at(index), identifier))
            return index;
    }
    return -1;
}

} // namespace

TWDashboardCourseListController::TWDashboardCourseListController(
    DashboardWindowHost &dashboard, TWDependencyResolver &resolver)
    : m_dashboard(dashboard)
    , m_resolver(resolver)
{
    // Key releases of the window pass through eventFilter from here on; Qt drops the filter by
    // itself when either object is destroyed.
    if (QWidget *window = m_dashboard.window())
        window->installEventFilter(this);
}

TWDashboardCourseListController::~TWDashboardCourseListController()
{
    // The registered callbacks capture this object, so they have to go before it does.
    removeObservers();
}

// ---- Loading ----

namespace {

// The course list is an object whose members are lists of course records; anything else is no course list.
VantryError unexpectedCourseListError(const RestResult &result)
{
    // One list member is enough, even an empty one, so an instructor without courses still gets a
    // valid reply. An empty object, or one holding only plain values, is an error; the empty
    // VantryError returned below means there is none.
    if (const JsonDictPtr reply = result.dictionary()) {
        for (const JsonDict::Entry &entry : *reply) {
            if (entry.second.isList())
                return {};
        }
    }
    return VantryError(QStringLiteral("com.talwerk.kelo.dashboard"), 1,
        QStringLiteral("The course list reply is not a course list"));
}

} // namespace

void TWDashboardCourseListController::getAllCourses()
{
    TWDashboardModel *model = m_model;
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    const auto credentialsService = m_resolver.getCredentialService();
    const auto credentials = credentialsService != nullptr ? credentialsService->credentials() : nullptr;
    if (model == nullptr || api == nullptr || credentials == nullptr) {
        qCWarning(lcKeloDashboard, "No signed-in service to load the courses from");
        // Queued instead of emitted inside this call, so the caller hears of the failure after
        // getAllCourses has returned, as it would with a failed request.
        MainQueue::async(this, [this] {
            if (!m_isInitialized)
                emit initializationFailed();
        });
        return;
    }
    const VantryID userId = credentials->userID();
    // Taken before the request goes out: -1 means nothing was selected when the courses were asked
    // for, and replaceLists then restores the saved course instead of keeping the current row.
    const int indexAtRequestTime = model->selectedCourseIndex();
    m_dashboard.startSpinnerAnimationWithDelay();
    api->allCoursesCreatedWithUserID(userId,
        MainQueue::bound(
            this, [this, userId, indexAtRequestTime](const RestResult &result, const VantryError &error) {
                // Ended before the reply is judged, so the failure path and the success path both
                // balance the start above.
                m_dashboard.endSpinnerAnimation();
                // A reply of another shape (a page some server put in the service's place) is a failure
                // too: shown as an empty list, it would look as if the instructor had no courses.
                const VantryError failure = error ? error : unexpectedCourseListError(result);
                if (failure) {
                    KeloFennicHttpErrorPayload payload(failure);
                    payload.setLogInfo(QString::asprintf("%d %s\n", __LINE__, "getAllCourses"));
                    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
                    qCWarning(lcKeloDashboard, "The course list did not load: %s",
                        qPrintable(failure.localizedDescription()));
                    // After the first load the lists the instructor sees stay as they are, without a word.
                    if (!m_isInitialized)
                        emit initializationFailed();
                    return;
                }
                coursesDidLoad(result.dictionary(), userId, indexAtRequestTime);
            }));
}

void TWDashboardCourseListController::coursesDidLoad(
    const JsonDictPtr &reply, const VantryID &userId, int indexAtRequestTime)
{
    // Each key's list replaces both lists: the last one is what stays.
    if (reply != nullptr) {
        for (const JsonDict::Entry &entry : *reply) {
            if (const JsonListPtr list = entry.second.toList())
                replaceLists(list, userId, indexAtRequestTime);
        }
    }
    // The load may have put another course in the selected row, so the attendees window is told
    // again on each load, not just the first.
    m_dashboard.updateAttendeesWindowCourseId(CourseDictionary::identifier(m_model->selectedCourse()));
    startAttendanceCheck();
    if (m_isInitialized)
        return;
    // Set before the signals go out, so a reload started by one of their receivers already counts
    // as a later one. The web launch runs on the first load only and needs the lists stored above.
    m_isInitialized = true;
    startFromWebLaunch();
    emit initializationCompleted();
}

void TWDashboardCourseListController::replaceLists(
    const JsonListPtr &records, const VantryID &userId, int indexAtRequestTime)
{
    TWDashboardModel *model = m_model;
    CourseDictionaryList active;
    CourseDictionaryList archived;
    for (qsizetype index = 0; index < records->size(); ++index) {
        const JsonValue entry = records->at(index);
        // One record that cannot be read leaves the others to be shown.
        if (const QString reason = CourseDictionary::unreadableReason(entry); !reason.isEmpty()) {
            qCWarning(lcKeloDashboard, "Course record %lld is left out: %s", static_cast<long long>(index),
                qPrintable(reason));
            continue;
        }
        const JsonDictPtr record = entry.toDictionary();
        // The archived test reads the formatted record, and that same object is what the list
        // keeps.
        const JsonDictPtr course = CourseDictionary::formatCourseInfoFromDictionary(record);
        (CourseDictionary::getIsCourseArchived(course) ? archived : active).append(course);
    }
    // Both lists are stored before the tables are rebuilt, because rebuildTables reads them back
    // from the model.
    model->setActiveCourses(active);
    model->setArchivedCourses(archived);
    rebuildTables();
    // Without active courses the view for adding one takes over, unless the profile is open. The
    // saved selection is not looked up in this case, even if archived courses arrived.
    if (active.isEmpty()) {
        model->setIsActiveCourseSelected(false);
        if (model->selectedViewMode() != PROFILE_VIEW_MODE)
            model->setSelectedViewMode(ADD_COURSE_VIEW_MODE);
        return;
    }
    // No row of the active list has been chosen yet, so that list becomes the selected one. This
    // has to come before selectCourseByID below, which reads the flags to know where to search.
    if (model->activeSelectedCourseIndex() == -1) {
        model->setIsActiveCourseSelected(true);
        model->setIsArchivedCourseSelected(false);
    }
    if (indexAtRequestTime != -1) {
        // The selection keeps its row, so that whoever shows it reads the new dictionaries; a list that
        // came back shorter keeps its last row rather than pointing past its end.
        const int count = model->coursesCount();
        const int row = model->selectedCourseIndex();
        // With 3 courses left, row 5 becomes 2 and row 1 stays 1; with none left the result is 0,
        // not -1.
        model->setSelectedCourseIndex(row >= count ? std::max(count - 1, 0) : row);
    } else if (model->selectedViewMode() != PROFILE_VIEW_MODE) {
        // Nothing was selected when the request went out, so the user's last course is looked up.
        // If it is no longer in the list, selectCourseByID settles on the first row.
        const QString savedId = LastSelectedCourseStore::getLastSelectedCourseIdForUserId(userId);
        if (!savedId.isEmpty()) {
            selectCourseByID(savedId);
            if (model->selectedCourseIndex() < 0)
                model->setSelectedCourseIndex(0);
        } else {
            model->setSelectedCourseIndex(0);
        }
        // The row passed is the one already stored, so the attendance UI is not hidden; the call
        // is made for the view mode, the attendees window and the order of the attendance checks.
        updateAfterTableRowSelected(model->selectedCourseIndex());
    }
    if (model->selectedViewMode() == EMPTY_VIEW_MODE)
        model->setSelectedViewMode(COURSE_VIEW_MODE);
}

void TWDashboardCourseListController::startFromWebLaunch()
{
    TWDashboardModel *model = m_model;
    const bool poll = m_startPollCourseId.has_value();
    // The exchange empties the stored id as it reads it, so a launch request is carried out once.
    // When both kinds are set, only the poll's id is taken.
    const std::optional<VantryID> id = poll ? std::exchange(m_startPollCourseId, std::nullopt)
                                            : std::exchange(m_startQuizCourseId, std::nullopt);
    if (!id)
        return;
    const QString identifier = id->description();
    selectCourseByID(identifier);
    // The selection is read back and compared, because selectCourseByID falls back to the first
    // row for an unknown id and the session would otherwise start for that course.
    const JsonDictPtr course = model->selectedCourse();
    // A launch for a course the instructor does not have starts nothing.
    if (!CourseDictionary::hasIdentifier(course, identifier))
        return;
    if (poll)
        emit startCourseSessionRequested(course);
    else
        emit createQuizzingSessionRequested(course);
}

void TWDashboardCourseListController::startAttendanceCheck()
{
    TWDashboardAttendanceCheck *check = m_model->attendanceCheck();
    // The facade is handed over before the timer starts, since the first tick follows after a
    // hundredth of a second and would find none to ask. The check holds it weakly, so it is
    // fetched from the resolver again on each start.
    check->setApi(m_resolver.getFacilitatorCredentialedRestApiService());
    check->startAttendanceCheckTimerWithInterval(TWDashboardAttendanceCheck::kFastInterval);
}

void TWDashboardCourseListController::rebuildTables()
{
    // Reads the lists from the model, so callers must store their changes there before calling
    // this.
    TWDashboardModel *model = m_model;
    m_dashboard.setupCoursesTableAdapters(model->activeCourses(), model->archivedCourses());
}

// ---- Selection ----

void TWDashboardCourseListController::updateAfterTableRowSelected(int row)
{
    TWDashboardModel *model = m_model;
    const bool active = model->isActiveCourseSelected();
    // Compared before the new row is stored below, since afterwards there would be no difference
    // to see. Selecting the same row again leaves the attendance UI alone.
    if (active && row != model->selectedCourseIndex())
        m_dashboard.hideAttendanceUI();
    model->setSelectedCourseIndex(row);
    if (active) {
        m_dashboard.updateAttendeesWindowCourseId(CourseDictionary::identifier(model->selectedCourse()));
        const CourseDictionaryList courses = model->activeCourses();
        // With courses A, B and C, selecting B sets the pointer to A, and selecting A wraps it to
        // C. A row outside the list, such as -1, leaves the pointer and the timer as they are.
        if (row >= 0 && row < courses.size()) {
            // The course before it was checked last, so the next tick checks the selected course first.
            model->setLastCourseIdCheckedForAttendance(model->attendanceCheck()->previousRoundRobinCourseId(
                CourseDictionary::identifier(courses.at(row))));
            // The fast timer brings the check of the selected course almost at once, instead of
            // after what is left of a ten-second interval.
            startAttendanceCheck();
        }
    }
    // History and roster stay open while the instructor steps from course to course; any other
    // mode, the profile included, gives way to the course panel.
    const int mode = model->selectedViewMode();
    if (mode != HISTORY_VIEW_MODE && mode != ROSTER_VIEW_MODE)
        model->setSelectedViewMode(COURSE_VIEW_MODE);
}

void TWDashboardCourseListController::selectCourseByID(const QString &identifier)
{
    TWDashboardModel *model = m_model;
    const CourseDictionaryList list = model->isActiveCourseSelected() ? model->activeCourses()
        : model->isArchivedCourseSelected()                           ? model->archivedCourses()
                                                                      : CourseDictionaryList();
    // An id that is not found, or no list being selected, gives row 0: the search returns -1 and
    // the maximum lifts it. Only the index changes here; view mode, attendance UI and timer are
    // left to updateAfterTableRowSelected.
    model->setSelectedCourseIndex(int(std::max<qsizetype>(indexOfCourse(list, identifier), 0)));
}

void TWDashboardCourseListController::editCourseWithDictionary(const JsonDictPtr &course)
{
    TWDashboardModel *model = m_model;
    const bool active = model->isActiveCourseSelected();
    if (!active && !model->isArchivedCourseSelected())
        return;
    // This is a copy of the model's list, so the replaced entry takes effect only when the list is
    // stored back. Without a match nothing is stored.
    CourseDictionaryList list = active ? model->activeCourses() : model->archivedCourses();
    const QString identifier = CourseDictionary::identifier(course);
    // The one exact comparison: an edit hands back the very record the list was built from.
    for (JsonDictPtr &entry : list) {
        if (CourseDictionary::identifier(entry) == identifier) {
            entry = course;
            if (active)
                model->setActiveCourses(list);
            else
                model->setArchivedCourses(list);
            return;
        }
    }
}

bool TWDashboardCourseListController::keyUp(int keyCode)
{
    // The return value says whether the key is used up; other keys are left for the window to
    // handle.
    if (keyCode != Qt::Key_Down && keyCode != Qt::Key_Up)
        return false;
    TWDashboardModel *model = m_model;
    const int count = model->coursesCount();
    // An empty list has no row to move to; moving would bring the course panel back for no course.
    if (count == 0)
        return true;
    const int index = model->selectedCourseIndex();
    // Both directions wrap: with 3 courses, Down goes from 2 to 0 and Up from 0 to 2. With nothing
    // selected, at -1, Down gives the first row and Up the last.
    const int row
        = keyCode == Qt::Key_Down ? (index < count - 1 ? index + 1 : 0) : (index > 0 ? index - 1 : count - 1);
    updateAfterTableRowSelected(row);
    return true;
}

bool TWDashboardCourseListController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && m_model != nullptr) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        // Holding a key sends repeated releases, which are passed over, so the selection moves one
        // row when the key is really let go. The event type tested above is what makes the cast
        // valid.
        if (!keyEvent->isAutoRepeat() && keyUp(keyEvent->key()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- Notifications ----

void TWDashboardCourseListController::coursesTableRowWasPressed(const Notification &notification)
{
    TWDashboardModel *model = m_model;
    TWCourseView *courseView = m_dashboard.courseView();
    const QString table = notification.userInfo.value(key(kCoursesTableIdKey)).toString();
    // A notification without a row counts as -1, which updateAfterTableRowSelected tests for
    // before it reads the active list.
    const int row = notification.userInfo.value(key(kCoursesTableRowKey), -1).toInt();
    if (table == QLatin1String(kActiveCoursesTableId)) {
        // Both flags are set together so that one list at most is selected, and before the call at
        // the end, which decides by them whether the attendance steps apply.
        model->setIsActiveCourseSelected(true);
        model->setIsArchivedCourseSelected(false);
        model->setActiveSelectedCourseIndex(row);
        courseView->showSessionButtons();
        courseView->hideArchivedCoursesBanner();
        // The course view is told directly, while other banners follow through the signal this
        // emits.
        setArchivedBannersShown(false);
    } else if (table == QLatin1String(kArchivedCoursesTableId)) {
        model->setIsArchivedCourseSelected(true);
        model->setIsActiveCourseSelected(false);
        model->setArchiveSelectedCourseIndex(row);
        courseView->updateIsBannerHidden(false);
        courseView->hideSessionButtons();
        courseView->showArchivedCoursesBanner();
        setArchivedBannersShown(true);
    }
    updateAfterTableRowSelected(row);
}

void TWDashboardCourseListController::courseWasCreatedOrEdited(const Notification &notification)
{
    TWDashboardModel *model = m_model;
    const auto settleViewMode = [model] {
        model->setSelectedViewMode(model->coursesCount() > 0 ? COURSE_VIEW_MODE : ADD_COURSE_VIEW_MODE);
    };
    settleViewMode();
    const QString action = notification.userInfo.value(key(kCourseWasEditedActionKey)).toString();
    const JsonDictPtr record = courseOf(notification.userInfo, kCourseWasEditedDictionaryKey);
    if (record == nullptr)
        return;
    if (action == QLatin1String(kCourseWasCreatedAction)) {
        CourseDictionaryList active = model->activeCourses();
        active.append(CourseDictionary::formatCourseInfoFromDictionary(record));
        model->setActiveCourses(active);
        // A dashboard without courses has no list selected: the first course's list becomes the selected
        // one, or the welcome would stay beside it.
        if (!model->isActiveCourseSelected() && !model->isArchivedCourseSelected())
            model->setIsActiveCourseSelected(true);
        rebuildTables();
        // Settled a second time because the count above was taken before the course joined the
        // list: for a first course it has gone from 0 to 1, and the course panel replaces the view
        // for adding one.
        settleViewMode();
        // With the archived list selected, the search would not find the new course and would jump
        // to row 0, so the selection is left where it is.
        if (model->isActiveCourseSelected()) {
            selectCourseByID(CourseDictionary::identifier(record));
            m_dashboard.hideAttendanceUI();
        }
    } else if (action == QLatin1String(kCourseWasEditedAction)) {
        // The course moves only when its archived state no longer fits the selected list; an edit
        // that leaves the state alone falls through to the replacement in place below.
        const bool archived = CourseDictionary::getIsCourseArchived(record);
        if (archived && model->isActiveCourseSelected())
            archiveCourse(record);
        else if (!archived && model->isArchivedCourseSelected())
            unarchiveCourse(record);
        if (model->isActiveCourseSelected())
            model->setActiveCourses(model->activeCourses());
        else if (model->isArchivedCourseSelected())
            model->setArchivedCourses(model->archivedCourses());
        // Reaches a course that stayed in its list. One that has just moved is no longer in the
        // selected list, and moveCourse has already put the new record into the other.
        editCourseWithDictionary(record);
        // The tables show names and terms of their own copies: without a rebuild the list would keep the
        // old ones until its next load, while the course panel shows the new.
        rebuildTables();
        // A course edited in place is found at its own row; after a move it is gone from the
        // selected list, and the selection goes to row 0.
        selectCourseByID(CourseDictionary::identifier(record));
    }
}

void TWDashboardCourseListController::activeCoursesDrawerDidToggle(const Notification &notification)
{
    // A notification that lacks the state counts as an open drawer.
    m_model->setIsActiveDrawerCollapsed(
        notification.userInfo.value(key(kDrawerIsCollapsedKey), false).toBool());
}

void TWDashboardCourseListController::archivedCoursesDrawerDidToggle(const Notification &notification)
{
    m_model->setIsArchivedDrawerCollapsed(
        notification.userInfo.value(key(kDrawerIsCollapsedKey), false).toBool());
}

// ---- Archiving ----

void TWDashboardCourseListController::archiveCourse(const JsonDictPtr &course)
{
    moveCourse(course, true);
}

void TWDashboardCourseListController::unarchiveCourse(const JsonDictPtr &course)
{
    moveCourse(course, false);
}

void TWDashboardCourseListController::moveCourse(const JsonDictPtr &course, bool toArchive)
{
    TWDashboardModel *model = m_model;
    // Works on copies of both lists and stores them only if the course was found. Archiving B from
    // active A, B, C with D archived gives A, C and D, B: the moved course goes to the end.
    CourseDictionaryList from = toArchive ? model->activeCourses() : model->archivedCourses();
    CourseDictionaryList to = toArchive ? model->archivedCourses() : model->activeCourses();
    const qsizetype index = indexOfCourse(from, CourseDictionary::identifier(course));
    if (index >= 0) {
        from.removeAt(index);
        // The list takes the course as it is now, not the entry it replaces.
        to.append(course);
        // The copies are named by direction, so each is put back under its own list here: when
        // unarchiving, the active list is the one that grew.
        model->setActiveCourses(toArchive ? from : to);
        model->setArchivedCourses(toArchive ? to : from);
    }
    rebuildTables();
}

void TWDashboardCourseListController::unarchiveCourseBannerNotification()
{
    TWDashboardModel *model = m_model;
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    m_dashboard.startSpinnerAnimationWithDelay();
    // No request will run to end the spinner, so it is ended here before the error is shown.
    if (api == nullptr) {
        m_dashboard.endSpinnerAnimation();
        unarchiveCourseDidFail();
        return;
    }
    // The spinner ends when the model's request count falls back to none.
    model->unarchiveSelectedCourse(*api);
}

void TWDashboardCourseListController::unarchiveCourseDidSucceed(const Notification &notification)
{
    TWDashboardModel *model = m_model;
    const JsonDictPtr course = courseOf(notification.userInfo, kUnarchivedCourseKey);
    if (course == nullptr)
        return;
    // Converted in place before the move, because the list takes this very record and it does not
    // pass through formatCourseInfoFromDictionary on this path.
    CourseDictionary::convertRecordDatesToSeconds(course);
    unarchiveCourse(course);
    model->setArchivedCourses(model->archivedCourses());
    // When the last archived course has left, the active list takes over. The flags change before
    // the search below, so with A and B active and D unarchived, D is found at row 2.
    if (model->archivedCourses().isEmpty()) {
        m_dashboard.courseView()->hideArchivedCoursesBanner();
        setArchivedBannersShown(false);
        model->setIsActiveCourseSelected(true);
        model->setIsArchivedCourseSelected(false);
        // The active list is the selected one now: its course can start sessions again.
        m_dashboard.courseView()->showSessionButtons();
    }
    editCourseWithDictionary(course);
    // While archived courses remain, their list stays selected and no longer holds this course, so
    // the selection goes to its first row.
    selectCourseByID(CourseDictionary::identifier(course));
}

void TWDashboardCourseListController::unarchiveCourseDidFail()
{
    TWWindowControllerBase::showErrorWithMessage(localized(kUnarchiveFailedMessage));
}

void TWDashboardCourseListController::setArchivedBannersShown(bool shown)
{
    emit archivedBannersShownChanged(shown);
}

void TWDashboardCourseListController::createObservers()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Each handler is wrapped in a test for the model, since these observers stay registered while
    // no model is set and the handlers use it without checking. The null sender accepts the
    // notification from any object.
    const auto observe = [this, &center](const char *name,
                             void (TWDashboardCourseListController::*handler)(const Notification &)) {
        center.addObserver(this, key(name), nullptr, [this, handler](const Notification &notification) {
            if (m_model != nullptr)
                (this->*handler)(notification);
        });
    };
    observe(
        kCoursesTableRowWasPressedNotification, &TWDashboardCourseListController::coursesTableRowWasPressed);
    observe(kCourseWasEditedNotification, &TWDashboardCourseListController::courseWasCreatedOrEdited);
    observe(kActiveCoursesDrawerDidToggleNotification,
        &TWDashboardCourseListController::activeCoursesDrawerDidToggle);
    observe(kArchivedCoursesDrawerDidToggleNotification,
        &TWDashboardCourseListController::archivedCoursesDrawerDidToggle);
    // Registered by hand because its handler takes no notification and so does not fit the helper
    // above.
    center.addObserver(this, key(kUnarchiveCourseNotification), nullptr, [this](const Notification &) {
        if (m_model != nullptr)
            unarchiveCourseBannerNotification();
    });
}

void TWDashboardCourseListController::setModel(TWDashboardModel *model)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    if (m_model != nullptr) {
        // Removed with the old model as sender before the pointer changes; otherwise a late answer
        // to the old model's request would be applied to the new one.
        center.removeObserver(this, key(kUnarchiveCourseDidSucceedNotification), m_model);
        center.removeObserver(this, key(kUnarchiveCourseDidFailNotification), m_model);
    }
    m_model = model;
    if (model == nullptr)
        return;
    // These need no test for the model: they are registered only while one is set, and they listen
    // to that model alone.
    center.addObserver(this, key(kUnarchiveCourseDidSucceedNotification), model,
        [this](const Notification &notification) { unarchiveCourseDidSucceed(notification); });
    center.addObserver(this, key(kUnarchiveCourseDidFailNotification), model,
        [this](const Notification &) { unarchiveCourseDidFail(); });
}

void TWDashboardCourseListController::removeObservers()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}
