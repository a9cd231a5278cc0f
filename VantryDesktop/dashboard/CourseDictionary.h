#pragma once
// The course as the application hands it around: a dictionary built from the service's course record, with
// its dates in seconds and its score and quiz settings reduced to the values the windows read.

#include "courses/CourseDictionaryKeys.h"

#include "core/JsonValue.h"

#include <QString>

class CourseDictionary {
public:
    // Why a service course record cannot be shown (empty when it can): it must be a dictionary with an "id"
    // text, and every key the windows read that it holds must be of its kind (texts, dates as numbers, the
    // meeting times a list of numbers, the settings dictionaries).
    static QString unreadableReason(const JsonValue &record);
    // A new dictionary of one service course record: exactly the keys the windows read, with the
    // defaults of the absent ones, dates and meeting times in whole seconds.
    static JsonDictPtr formatCourseInfoFromDictionary(const JsonDictPtr &record);
    // Turns a service record in place into the other shape a list entry may take (after an edit or an
    // unarchive): every key kept, "startDate", "endDate" and "meetingTimes" in whole seconds.
    static void convertRecordDatesToSeconds(const JsonDictPtr &record);
    // Whether the course holds a value for "dateArchived", whatever it is (0 included).
    static bool getIsCourseArchived(const JsonDictPtr &course);
    // The course's "id" text, or a null text.
    static QString identifier(const JsonDictPtr &course);
    // Whether an id text names the course, ignoring letter case (how courses are looked up by id).
    static bool hasIdentifier(const JsonDictPtr &course, const QString &identifier);
    // Whether two course dictionaries denote the same course (their ids, ignoring letter case).
    static bool isSameCourse(const JsonDictPtr &a, const JsonDictPtr &b);
    // Milliseconds since 1970 to whole seconds, truncated toward zero (a fraction is dropped first).
    static int64_t secondsFromMilliseconds(const JsonValue &milliseconds);
};
