#pragma once
// The course map: a course as the service's create-and-edit request takes it, built from the course window's
// model and form, and the saved record of the reply brought into the units the application's windows use.

#include "core/JsonValue.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

class TWCreateCourseViewModel;

// The texts of the form's fields and, per weekday from Monday, the time of each chosen meeting.
struct CourseMapFields {
    QString name;
    QString institutionName;
    QString courseId;
    QString term;
    std::array<std::optional<QDateTime>, 7> meetingTimes;
    // The id a new course is sent with; the window keeps one for its whole life, so that a save retried after
    // a failure that may have created the course names the same course.
    QString newCourseId;
};

class CourseMap {
public:
    // The map in the service's format. An edited course's other "settings" keys travel unchanged, but its
    // dictionary (the opener's) is not touched: a save that fails leaves it as it was. A date the model still
    // holds as the course had it goes back as it came, to the second.
    static JsonDictPtr courseMap(const TWCreateCourseViewModel &model, const CourseMapFields &fields);
    // The local start of a course date's day (midnight, or the first moment after summer time's gap), in
    // whole milliseconds since 1970 (as every record writes a date); 0 for no date.
    static qint64 dateMilliseconds(const QDate &day);
    // The first such weekday (0 Monday .. 6 Sunday) of the picked time's month, at its hour and minute, in
    // whole milliseconds since 1970.
    static qint64 meetingTimeMilliseconds(int weekday, const QDateTime &picked);
    // A new course's id: a random UUID in upper case.
    static QString newCourseId();
    // The saved record with "startDate", "endDate" (0 when absent) and "meetingTimes" ([] when absent) in
    // whole seconds, as the windows read a course; changed in place.
    static void convertToSeconds(const JsonDictPtr &record);
};
