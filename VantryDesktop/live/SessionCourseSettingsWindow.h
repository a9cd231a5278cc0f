#pragma once
// The course settings window as a live session (polling or quizzing) opens it from its toolbar's settings
// button, in the middle of the session: made for the session's course dictionary, shown modal for the
// application, and told apart by its window. Each toolbar is handed the factory by whoever makes it, which
// decides which window this is (the course window, in the application).

#include "core/JsonValue.h"

#include <functional>
#include <memory>

class QWidget;

class SessionCourseSettingsWindow {
public:
    virtual ~SessionCourseSettingsWindow() = default;
    // The window; the session watches it close.
    virtual QWidget *window() const = 0;
    // Called with the saved course dictionary each time the window saves an edit of the course.
    virtual void setCourseWasEditedHandler(std::function<void(const JsonDictPtr &course)> handler) = 0;
};

// Makes the window for the course (the session's own dictionary, which the window may read, not change),
// opening on the details of the course; it is not shown yet.
using SessionCourseSettingsWindowFactory
    = std::function<std::unique_ptr<SessionCourseSettingsWindow>(const JsonDictPtr &course)>;
