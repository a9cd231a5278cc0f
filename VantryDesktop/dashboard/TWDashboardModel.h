#pragma once
// The dashboard window's state: the instructor's active and archived courses, which list and row are
// selected, the panel shown, the user settings and the busy counters; it fetches the user settings and
// asks the service to unarchive the selected course.
//
// As the dashboard's observers expect, every set of a stored property emits its change signal, even when
// the value stays the same (the window sets `selectedCourseIndex` again after changing a list, to refresh
// whoever shows the selected course). A derived value emits its signal whenever one of its sources is set.

#include "quizzing/QuizzingWindows.h"

#include "core/JsonValue.h"
#include "core/VantryError.h"
#include "core/VantryID.h"
#include "records/KeloAllUserSettingsV1.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class FacilitatorCredentialedRestApi;
class RepeatingTimer;
class TWDashboardAttendanceCheck;
struct Notification;

// The panel shown on the right of the dashboard.
inline constexpr int EMPTY_VIEW_MODE = 0;
inline constexpr int ADD_COURSE_VIEW_MODE = 1;
inline constexpr int COURSE_VIEW_MODE = 2;
inline constexpr int HISTORY_VIEW_MODE = 3;
inline constexpr int ROSTER_VIEW_MODE = 4;
inline constexpr int PROFILE_VIEW_MODE = 5;

// Posted by the model (object: the model).
inline constexpr char kUnarchiveCourseDidSucceedNotification[] = "unarchiveCourseDidSucceed";
inline constexpr char kUnarchiveCourseDidFailNotification[] = "unarchiveCourseDidFail";
// The service's record of the unarchived course, dates in milliseconds (a JsonDictPtr).
inline constexpr char kUnarchivedCourseKey[] = "course";

using CourseDictionaryList = QList<JsonDictPtr>;

class TWDashboardModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        bool sidebarExpanded READ sidebarExpanded WRITE setSidebarExpanded NOTIFY sidebarExpandedChanged)
    Q_PROPERTY(
        int selectedViewMode READ selectedViewMode WRITE setSelectedViewMode NOTIFY selectedViewModeChanged)
    Q_PROPERTY(JsonDictPtr selectedCourse READ selectedCourse NOTIFY selectedCourseChanged)
    Q_PROPERTY(int selectedCourseIndex READ selectedCourseIndex WRITE setSelectedCourseIndex NOTIFY
            selectedCourseIndexChanged)
    Q_PROPERTY(bool controlsShouldBeEnabled READ controlsShouldBeEnabled WRITE setControlsShouldBeEnabled
            NOTIFY controlsShouldBeEnabledChanged)
    Q_PROPERTY(bool isCourseToolbarShowing READ isCourseToolbarShowing NOTIFY isCourseToolbarShowingChanged)
    Q_PROPERTY(
        bool isCourseSettingsEnabled READ isCourseSettingsEnabled NOTIFY isCourseSettingsEnabledChanged)
    Q_PROPERTY(bool isDeleteCourseEnabled READ isDeleteCourseEnabled NOTIFY isDeleteCourseEnabledChanged)
    Q_PROPERTY(bool isCreateQuizWindowVisible READ isCreateQuizWindowVisible WRITE
            setIsCreateQuizWindowVisible NOTIFY isCreateQuizWindowVisibleChanged)
    Q_PROPERTY(KeloAllUserSettingsV1Ptr allUserSettings READ allUserSettings WRITE setAllUserSettings NOTIFY
            allUserSettingsChanged)
    Q_PROPERTY(QObject *pollingSessionModel READ pollingSessionModel WRITE setPollingSessionModel NOTIFY
            pollingSessionModelChanged)
    Q_PROPERTY(
        QString institutionName READ institutionName WRITE setInstitutionName NOTIFY institutionNameChanged)
    Q_PROPERTY(std::optional<VantryID> institutionId READ institutionId WRITE setInstitutionId NOTIFY
            institutionIdChanged)
    Q_PROPERTY(int networkRequestCount READ networkRequestCount WRITE setNetworkRequestCount NOTIFY
            networkRequestCountChanged)
    Q_PROPERTY(
        bool isWindowVisible READ isWindowVisible WRITE setIsWindowVisible NOTIFY isWindowVisibleChanged)
    Q_PROPERTY(
        int networkTaskCount READ networkTaskCount WRITE setNetworkTaskCount NOTIFY networkTaskCountChanged)
    Q_PROPERTY(int coursesCount READ coursesCount NOTIFY coursesCountChanged)
    Q_PROPERTY(CourseDictionaryList activeCourses READ activeCourses WRITE setActiveCourses NOTIFY
            activeCoursesChanged)
    Q_PROPERTY(CourseDictionaryList archivedCourses READ archivedCourses WRITE setArchivedCourses NOTIFY
            archivedCoursesChanged)
    Q_PROPERTY(int activeSelectedCourseIndex READ activeSelectedCourseIndex WRITE setActiveSelectedCourseIndex
            NOTIFY activeSelectedCourseIndexChanged)
    Q_PROPERTY(int archiveSelectedCourseIndex READ archiveSelectedCourseIndex WRITE
            setArchiveSelectedCourseIndex NOTIFY archiveSelectedCourseIndexChanged)
    Q_PROPERTY(bool isActiveCourseSelected READ isActiveCourseSelected WRITE setIsActiveCourseSelected NOTIFY
            isActiveCourseSelectedChanged)
    Q_PROPERTY(bool isArchivedCourseSelected READ isArchivedCourseSelected WRITE setIsArchivedCourseSelected
            NOTIFY isArchivedCourseSelectedChanged)
    Q_PROPERTY(bool isActiveDrawerCollapsed READ isActiveDrawerCollapsed WRITE setIsActiveDrawerCollapsed
            NOTIFY isActiveDrawerCollapsedChanged)
    Q_PROPERTY(bool isArchivedDrawerCollapsed READ isArchivedDrawerCollapsed WRITE
            setIsArchivedDrawerCollapsed NOTIFY isArchivedDrawerCollapsedChanged)
    Q_PROPERTY(QString lastCourseIdCheckedForAttendance READ lastCourseIdCheckedForAttendance WRITE
            setLastCourseIdCheckedForAttendance NOTIFY lastCourseIdCheckedForAttendanceChanged)
    Q_PROPERTY(bool isLoadingAttendanceInfo READ isLoadingAttendanceInfo WRITE setIsLoadingAttendanceInfo
            NOTIFY isLoadingAttendanceInfoChanged)

public:
    explicit TWDashboardModel(QObject *parent = nullptr);
    ~TWDashboardModel() override;

    // Observes "userSettingsUpdated" from any sender; the constructor calls it.
    void createObservers();
    // Ends every notification the model observes.
    void removeObservers();

    bool sidebarExpanded() const { return m_sidebarExpanded; }
    void setSidebarExpanded(bool sidebarExpanded);
    int selectedViewMode() const { return m_selectedViewMode; }
    void setSelectedViewMode(int selectedViewMode);
    // The selected row's course in the selected list; nothing for a negative row, a row past the list's
    // end, or when neither list is selected.
    JsonDictPtr selectedCourse() const;
    int selectedCourseIndex() const { return m_selectedCourseIndex; }
    // Also remembered as the selected list's own last row.
    void setSelectedCourseIndex(int selectedCourseIndex);
    bool controlsShouldBeEnabled() const { return m_controlsShouldBeEnabled; }
    void setControlsShouldBeEnabled(bool controlsShouldBeEnabled);
    // Hidden without any course, and on the profile panel.
    bool isCourseToolbarShowing() const;
    // Controls enabled and a course selected.
    bool isCourseSettingsEnabled() const;
    bool isDeleteCourseEnabled() const { return isCourseSettingsEnabled(); }
    bool isCreateQuizWindowVisible() const { return m_isCreateQuizWindowVisible; }
    void setIsCreateQuizWindowVisible(bool isCreateQuizWindowVisible);
    KeloAllUserSettingsV1Ptr allUserSettings() const { return m_allUserSettings; }
    void setAllUserSettings(const KeloAllUserSettingsV1Ptr &allUserSettings);
    // The model of the past polling session the window shows, while it shows one.
    QObject *pollingSessionModel() const { return m_pollingSessionModel; }
    void setPollingSessionModel(QObject *pollingSessionModel);
    QString institutionName() const { return m_institutionName; }
    void setInstitutionName(const QString &institutionName);
    std::optional<VantryID> institutionId() const { return m_institutionId; }
    void setInstitutionId(const std::optional<VantryID> &institutionId);
    // Busy counter of the window's course deletion.
    int networkRequestCount() const { return m_networkRequestCount; }
    void setNetworkRequestCount(int networkRequestCount);
    bool isWindowVisible() const { return m_isWindowVisible; }
    void setIsWindowVisible(bool isWindowVisible);
    // Busy counter of the model's own requests.
    int networkTaskCount() const { return m_networkTaskCount; }
    void setNetworkTaskCount(int networkTaskCount);
    // Courses in the selected list; 0 when neither is selected.
    int coursesCount() const;
    // In display order. Setting a list does not tell the observers of `selectedCourse`: the window sets
    // `selectedCourseIndex` after each change of the lists.
    CourseDictionaryList activeCourses() const { return m_activeCourses; }
    void setActiveCourses(const CourseDictionaryList &activeCourses);
    CourseDictionaryList archivedCourses() const { return m_archivedCourses; }
    void setArchivedCourses(const CourseDictionaryList &archivedCourses);
    int activeSelectedCourseIndex() const { return m_activeSelectedCourseIndex; }
    void setActiveSelectedCourseIndex(int activeSelectedCourseIndex);
    int archiveSelectedCourseIndex() const { return m_archiveSelectedCourseIndex; }
    void setArchiveSelectedCourseIndex(int archiveSelectedCourseIndex);
    bool isActiveCourseSelected() const { return m_isActiveCourseSelected; }
    void setIsActiveCourseSelected(bool isActiveCourseSelected);
    bool isArchivedCourseSelected() const { return m_isArchivedCourseSelected; }
    void setIsArchivedCourseSelected(bool isArchivedCourseSelected);
    bool isActiveDrawerCollapsed() const { return m_isActiveDrawerCollapsed; }
    void setIsActiveDrawerCollapsed(bool isActiveDrawerCollapsed);
    bool isArchivedDrawerCollapsed() const { return m_isArchivedDrawerCollapsed; }
    void setIsArchivedDrawerCollapsed(bool isArchivedDrawerCollapsed);
    QString lastCourseIdCheckedForAttendance() const { return m_lastCourseIdCheckedForAttendance; }
    void setLastCourseIdCheckedForAttendance(const QString &lastCourseIdCheckedForAttendance);
    bool isLoadingAttendanceInfo() const { return m_isLoadingAttendanceInfo; }
    void setIsLoadingAttendanceInfo(bool isLoadingAttendanceInfo);
    // The round robin that checks the active courses' attendance in turn (its timer, its requests and the
    // answers it keeps).
    TWDashboardAttendanceCheck *attendanceCheck() const { return m_attendanceCheck; }
    // None until the round robin is started.
    RepeatingTimer *attendanceCheckTimer() const;

    // The attendance state of the active courses as the attendance check last saw it, by course id (any
    // case); no entry reads as none running.
    bool getCourseAttendanceStatusForCourseWithId(const QString &courseId) const;
    void setCourseAttendanceStatusForCourseWithId(const QString &courseId, bool active);
    // Whether the selected course has a running attendance session; never without active courses.
    bool isAttendanceActiveForSelectedCourse() const;

    // Fetches the instructor's user settings; a failure keeps the current ones.
    void getUserSettings(FacilitatorCredentialedRestApi &api);
    // Takes the user settings of a "userSettingsUpdated" notification.
    void updateUsersettings(const Notification &notification);
    // Asks the service to unarchive the selected course, and posts the outcome.
    void unarchiveSelectedCourse(FacilitatorCredentialedRestApi &api);
    // Stops the attendance timer; called when the window replaces its model.
    void cleanup();

signals:
    void sidebarExpandedChanged();
    void selectedViewModeChanged();
    void selectedCourseChanged();
    void selectedCourseIndexChanged();
    void controlsShouldBeEnabledChanged();
    void isCourseToolbarShowingChanged();
    void isCourseSettingsEnabledChanged();
    void isDeleteCourseEnabledChanged();
    void isCreateQuizWindowVisibleChanged();
    void allUserSettingsChanged();
    void pollingSessionModelChanged();
    void institutionNameChanged();
    void institutionIdChanged();
    void networkRequestCountChanged();
    void isWindowVisibleChanged();
    void networkTaskCountChanged();
    void coursesCountChanged();
    void activeCoursesChanged();
    void archivedCoursesChanged();
    void activeSelectedCourseIndexChanged();
    void archiveSelectedCourseIndexChanged();
    void isActiveCourseSelectedChanged();
    void isArchivedCourseSelectedChanged();
    void isActiveDrawerCollapsedChanged();
    void isArchivedDrawerCollapsedChanged();
    void lastCourseIdCheckedForAttendanceChanged();
    void isLoadingAttendanceInfoChanged();

private:
    void emitSelectedCourseChanged();
    void emitCourseButtonsChanged();
    void unarchiveFailed(const VantryError &error, const QString &courseId);

    bool m_sidebarExpanded = true;
    int m_selectedViewMode = EMPTY_VIEW_MODE;
    int m_selectedCourseIndex = -1;
    bool m_controlsShouldBeEnabled = true;
    bool m_isCreateQuizWindowVisible = false;
    KeloAllUserSettingsV1Ptr m_allUserSettings = KeloAllUserSettingsV1::allUserSettings();
    QPointer<QObject> m_pollingSessionModel;
    QString m_institutionName;
    std::optional<VantryID> m_institutionId;
    int m_networkRequestCount = 0;
    bool m_isWindowVisible = true;
    int m_networkTaskCount = 0;
    CourseDictionaryList m_activeCourses;
    CourseDictionaryList m_archivedCourses;
    int m_activeSelectedCourseIndex = -1;
    int m_archiveSelectedCourseIndex = -1;
    bool m_isActiveCourseSelected = true;
    bool m_isArchivedCourseSelected = false;
    bool m_isActiveDrawerCollapsed = false;
    bool m_isArchivedDrawerCollapsed = false;
    QString m_lastCourseIdCheckedForAttendance;
    bool m_isLoadingAttendanceInfo = false;
    TWDashboardAttendanceCheck *m_attendanceCheck = nullptr;
};
