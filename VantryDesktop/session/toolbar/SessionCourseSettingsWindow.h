#pragma once
// The course settings window as a live session opens it from its toolbar's settings button, in the middle
// of the session: made for the session's course dictionary, shown modal for the application, and told
// apart by its window. The session's toolbar is handed the factory (TWMasterToolbarWindowController::
// factory), so that whoever makes the toolbar decides which window this is.

#include "core/JsonValue.h"

#include <functional>
#include <memory>

class QWidget;

class SessionCourseSettingsWindow {
public:
    virtual ~SessionCourseSettingsWindow() = default;
    // The window; the session watches it close.
    virtual QWidget *window() const = 0;
    // Called with the saved course dictionary each time the window saves the course.
    virtual void setCourseWasEditedHandler(std::function<void(const JsonDictPtr &course)> handler) = 0;
};

// Makes the window for the course (the session's own dictionary, which the window may read, not change),
// opening on the details of the course; it is not shown yet.
using SessionCourseSettingsWindowFactory
    = std::function<std::unique_ptr<SessionCourseSettingsWindow>(const JsonDictPtr &course)>;
