#pragma once
// A live polling session's floating toolbar, as the dashboard that starts it sees it: made for a course,
// handed the attendees window, then told to connect. When its session socket first opens it posts
// "SessionStarted" with object(); when the session ends its window closes.

#include "core/JsonValue.h"

#include <QString>

#include <functional>
#include <memory>

class AttendeesWindow;
class QObject;
class QWidget;
class TWDependencyResolver;
class TWPollingSessionModel;

// The dashboard also registers the course panel for it from the same toolbar (TWCourseView::sessionStarted),
// since the course panel may not include the session's headers.
inline constexpr char kMasterToolbarSessionStartedNotification[] = "SessionStarted";

class MasterToolbarWindow {
public:
    virtual ~MasterToolbarWindow() = default;
    // The controller itself: the sender of its notifications, let go with deleteLater() by its owner.
    virtual QObject *object() = 0;
    virtual QWidget *window() const = 0;
    virtual TWPollingSessionModel *pollingSessionModel() const = 0;
    virtual void updateAttendeesWindowController(AttendeesWindow *attendeesWindow) = 0;
    // Connects the session socket; nothing is connected before.
    virtual void initialize() = 0;
    // The application is quitting: ends the session on the service without asking and stops the
    // base station's session; done runs when the service answered (or at once when there is no
    // session to end). The caller bounds the wait.
    virtual void endSessionForTermination(const std::function<void()> &done) { done(); }
};

// Makes the toolbar for a course (the caller's own copy of the course dictionary) and the instructor's
// remote id; it connects nothing yet.
using MasterToolbarWindowFactory = std::function<std::unique_ptr<MasterToolbarWindow>(
    const JsonDictPtr &course, const QString &instructorRemote, TWDependencyResolver &resolver)>;
