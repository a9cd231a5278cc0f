#pragma once
// The dashboard's one attendees window, as the dashboard and the live sessions use it: the dashboard makes
// it once and hands it to each session it starts.

#include "session/TWPollingSessionAttendeeAdapter.h"

#include "records/TWAttendanceSessionCheckinEventV1.h"

#include <QList>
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

    // ---- What a running live session tells it (nothing by default) ----
    virtual void updateAfterPollingSessionAttendeeDidJoin(const TWPollingSessionAttendeeAdapterPtr &attendee)
    {
        Q_UNUSED(attendee);
    }
    virtual void updateAfterPollingSessionAttendeesDidLeave(
        const QList<TWPollingSessionAttendeeAdapterPtr> &left)
    {
        Q_UNUSED(left);
    }
    virtual void updateAfterAttendanceSessionCheckinEventsDidOccur(
        const QList<TWAttendanceSessionCheckinEventV1Ptr> &checkIns)
    {
        Q_UNUSED(checkIns);
    }
    // Fetches the attendees of the running attendance session.
    virtual void loadAttendanceInfo() { }
    virtual void updateIsBlockingOverlayHidden(bool hidden) { Q_UNUSED(hidden); }
    virtual void updateBlockingOverlayAlpha(double alpha) { Q_UNUSED(alpha); }
    virtual void updateIsWindowMovable(bool movable) { Q_UNUSED(movable); }
    // Lets go of the live session's model and rows; safe to call twice.
    virtual void cleanupPollingSessionState() { }
};
