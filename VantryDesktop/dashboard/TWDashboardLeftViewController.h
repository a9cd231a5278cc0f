#pragma once
// The dashboard's course column: the active and the archived courses in two collapsible drawers, each a
// table of course names, and the add, delete and course-settings buttons. It reports clicks by
// notification and shows what the dashboard window tells it; it keeps no course data beyond the rows.

#include "dashboard/TWActiveCoursesTableViewController.h"
#include "dashboard/TWArchivedCoursesTableViewController.h"
#include "dashboard/TWCoursesDrawerViewController.h"
#include "dashboard/TWDashboardLeftViewModel.h"

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

// Posted by the column (object: the column).
inline constexpr char kActiveCoursesDrawerDidToggleNotification[] = "activeCoursesDrawerDidToggle";
inline constexpr char kArchivedCoursesDrawerDidToggleNotification[] = "archivedCoursesDrawerDidToggle";
inline constexpr char kDrawerIsCollapsedKey[] = "isCollapsed";
inline constexpr char kAddCourseLeftViewButtonWasPressedNotification[] = "addCourseLeftViewButtonWasPressed";
inline constexpr char kDeleteCourseButtonWasPressedNotification[] = "deleteCourseButtonWasPressed";
inline constexpr char kCourseSettingsButtonWasPressedNotification[] = "courseSettingsButtonWasPressed";

class TWDashboardLeftViewController : public QObject, public TWDrawerDelegate {
    Q_OBJECT
public:
    explicit TWDashboardLeftViewController(QObject *parent = nullptr);
    ~TWDashboardLeftViewController() override;

    // The column; owned by the controller until a parent view takes it.
    QWidget *view() const { return m_view; }
    TWDashboardLeftViewModel *model() const { return m_model; }
    TWCoursesDrawerViewController *activeCoursesDrawerViewController() const
    {
        return m_activeCoursesDrawerViewController;
    }
    TWCoursesDrawerViewController *archivedCoursesDrawerViewController() const
    {
        return m_archivedCoursesDrawerViewController;
    }
    TWActiveCoursesTableViewController *activeCoursesTableViewController() const
    {
        return m_activeCoursesTableViewController;
    }
    TWArchivedCoursesTableViewController *archivedCoursesTableViewController() const
    {
        return m_archivedCoursesTableViewController;
    }
    QPushButton *addCourseButton() const { return m_addCourseButton; }
    QPushButton *deleteCourseButton() const { return m_deleteCourseButton; }
    QPushButton *courseSettingsButton() const { return m_courseSettingsButton; }
    QWidget *blockingOverlay() const { return m_blockingOverlay; }
    // The heights the two tables are held to (0 while a drawer is collapsed).
    int activeCoursesTableViewHeight() const;
    int archivedCoursesTableViewHeight() const;

    // Rebuilds both lists' rows (every indicator hidden), the drawer labels and the table heights.
    void setupCoursesTableAdapters(
        const CourseDictionaryList &activeCourses, const CourseDictionaryList &archivedCourses);
    // Removes the course's row and relays the list out.
    void cleanupAfterActiveCourseWasDeleted(const QString &courseId);
    void cleanupAfterArchiveCourseWasDeleted(const QString &courseId);
    void updateAttendanceAnimationIsHiddenState(bool hidden, const QString &courseId);
    // Highlights a row of one table and none of the other.
    void selectActiveCoursesTableRow(qint64 row);
    void selectArchivedCoursesTableRow(qint64 row);
    void refreshActiveCoursesTableTable();
    void refreshArchivedCoursesTableTable();
    // Both tables report clicks only while enabled.
    void updateTableisEnabledState(bool enabled);
    void updateAddCourseButtonIsEnabledState(bool enabled);
    void updateDeleteCourseButtonIsEnabledState(bool enabled);
    void updateEditCourseButtonIsEnabledState(bool enabled);
    TWCustomClickableTableView *getActiveCoursesTableView() const;
    TWCustomClickableTableView *getArchivedCoursesTableView() const;

    // The buttons' actions.
    void addCourse();
    void deleteCourse();
    void editCourse();

    void drawerViewWasClicked(TWClickableView *clickArea) override;

private:
    void buildView();
    void bindModel();
    void setActiveTableHeight(int height);
    void setArchivedTableHeight(int height);
    int activeTableHeightForState() const;
    int archivedTableHeightForState() const;
    void postDrawerStates();

    TWDashboardLeftViewModel *m_model;
    TWCoursesDrawerViewController *m_activeCoursesDrawerViewController = nullptr;
    TWCoursesDrawerViewController *m_archivedCoursesDrawerViewController = nullptr;
    TWActiveCoursesTableViewController *m_activeCoursesTableViewController = nullptr;
    TWArchivedCoursesTableViewController *m_archivedCoursesTableViewController = nullptr;
    QPointer<QWidget> m_view;
    QPushButton *m_addCourseButton = nullptr;
    QPushButton *m_deleteCourseButton = nullptr;
    QPushButton *m_courseSettingsButton = nullptr;
    QWidget *m_separatorBarView = nullptr;
    QWidget *m_blockingOverlay = nullptr;
};
