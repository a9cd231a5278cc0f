/*
 * Sets up the shared course table with no row highlighted at first (-1) and row views without an
 * attendance indicator.
 */
#pragma once
// The archived courses' table: names only.

#include "dashboard/TWCoursesTableViewController.h"

class TWArchivedCoursesTableViewController : public TWCoursesTableViewController {
    Q_OBJECT
public:
    explicit TWArchivedCoursesTableViewController(QObject *parent = nullptr)
        : TWCoursesTableViewController(QString::fromLatin1(kArchivedCoursesTableId), -1, false, parent)
    {
    }
};
