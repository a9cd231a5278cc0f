#pragma once
// The active courses' table: rows with attendance indicators, nothing highlighted until the dashboard
// selects a row.

#include "dashboard/TWCoursesTableViewController.h"

class TWActiveCoursesTableViewController : public TWCoursesTableViewController {
    Q_OBJECT
public:
    explicit TWActiveCoursesTableViewController(QObject *parent = nullptr)
        : TWCoursesTableViewController(QString::fromLatin1(kActiveCoursesTableId), 0, true, parent)
    {
    }

    void updateAttendanceAnimationIsHiddenState(bool hidden, const QString &courseId)
    {
        model()->updateAttendanceAnimationIsHiddenState(hidden, courseId);
    }
};
