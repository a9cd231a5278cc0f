#pragma once
// Remembers, per instructor, the course last selected on the dashboard, across runs: a property list file
// in the application's cache folder that maps each user id (its canonical text) to a course id.

#include "core/VantryID.h"

#include <QMap>
#include <QString>

class LastSelectedCourseStore {
public:
    // The file's entries whose values are texts; empty when the file is missing, unreadable or holds
    // no dictionary.
    static QMap<QString, QString> getSavedCourseDictionary();
    // The course id saved for the user, or a null text.
    static QString getLastSelectedCourseIdForUserId(const VantryID &userId);
    // Sets the user's entry and writes the whole file again, atomically; other users' entries stay as
    // they were. A failed write is logged and otherwise ignored.
    static void saveLastSelectedCourse(const QString &courseId, const VantryID &userId);

    // The file used, in the application's cache folder.
    static QString path();
};
