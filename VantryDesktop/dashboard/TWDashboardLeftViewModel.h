#pragma once
// The course column's state: its buttons and overlay flags, the two drawers' collapsed states and labels,
// and one row adapter per active and per archived course.

#include "dashboard/TWCoursesTableRowAdapter.h"
#include "dashboard/TWDashboardModel.h"

#include <QObject>
#include <QString>

inline constexpr char kActiveCoursesDrawerLabelFormat[] = "COURSES (%1)";
inline constexpr char kArchivedCoursesDrawerLabelFormat[] = "ARCHIVE (%1)";

class TWDashboardLeftViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBlockingOverlayHidden READ isBlockingOverlayHidden WRITE setIsBlockingOverlayHidden
            NOTIFY isBlockingOverlayHiddenChanged)
    Q_PROPERTY(bool isAddCourseButtonEnabled READ isAddCourseButtonEnabled WRITE setIsAddCourseButtonEnabled
            NOTIFY isAddCourseButtonEnabledChanged)
    Q_PROPERTY(bool isDeleteCourseButtonEnabled READ isDeleteCourseButtonEnabled WRITE
            setIsDeleteCourseButtonEnabled NOTIFY isDeleteCourseButtonEnabledChanged)
    Q_PROPERTY(bool isEditCourseButtonEnabled READ isEditCourseButtonEnabled WRITE
            setIsEditCourseButtonEnabled NOTIFY isEditCourseButtonEnabledChanged)

public:
    explicit TWDashboardLeftViewModel(QObject *parent = nullptr);

    bool isBlockingOverlayHidden() const { return m_isBlockingOverlayHidden; }
    void setIsBlockingOverlayHidden(bool hidden);
    bool isAddCourseButtonEnabled() const { return m_isAddCourseButtonEnabled; }
    void setIsAddCourseButtonEnabled(bool enabled);
    bool isDeleteCourseButtonEnabled() const { return m_isDeleteCourseButtonEnabled; }
    void setIsDeleteCourseButtonEnabled(bool enabled);
    bool isEditCourseButtonEnabled() const { return m_isEditCourseButtonEnabled; }
    void setIsEditCourseButtonEnabled(bool enabled);

    // "COURSES (n)" and "ARCHIVE (n)" with the number of rows of each list.
    QString activeCoursesDrawerLabelString() const;
    QString archivedCoursesDrawerLabelString() const;

    bool isActiveDrawerCollapsed() const { return m_isActiveDrawerCollapsed; }
    void setIsActiveDrawerCollapsed(bool collapsed) { m_isActiveDrawerCollapsed = collapsed; }
    bool isArchivedDrawerCollapsed() const { return m_isArchivedDrawerCollapsed; }
    void setIsArchivedDrawerCollapsed(bool collapsed) { m_isArchivedDrawerCollapsed = collapsed; }

    const TWCoursesTableRowAdapterList &activeCoursesTableAdapters() const
    {
        return m_activeCoursesTableAdapters;
    }
    const TWCoursesTableRowAdapterList &archivedCoursesTableAdapters() const
    {
        return m_archivedCoursesTableAdapters;
    }

    // New adapters for both lists, one per course in list order, every indicator hidden.
    void setupCoursesTableAdapters(
        const CourseDictionaryList &activeCourses, const CourseDictionaryList &archivedCourses);
    // Removes the first row of that course (ids compared ignoring case) and renumbers the rest; false when
    // no row has the id.
    bool removeActiveCourse(const QString &courseId);
    bool removeArchivedCourse(const QString &courseId);

signals:
    void isBlockingOverlayHiddenChanged();
    void isAddCourseButtonEnabledChanged();
    void isDeleteCourseButtonEnabledChanged();
    void isEditCourseButtonEnabledChanged();

private:
    static TWCoursesTableRowAdapterList adaptersOf(const CourseDictionaryList &courses);
    static bool removeCourse(TWCoursesTableRowAdapterList &adapters, const QString &courseId);

    bool m_isBlockingOverlayHidden = true;
    bool m_isAddCourseButtonEnabled = false;
    bool m_isDeleteCourseButtonEnabled = false;
    bool m_isEditCourseButtonEnabled = false;
    bool m_isActiveDrawerCollapsed = false;
    bool m_isArchivedDrawerCollapsed = true;
    TWCoursesTableRowAdapterList m_activeCoursesTableAdapters;
    TWCoursesTableRowAdapterList m_archivedCoursesTableAdapters;
};
