#pragma once
// The windows the dashboard makes for its sessions (the polling toolbar, the attendees window, the quizzing
// windows) and the network probe it asks after a failed request. Tests replace them for a scope. The windows
// get the dashboard's resolver.

#include "courses/window/CourseWindow.h"
#include "live/SessionCourseSettingsWindow.h"
#include "quizzing/QuizzingAnswersAndResultsWindow.h"
#include "quizzing/QuizzingWindows.h"
#include "session/attendees/AttendeesWindow.h"
#include "session/toolbar/MasterToolbarWindow.h"

#include <functional>
#include <memory>

class TWDependencyResolver;

struct SessionWindowFactories {
    MasterToolbarWindowFactory masterToolbarWindow;
    std::function<std::unique_ptr<AttendeesWindow>(TWDependencyResolver &resolver)> attendeesWindow;
    CreateQuizzingSessionWindowFactory createQuizzingSessionWindow;
    QuizzingSessionWindowFactory quizzingSessionWindow;
    // A past quiz opened from the session history: its answers and results.
    QuizzingAnswersAndResultsWindowFactory answersAndResultsWindow;
    // The course window: a new course, or the settings of the selected one.
    CourseWindowFactory courseWindow;
    // Whether the service's network can be reached: chooses the offline text after a failure.
    std::function<bool()> isNetworkReachable;

    // What the application uses.
    static SessionWindowFactories standard();
    // What a dashboard made now uses: the standard ones unless a scope replaced them.
    static const SessionWindowFactories &current();
};

// The course window as a live session's settings window: opened on the session's course (a quiz's on the
// course's quiz settings and the default score settings, from the details pane), passing on each edit of that
// course it saves and nothing else.
enum class SessionCourseWindowKind { Polling, Quizzing };
SessionCourseSettingsWindowFactory sessionCourseSettingsWindows(
    CourseWindowFactory courseWindow, TWDependencyResolver &resolver, SessionCourseWindowKind kind);

// Replaces the factories for its lifetime (tests).
class ScopedSessionWindowFactories {
public:
    explicit ScopedSessionWindowFactories(SessionWindowFactories factories);
    ~ScopedSessionWindowFactories();
    ScopedSessionWindowFactories(const ScopedSessionWindowFactories &) = delete;
    ScopedSessionWindowFactories &operator=(const ScopedSessionWindowFactories &) = delete;

private:
    SessionWindowFactories m_previous;
};
