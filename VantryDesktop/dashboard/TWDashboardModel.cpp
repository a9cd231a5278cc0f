/*
 * Holds the dashboard's state in plain fields and announces changes through signals, while derived
 * values such as the selected course, the course count and the toolbar's visibility are worked out
 * anew on each read. Setters store first and emit afterwards, so a slot that reads back gets the
 * new value. Two flags choose the list and one index chooses the row in it; the setters do not
 * check these against each other, so the readers do. Attendance calls pass through to a helper
 * object made with the model, and answers to service requests go through MainQueue before they
 * touch the state.
 */
#include "dashboard/TWDashboardModel.h"

#include "core/VantryJSON.h"
#include "dashboard/CourseDictionary.h"
#include "dashboard/DashboardLog.h"
#include "dashboard/TWDashboardAttendanceCheck.h"
#include "dispatch/MainQueue.h"
#include "notifications/NotificationCenter.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include <QJsonDocument>
#include <QJsonObject>

// The helper is the last field declared, so the other fields already have their defaults when it
// receives a reference to this model.
TWDashboardModel::TWDashboardModel(QObject *parent)
    : QObject(parent)
    , m_attendanceCheck(new TWDashboardAttendanceCheck(*this))
{
    createObservers();
}

TWDashboardModel::~TWDashboardModel()
{
    // The registered callback holds a bare pointer to this model, so it has to go before the
    // fields do.
    removeObservers();
    qCDebug(lcKeloDashboard, "%d %s released", __LINE__, Q_FUNC_INFO);
}

void TWDashboardModel::createObservers()
{
    NotificationCenter::defaultCenter().addObserver(this,
        QString::fromLatin1(kUserSettingsUpdatedNotification), nullptr,
        [this](const Notification &notification) { updateUsersettings(notification); });
}

void TWDashboardModel::removeObservers()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void TWDashboardModel::emitSelectedCourseChanged()
{
    emit selectedCourseChanged();
    emitCourseButtonsChanged();
}

// Both buttons depend on the enabled controls and on the selected course, so a setter that changes
// either source must end up here.
void TWDashboardModel::emitCourseButtonsChanged()
{
    emit isCourseSettingsEnabledChanged();
    emit isDeleteCourseEnabledChanged();
}

void TWDashboardModel::setSidebarExpanded(bool sidebarExpanded)
{
    m_sidebarExpanded = sidebarExpanded;
    emit sidebarExpandedChanged();
}

void TWDashboardModel::setSelectedViewMode(int selectedViewMode)
{
    m_selectedViewMode = selectedViewMode;
    emit selectedViewModeChanged();
    emit isCourseToolbarShowingChanged();
}

JsonDictPtr TWDashboardModel::selectedCourse() const
{
    if (m_selectedCourseIndex < 0)
        return nullptr;
    // The active flag is tested first: should both flags be set, the active list wins, as it does
    // in coursesCount().
    const CourseDictionaryList *list = m_isActiveCourseSelected ? &m_activeCourses
        : m_isArchivedCourseSelected                            ? &m_archivedCourses
                                                                : nullptr;
    // The index is not adjusted when a list shrinks, so it is checked on each read: with 3
    // courses, rows 0 to 2 give a course and row 3 gives null.
    if (!list || m_selectedCourseIndex >= list->size())
        return nullptr;
    return list->at(m_selectedCourseIndex);
}

RepeatingTimer *TWDashboardModel::attendanceCheckTimer() const
{
    return m_attendanceCheck->attendanceCheckTimer();
}

bool TWDashboardModel::getCourseAttendanceStatusForCourseWithId(const QString &courseId) const
{
    return m_attendanceCheck->getCourseAttendanceStatusForCourseWithId(courseId);
}

void TWDashboardModel::setCourseAttendanceStatusForCourseWithId(const QString &courseId, bool active)
{
    m_attendanceCheck->setCourseAttendanceStatusForCourseWithId(courseId, active);
}

bool TWDashboardModel::isAttendanceActiveForSelectedCourse() const
{
    const JsonDictPtr course = selectedCourse();
    // The lookup goes by course id and does not ask which list is selected, so an archived course
    // is looked up too as long as there is at least one active course.
    if (course == nullptr || m_activeCourses.isEmpty())
        return false;
    return getCourseAttendanceStatusForCourseWithId(CourseDictionary::identifier(course));
}

// With the active list selected, setting row 2 makes both the shared index and the active list's
// own index 2, and leaves the archived list's index as it was. With neither list selected, only
// the shared index changes.
void TWDashboardModel::setSelectedCourseIndex(int selectedCourseIndex)
{
    m_selectedCourseIndex = selectedCourseIndex;
    if (m_isActiveCourseSelected)
        setActiveSelectedCourseIndex(selectedCourseIndex);
    else if (m_isArchivedCourseSelected)
        setArchiveSelectedCourseIndex(selectedCourseIndex);
    // Emitted after the list's own index is stored, so slots find the shared and the per-list
    // index in agreement.
    emit selectedCourseIndexChanged();
    emitSelectedCourseChanged();
}

void TWDashboardModel::setControlsShouldBeEnabled(bool controlsShouldBeEnabled)
{
    m_controlsShouldBeEnabled = controlsShouldBeEnabled;
    emit controlsShouldBeEnabledChanged();
    emitCourseButtonsChanged();
}

// Depends on both lists and on the view mode, which is why the setters of all three emit
// isCourseToolbarShowingChanged.
bool TWDashboardModel::isCourseToolbarShowing() const
{
    if (m_activeCourses.isEmpty() && m_archivedCourses.isEmpty())
        return false;
    return m_selectedViewMode != PROFILE_VIEW_MODE;
}

bool TWDashboardModel::isCourseSettingsEnabled() const
{
    return m_controlsShouldBeEnabled && selectedCourse();
}

void TWDashboardModel::setIsCreateQuizWindowVisible(bool isCreateQuizWindowVisible)
{
    m_isCreateQuizWindowVisible = isCreateQuizWindowVisible;
    emit isCreateQuizWindowVisibleChanged();
}

void TWDashboardModel::setAllUserSettings(const KeloAllUserSettingsV1Ptr &allUserSettings)
{
    m_allUserSettings = allUserSettings;
    emit allUserSettingsChanged();
}

void TWDashboardModel::setPollingSessionModel(QObject *pollingSessionModel)
{
    m_pollingSessionModel = pollingSessionModel;
    emit pollingSessionModelChanged();
}

void TWDashboardModel::setInstitutionName(const QString &institutionName)
{
    m_institutionName = institutionName;
    emit institutionNameChanged();
}

void TWDashboardModel::setInstitutionId(const std::optional<VantryID> &institutionId)
{
    m_institutionId = institutionId;
    emit institutionIdChanged();
}

void TWDashboardModel::setNetworkRequestCount(int networkRequestCount)
{
    m_networkRequestCount = networkRequestCount;
    emit networkRequestCountChanged();
}

void TWDashboardModel::setIsWindowVisible(bool isWindowVisible)
{
    m_isWindowVisible = isWindowVisible;
    emit isWindowVisibleChanged();
}

void TWDashboardModel::setNetworkTaskCount(int networkTaskCount)
{
    m_networkTaskCount = networkTaskCount;
    emit networkTaskCountChanged();
}

int TWDashboardModel::coursesCount() const
{
    if (m_isActiveCourseSelected)
        return int(m_activeCourses.size());
    if (m_isArchivedCourseSelected)
        return int(m_archivedCourses.size());
    return 0;
}

// Leaves the selected index alone, so after a shorter list is set selectedCourse() may return null
// or another course until the index is set again. The count signal goes out even when the archived
// list is the selected one.
void TWDashboardModel::setActiveCourses(const CourseDictionaryList &activeCourses)
{
    m_activeCourses = activeCourses;
    emit activeCoursesChanged();
    emit coursesCountChanged();
    emit isCourseToolbarShowingChanged();
}

void TWDashboardModel::setArchivedCourses(const CourseDictionaryList &archivedCourses)
{
    m_archivedCourses = archivedCourses;
    emit archivedCoursesChanged();
    emit coursesCountChanged();
    emit isCourseToolbarShowingChanged();
}

void TWDashboardModel::setActiveSelectedCourseIndex(int activeSelectedCourseIndex)
{
    m_activeSelectedCourseIndex = activeSelectedCourseIndex;
    emit activeSelectedCourseIndexChanged();
}

void TWDashboardModel::setArchiveSelectedCourseIndex(int archiveSelectedCourseIndex)
{
    m_archiveSelectedCourseIndex = archiveSelectedCourseIndex;
    emit archiveSelectedCourseIndexChanged();
}

// Does not clear the archived flag: the two flags are independent, and switching lists takes a
// call to each setter.
void TWDashboardModel::setIsActiveCourseSelected(bool isActiveCourseSelected)
{
    m_isActiveCourseSelected = isActiveCourseSelected;
    emit isActiveCourseSelectedChanged();
    emit coursesCountChanged();
}

void TWDashboardModel::setIsArchivedCourseSelected(bool isArchivedCourseSelected)
{
    m_isArchivedCourseSelected = isArchivedCourseSelected;
    emit isArchivedCourseSelectedChanged();
    emit coursesCountChanged();
}

void TWDashboardModel::setIsActiveDrawerCollapsed(bool isActiveDrawerCollapsed)
{
    m_isActiveDrawerCollapsed = isActiveDrawerCollapsed;
    emit isActiveDrawerCollapsedChanged();
}

void TWDashboardModel::setIsArchivedDrawerCollapsed(bool isArchivedDrawerCollapsed)
{
    m_isArchivedDrawerCollapsed = isArchivedDrawerCollapsed;
    emit isArchivedDrawerCollapsedChanged();
}

void TWDashboardModel::setLastCourseIdCheckedForAttendance(const QString &lastCourseIdCheckedForAttendance)
{
    m_lastCourseIdCheckedForAttendance = lastCourseIdCheckedForAttendance;
    emit lastCourseIdCheckedForAttendanceChanged();
}

void TWDashboardModel::setIsLoadingAttendanceInfo(bool isLoadingAttendanceInfo)
{
    m_isLoadingAttendanceInfo = isLoadingAttendanceInfo;
    emit isLoadingAttendanceInfoChanged();
}

void TWDashboardModel::getUserSettings(FacilitatorCredentialedRestApi &api)
{
    api.userSettingsWithHandler(
        MainQueue::bound(this, [this](const KeloAllUserSettingsV1Ptr &settings, const VantryError &error) {
            // An answer without settings counts as a failure even when no error came with it;
            // otherwise a null pointer would replace the current settings.
            if (error || !settings) {
                qCDebug(lcKeloDashboard, "User settings not loaded: %s",
                    qUtf8Printable(error.localizedDescription()));
                return;
            }
            setAllUserSettings(settings);
        }));
}

void TWDashboardModel::updateUsersettings(const Notification &notification)
{
    // The notification's map is written out as JSON text and read back, because the settings
    // record is built from what VantryJSON loads and not from a QVariantMap.
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(notification.userInfo)).toJson();
    setAllUserSettings(KeloAllUserSettingsV1::allUserSettingsFromDictionary(VantryJSON::loadFromJSON(json)));
}

void TWDashboardModel::unarchiveSelectedCourse(FacilitatorCredentialedRestApi &api)
{
    // The id is read once and captured by value, so the answer is still reported for the course
    // that was asked about if the selection changes meanwhile.
    const QString courseId = CourseDictionary::identifier(selectedCourse());
    if (courseId.isEmpty()) {
        // The banner's button shows only with an archived course selected; without one there is nothing
        // to ask for, and the window hears of the failure as of any other.
        unarchiveFailed(VantryError(), courseId);
        return;
    }
    // Raised before the request and lowered first thing in the answer, on success and failure
    // alike. From 0 it goes to 1 and back to 0, and whoever hears the outcome notification already
    // sees the lowered count.
    setNetworkTaskCount(m_networkTaskCount + 1);
    api.unarchiveCourseWithCourseID(courseId,
        MainQueue::bound(this, [this, courseId](const RestResult &result, const VantryError &error) {
            setNetworkTaskCount(m_networkTaskCount - 1);
            const JsonDictPtr course = result.dictionary();
            // Without the course's record the window could not list it: a success without one is a
            // failure too.
            if (error || !course) {
                unarchiveFailed(error, courseId);
                return;
            }
            // The record travels in the notification; the model does not move the course between
            // its own lists here.
            NotificationCenter::defaultCenter().post(
                QString::fromLatin1(kUnarchiveCourseDidSucceedNotification), this,
                { { QString::fromLatin1(kUnarchivedCourseKey), QVariant::fromValue(course) } });
        }));
}

// Copes with a missing error and a missing id: a success without a record is logged with code 0
// and "no course", an empty id as "missing". The notification carries no details, so the reason is
// found only in the log.
void TWDashboardModel::unarchiveFailed(const VantryError &error, const QString &courseId)
{
    qCWarning(lcKeloDashboard, "%d %s: HTTP error %lld for course %s: %s", __LINE__, Q_FUNC_INFO,
        static_cast<long long>(error ? error.code() : 0),
        qUtf8Printable(courseId.isEmpty() ? QStringLiteral("missing") : courseId),
        qUtf8Printable(error ? error.localizedDescription() : QStringLiteral("no course")));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUnarchiveCourseDidFailNotification), this);
}

// Only the timer stops here; the settings observer stays registered until removeObservers() or the
// destructor.
void TWDashboardModel::cleanup()
{
    m_attendanceCheck->stopAttendanceCheckTimer();
}
