#pragma once
// The dashboard's course lists: loads them from the service, splits them into active and archived,
// keeps the selection current (rows, arrow keys, ids, created and edited courses, drawers), moves
// courses between the lists and drives the unarchive request; reports the first load and a web launch's
// course to the dashboard window that owns it, and asks that window only what its host interface offers.

#include "courses/window/CourseWindow.h"

#include "core/JsonValue.h"
#include "core/VantryID.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class DashboardWindowHost;
class TWDashboardModel;
class TWDependencyResolver;
struct Notification;

inline constexpr char kUnarchiveFailedMessage[]
    = "Unarchiving the course failed. Please check your network connection and try again.";

class TWDashboardCourseListController : public QObject {
    Q_OBJECT
public:
    TWDashboardCourseListController(DashboardWindowHost &dashboard, TWDependencyResolver &resolver);
    ~TWDashboardCourseListController() override;

    // NO until the first load succeeded.
    bool isInitialized() const { return m_isInitialized; }
    // A course named by a web launch, used once by the first successful load.
    std::optional<VantryID> startPollCourseId() const { return m_startPollCourseId; }
    void setStartPollCourseId(const std::optional<VantryID> &id) { m_startPollCourseId = id; }
    std::optional<VantryID> startQuizCourseId() const { return m_startQuizCourseId; }
    void setStartQuizCourseId(const std::optional<VantryID> &id) { m_startQuizCourseId = id; }

    void getAllCourses();
    // A course list reply for the user: each key's list of service records replaces both lists; the
    // selection keeps the row it had when the request went out (-1: none, the saved course is chosen).
    void coursesDidLoad(const JsonDictPtr &reply, const VantryID &userId, int indexAtRequestTime);
    void updateAfterTableRowSelected(int row);
    // The course with that id (ignoring letter case) in the selected list, else its first row.
    void selectCourseByID(const QString &identifier);
    // Replaces the selected list's entry whose "id" is exactly the course's.
    void editCourseWithDictionary(const JsonDictPtr &course);
    // Down and Up move the selection in the selected list, wrapping; true when the key was one of them.
    bool keyUp(int key);
    // Moves a course between the lists; one the list does not hold moves nowhere.
    void archiveCourse(const JsonDictPtr &course);
    void unarchiveCourse(const JsonDictPtr &course);

    void coursesTableRowWasPressed(const Notification &notification);
    void courseWasCreatedOrEdited(const Notification &notification);
    void activeCoursesDrawerDidToggle(const Notification &notification);
    void archivedCoursesDrawerDidToggle(const Notification &notification);
    void unarchiveCourseBannerNotification();
    void unarchiveCourseDidSucceed(const Notification &notification);
    void unarchiveCourseDidFail();

    // The dashboard's model, or none (nothing is handled then); its outcome notifications are observed with
    // the model as their sender, again whenever the window changes its model.
    TWDashboardModel *model() const { return m_model; }
    void setModel(TWDashboardModel *model);

    // The observers of the lists' notifications.
    void createObservers();
    void removeObservers();

signals:
    void initializationCompleted();
    void initializationFailed();
    // A web launch named this course for a polling session, or for a new quiz.
    void startCourseSessionRequested(const JsonDictPtr &course);
    void createQuizzingSessionRequested(const JsonDictPtr &course);
    // The archived-course banners of the session history and the roster follow this.
    void archivedBannersShownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void replaceLists(const JsonListPtr &records, const VantryID &userId, int indexAtRequestTime);
    void startFromWebLaunch();
    // The round robin from its fast phase, over the signed-in facade.
    void startAttendanceCheck();
    void moveCourse(const JsonDictPtr &course, bool toArchive);
    void setArchivedBannersShown(bool shown);
    void rebuildTables();

    DashboardWindowHost &m_dashboard;
    TWDependencyResolver &m_resolver;
    QPointer<TWDashboardModel> m_model;
    bool m_isInitialized = false;
    std::optional<VantryID> m_startPollCourseId;
    std::optional<VantryID> m_startQuizCourseId;
};
