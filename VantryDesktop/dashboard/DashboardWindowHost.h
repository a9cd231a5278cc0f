#pragma once
// What the dashboard window's helpers (the course lists, the session start) may ask of the window that
// holds them: the window itself, the spinner and the one enable switch, the course panel and the course
// tables, and where the running session windows are kept. The window controller implements it and hands the
// helpers its model besides; tests may stand in for it.

#include "dashboard/TWDashboardModel.h"

#include <QString>

class QObject;
class QWidget;
class TWCourseView;

class DashboardWindowHost {
public:
    virtual ~DashboardWindowHost() = default;

    // The dashboard's window: the session windows open from it, and it hides while a session runs.
    virtual QWidget *window() = 0;
    // The window's own close handling (the model's visibility, the remembered frame), for a close that
    // does not ask the question the window asks while a session exists.
    virtual void windowWillClose(QWidget *closingWindow) = 0;

    // The spinner overlay with the controls off, and back; the switch alone.
    virtual void startSpinnerAnimationWithDelay() = 0;
    virtual void endSpinnerAnimation() = 0;
    virtual void controlsShouldBeEnabled(bool enabled) = 0;

    // The course panel: its session buttons and archived banner follow the selected list.
    virtual TWCourseView *courseView() const = 0;
    // The course column's tables, rebuilt from the two lists.
    virtual void setupCoursesTableAdapters(
        const CourseDictionaryList &activeCourses, const CourseDictionaryList &archivedCourses)
        = 0;
    // The row selected again, as a click on it would: the selected course's panels are brought up to date.
    virtual void updateAfterTableRowSelected(int row) = 0;

    // The attendees window follows the selected course (an empty id: none).
    virtual void updateAttendeesWindowCourseId(const QString &courseId) = 0;
    // The attendees window away and every attendance banner hidden, until the next answer for the course.
    virtual void hideAttendanceUI() = 0;

    // The signed-in instructor's remote id, for a polling session's toolbar.
    virtual QString instructorRemoteID() const = 0;
    // The running sessions' controllers, or none: while one is kept the window neither closes nor quits
    // without asking.
    virtual void setCourseSessionToolbar(QObject *toolbar) = 0;
    virtual void setQuizzingSessionWindowController(QObject *controller) = 0;
};
