#pragma once
// The dashboard's one attendees window, as the dashboard and the live sessions use it: the dashboard makes
// it once and hands it to each session it starts.

#include <QString>

class QWidget;
class TWPollingSessionModel;

class AttendeesWindow {
public:
    virtual ~AttendeesWindow() = default;
    virtual QWidget *window() const = 0;

    // Lays out the drawers and counts for the current session kind; called before it shows.
    virtual void setupUIState() = 0;
    virtual void updateIsWindowVisible(bool visible) = 0;
    virtual bool getIsWindowVisible() const = 0;
    // "" when no course is selected.
    virtual void updateCourseId(const QString &courseId) = 0;
    virtual void updateIsAttendanceSessionActiveState(bool active, const QString &attendanceSessionId) = 0;
    virtual bool getIsAttendanceSessionActive() const = 0;
    // Attaches a live polling session's model (nil detaches).
    virtual void updatePollingSessionModel(TWPollingSessionModel *model) = 0;
    // Fetches the course's attendance status and, when one runs, its attendees.
    virtual void checkAttendanceStatus() = 0;
    // Drops the attendance session's rows from the table.
    virtual void cleanupAttendanceSessionAttendees() = 0;
    virtual void cleanup() = 0;
};
