#pragma once
// The course window as its openers use it: the dashboard (a new course, or the settings of a course of its
// list) and the running sessions' toolbars (the settings of the session's own course). An opener asks the
// factory for a window, keeps it until the window says it closed (kClearCreateCourseControllerReference-
// Notification from its object()), and learns of a saved course by kCourseWasEditedNotification.

#include "core/JsonValue.h"
#include "records/KeloQuizSettingsV1.h"
#include "records/KeloScoreSettings.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QWidget;
class TWDependencyResolver;

// Posted by the course window (object: its object()) once the service saved a course:
// kCourseWasEditedActionKey is kCourseWasCreatedAction or kCourseWasEditedAction,
// kCourseWasEditedDictionaryKey the service's record (a JsonDictPtr; its dates and meeting times in seconds
// when a course was edited or the window was opened from a session, else in milliseconds).
inline constexpr char kCourseWasEditedNotification[] = "courseWasEdited";
inline constexpr char kCourseWasEditedActionKey[] = "action";
inline constexpr char kCourseWasEditedDictionaryKey[] = "courseDictionary";
inline constexpr char kCourseWasCreatedAction[] = "created";
inline constexpr char kCourseWasEditedAction[] = "edited";
// Posted by the course window (object: its object(), no user information) as it closes, however it closes.
inline constexpr char kClearCreateCourseControllerReferenceNotification[]
    = "clearCreateCourseControllerReference";

// The panes an opener may ask for: the toolbar's selection (the course details pane shows either way, but the
// LMS pane, which also shows itself).
inline constexpr int kCourseWindowCourseDetailsTab = 0;
inline constexpr int kCourseWindowLmsSyncTab = 1;
inline constexpr int kCourseWindowPollingTab = 2;

struct CourseWindowArguments {
    // A running polling or quizzing session opens the window on its own course.
    bool isSessionActive = false;
    // The course to edit; none makes a new course.
    JsonDictPtr course;
    // The instructor's institution, the new course's until the user picks another.
    QString institutionId;
    QString institutionName;
    // Written into the window's model before the course loads; none keeps the model's defaults.
    KeloScoreSettingsPtr scoreSettings;
    KeloQuizSettingsV1Ptr quizSettings;
    int selectedTab = kCourseWindowCourseDetailsTab;
};

class CourseWindow {
public:
    virtual ~CourseWindow() = default;
    // The sender of the window's news.
    virtual QObject *object() = 0;
    virtual QWidget *courseWindow() const = 0;
};

// Builds the window for the arguments, loads the course and shows it.
using CourseWindowFactory = std::function<std::unique_ptr<CourseWindow>(
    TWDependencyResolver &resolver, const CourseWindowArguments &arguments)>;
